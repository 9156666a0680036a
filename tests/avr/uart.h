/* Text out of the ATmega328P's USART0, polled: what simavr prints, and what
 * a serial monitor shows on the real chip.  Then the end: a sleep with
 * interrupts off, which ends simavr's run. */
#ifndef TEST_UART_H
#define TEST_UART_H

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

static void uart_start(void)
{
    UCSR0A = 1 << U2X0;
    UBRR0 = 16; /* 115,200 baud at 16 MHz */
    UCSR0B = 1 << TXEN0;
    UCSR0C = 3 << UCSZ00; /* 8 data bits, no parity, 1 stop bit */
}

static void uart_put(char c)
{
    while (!(UCSR0A & (1 << UDRE0))) {
    }
    UDR0 = (unsigned char)c;
}

static void uart_text(const char *text)
{
    while (*text) uart_put(*text++);
}

static void uart_hex(unsigned long value, unsigned char digits)
{
    while (digits-- > 0) uart_put("0123456789ABCDEF"[(value >> (4 * digits)) & 15]);
}

static void uart_end(void)
{
    UCSR0A |= 1 << TXC0; /* cleared by writing 1, then set when the last byte is out */
    while (!(UCSR0A & (1 << TXC0))) {
    }
    cli();
    sleep_enable();
    sleep_cpu();
    for (;;) {
    }
}

#endif
