// Lines of Hangul on a 128x64 SSD1306 OLED (I2C) without a frame buffer,
// for boards with little RAM, such as a Nano with an ATmega168 (1 KiB): each
// syllable is composed into a cell of 32 bytes and sent at once.  A line
// starts at a page, 8 rows, so a cell of 16 rows is two pages of the display
// and needs nothing of what is already there.
//
// Wiring as in SSD1306Text: SDA to A4, SCL to A5, 5V (or 3.3V) and GND;
// address 0x3C (or 0x3D).  For an SH1106 set first_column to 2.  The bus is
// driven by i2c_bus.h, beside this sketch: the TWI itself on AVR, where
// Wire would not fit an ATmega168 beside the font.
//
// SPDX-License-Identifier: 0BSD
#include <string.h>

#include "i2c_bus.h"

#include <JamoHangul.h>
#include <hangul_sample_font.h>

const uint8_t display_address = 0x3C;
const int width = 128, pages = 8;
const uint8_t first_column = 0;

const char first_line[] = "작은 보드";
const char second_line[] = "한글 글꼴";

void send_commands(const uint8_t* commands, uint8_t count)
{
    i2c_start(display_address);
    i2c_write(0x00);  // what follows are commands
    for (uint8_t i = 0; i < count; ++i) i2c_write(commands[i]);
    i2c_stop();
}

void go_to(uint8_t page, int x)
{
    const uint8_t column = uint8_t(first_column + x);
    const uint8_t at[] = {uint8_t(0xB0 | page), uint8_t(column & 0x0F),
                          uint8_t(0x10 | column >> 4)};
    send_commands(at, sizeof at);
}

// A cell's 16 columns on one page: byte x holds column x of 8 of its rows,
// the top one in the lowest bit.  A null cell is blank.
void send_cell_page(const uint8_t* cell, uint8_t half)
{
    i2c_start(display_address);
    i2c_write(0x40);  // what follows is data
    for (uint8_t column = 0; column < 16; ++column) {
        uint8_t byte = 0;
        for (uint8_t bit = 0; bit < 8 && cell; ++bit) {
            const uint8_t row = uint8_t(8 * half + bit);
            if (cell[2 * row + column / 8] & (0x80 >> (column % 8))) byte |= uint8_t(1 << bit);
        }
        i2c_write(byte);
    }
    i2c_stop();
}

// Every character takes one cell, 16 pixels wide; what is not a syllable
// (a space among them) is blank.
void draw_line(const char* text, int left, uint8_t page)
{
    const char* const end = text + strlen(text);
    uint8_t cell[32];
    for (int x = left; text < end && x + 16 <= width; x += 16) {
        const bool drawn = jamo_compose(hangul_sample_font, HANGUL_SAMPLE_FONT_SIZE,
                                        jamo_utf8_next(&text, end), cell);
        for (uint8_t half = 0; half < 2; ++half) {
            go_to(uint8_t(page + half), x);
            send_cell_page(drawn ? cell : NULL, half);
        }
    }
}

void clear_display()
{
    for (uint8_t page = 0; page < pages; ++page) {
        go_to(page, 0);
        for (int x = 0; x < width; x += 16) send_cell_page(NULL, 0);
    }
}

void setup()
{
    i2c_begin();
    const uint8_t start[] = {
        0xAE,        // display off
        0xD5, 0x80,  // clock
        0xA8, 0x3F,  // 64 rows
        0xD3, 0x00,  // no offset: row 0 at the top (and the start line 0 is reset's)
        0x8D, 0x14,  // charge pump on
        0x20, 0x02,  // page addressing
        0xA1, 0xC8,  // column 0 at the left, row 0 at the top
        0xDA, 0x12,  // COM pins
        0x81, 0xCF,  // contrast
        0xD9, 0xF1,  // precharge
        0xDB, 0x40,  // VCOMH
        0xA4, 0xA6,  // show RAM, not inverted
        0xAF,        // display on
    };
    send_commands(start, sizeof start);
    clear_display();
    draw_line(first_line, 0, 1);    // rows 8 to 23
    draw_line(second_line, 24, 4);  // rows 32 to 47, 24 pixels in
}

void loop() {}
