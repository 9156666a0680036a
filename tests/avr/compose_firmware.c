/* A firmware for the ATmega328P: decodes the UTF-8 text of text.h, composes
 * each syllable with the font of font.h (either arrangement), and writes each
 * cell in hex to the UART as GNU Unifont .hex writes it ("AC00:..."), any
 * other code point by its number alone; then the CRC-32 of all 11,172
 * syllables' cells composed in order. */
#include <stdint.h>

#include "font.h"
#include "jamo_compose.h"
#include "text.h" /* static const char text[] */
#include "uart.h"

static uint32_t crc32_add(uint32_t crc, const unsigned char *bytes, unsigned int count)
{
    unsigned int i;
    unsigned char bit;
    for (i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (bit = 0; bit < 8; ++bit) crc = crc & 1 ? crc >> 1 ^ 0xEDB88320UL : crc >> 1;
    }
    return crc;
}

int main(void)
{
    const char *at = text;
    const char *const end = text + sizeof text - 1;
    unsigned char cell[32];
    unsigned long code_point;
    uint32_t crc = 0xFFFFFFFFUL;
    unsigned int i;

    uart_start();
    uart_text("BEGIN\n");
    while (at < end) {
        code_point = jamo_utf8_next(&at, end);
        uart_hex(code_point, code_point > 0xFFFFUL ? 6 : 4);
        if (jamo_compose(font, FONT_SIZE, code_point, cell)) {
            uart_put(':');
            for (i = 0; i < sizeof cell; ++i) uart_hex(cell[i], 2);
        }
        uart_put('\n');
    }
    for (code_point = 0xAC00UL; code_point <= 0xD7A3UL; ++code_point) {
        if (!jamo_compose(font, FONT_SIZE, code_point, cell)) break;
        crc = crc32_add(crc, cell, sizeof cell);
    }
    uart_text("ALL ");
    uart_hex(code_point, 4);
    uart_put(' ');
    uart_hex(crc ^ 0xFFFFFFFFUL, 8);
    uart_text("\nEND\n");
    uart_end();
    return 0;
}
