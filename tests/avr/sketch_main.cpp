// Runs an Arduino sketch once on the simulated ATmega328P: setup(), one
// loop(), then the end of the simulation.  Its I2C goes to the UART.
#include <Arduino.h>
#include <Wire.h>

#include "uart.h"

TwoWire Wire;

// The Arduino core's own limit: a transmission holds at most 32 bytes.
static uint8_t buffered = 0;

void TwoWire::begin() {}

void TwoWire::beginTransmission(uint8_t address)
{
    buffered = 0;
    uart_text("I2C ");
    uart_hex(address, 2);
}

uint8_t TwoWire::write(uint8_t byte)
{
    if (buffered == 32) return 0;
    ++buffered;
    uart_put(' ');
    uart_hex(byte, 2);
    return 1;
}

uint8_t TwoWire::endTransmission()
{
    uart_put('\n');
    return 0;
}

int main()
{
    uart_start();
    uart_text("BEGIN\n");
    setup();
    loop();
    uart_text("END\n");
    uart_end();
}
