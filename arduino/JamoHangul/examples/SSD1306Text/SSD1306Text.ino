// Draws a line of Hangul on a 128x64 OLED over I2C: an SSD1306, or an SH1106
// (often sold as a 1.3" SSD1306) with DISPLAY_SH1106 set to 1 below.  Each
// syllable is composed at run time from the 8x4x4 font in flash.
//
// Wiring (Uno, Nano): SDA to A4, SCL to A5, VCC to 5V (or 3.3V, as the
// module says), GND to GND.  The address is 0x3C, or 0x3D where the
// module's jumper says so.
//
// The frame buffer is in the display's page layout: byte x of page p holds
// column x of rows 8p to 8p+7, the top row in the lowest bit.  1,024 bytes
// of RAM, of the Uno's 2,048; PageByPage draws without one.
//
// SPDX-License-Identifier: 0BSD
#include <string.h>
#include <Wire.h>

#include <JamoHangul.h>
#include <hangul_sample_font.h>

#ifndef DISPLAY_SH1106
#define DISPLAY_SH1106 0
#endif

const uint8_t display_address = 0x3C;
const int width = 128, height = 64;
const char line[] = "한글 글꼴 좋다";

// The SH1106 has 132 columns and shows the middle 128.
const bool sh1106 = DISPLAY_SH1106;
const uint8_t first_column = sh1106 ? 2 : 0;

uint8_t frame[width * height / 8];

void set_pixel(int x, int y)
{
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    frame[(y / 8) * width + x] |= uint8_t(1 << (y % 8));
}

// A cell of 16x16 pixels: 16 rows of 2 bytes, the leftmost pixel in the top bit.
void draw_cell(const uint8_t cell[32], int left, int top)
{
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            if (cell[2 * row + column / 8] & (0x80 >> (column % 8)))
                set_pixel(left + column, top + row);
}

// Every character takes one cell, 16 pixels wide; what is not a syllable
// (a space among them) is left blank.
void draw_text(const char* text, int left, int top)
{
    const char* const end = text + strlen(text);
    uint8_t cell[32];
    while (text < end) {
        const unsigned long code_point = jamo_utf8_next(&text, end);
        if (jamo_compose(hangul_sample_font, HANGUL_SAMPLE_FONT_SIZE, code_point, cell))
            draw_cell(cell, left, top);
        left += 16;
    }
}

void send_commands(const uint8_t* commands, uint8_t count)
{
    Wire.beginTransmission(display_address);
    Wire.write(uint8_t(0x00));  // what follows are commands
    for (uint8_t i = 0; i < count; ++i) Wire.write(commands[i]);
    Wire.endTransmission();
}

// Page by page, which both controllers address alike.
void show_frame()
{
    for (uint8_t page = 0; page < height / 8; ++page) {
        const uint8_t at[] = {uint8_t(0xB0 | page), uint8_t(first_column & 0x0F),
                              uint8_t(0x10 | first_column >> 4)};
        send_commands(at, sizeof at);
        // 16 bytes at a time: Wire's buffer holds 32 on AVR.
        for (int x = 0; x < width; x += 16) {
            Wire.beginTransmission(display_address);
            Wire.write(uint8_t(0x40));  // what follows is data
            for (int i = x; i < x + 16; ++i) Wire.write(frame[page * width + i]);
            Wire.endTransmission();
        }
    }
}

void setup()
{
    Wire.begin();
    const uint8_t start[] = {
        0xAE,        // display off
        0xD5, 0x80,  // clock
        0xA8, 0x3F,  // 64 rows
        0xD3, 0x00,  // no offset: row 0 at the top (and the start line 0 is reset's)
        0x20, 0x02,  // page addressing, the one mode the SH1106 has
        0xA1, 0xC8,  // column 0 at the left, row 0 at the top
        0xDA, 0x12,  // COM pins
        0x81, 0xCF,  // contrast
        0xD9, 0xF1,  // precharge
        0xDB, 0x40,  // VCOMH
        0xA4, 0xA6,  // show RAM, not inverted
    };
    send_commands(start, sizeof start);
    // Power on: the SSD1306's charge pump, or the SH1106's DC-DC converter.
    const uint8_t ssd1306_power[] = {0x8D, 0x14, 0xAF};
    const uint8_t sh1106_power[] = {0xAD, 0x8B, 0xAF};
    if (sh1106)
        send_commands(sh1106_power, sizeof sh1106_power);
    else
        send_commands(ssd1306_power, sizeof ssd1306_power);
    draw_text(line, 0, 20);
    show_frame();
}

void loop() {}
