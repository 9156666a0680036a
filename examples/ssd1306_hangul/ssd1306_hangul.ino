// Draws a line of Hangul on a 128x64 SSD1306 OLED (I2C, address 0x3C), on
// an Arduino Uno or any other board, composing each syllable at run time
// from an 8x4x4 font of 11,520 bytes in flash.
//
// Beside this sketch, in its folder:
//   font.h           jamofont export unijamo.hfn -o font.h
//   jamo_compose.h   from /usr/share/jamopad/c/ (or c/ of jamopad's sources)
//
// The frame buffer is in the page layout of the SSD1306 and its kin (SH1106,
// SSD1309): byte x of page p holds the column x of rows 8p to 8p+7, the top
// row in the lowest bit.  1,024 bytes of RAM, of the Uno's 2,048.
#include <Wire.h>

#include "font.h"
#include "jamo_compose.h"

const uint8_t display_address = 0x3C;
const int width = 128, height = 64;
const char line[] = "한글 글꼴 좋다";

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
        if (jamo_compose(font, FONT_SIZE, code_point, cell)) draw_cell(cell, left, top);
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

void show_frame()
{
    const uint8_t whole_screen[] = {0x21, 0, width - 1, 0x22, 0, height / 8 - 1};
    send_commands(whole_screen, sizeof whole_screen);
    // 16 bytes at a time: Wire's buffer holds 32 on AVR.
    for (unsigned int at = 0; at < sizeof frame; at += 16) {
        Wire.beginTransmission(display_address);
        Wire.write(uint8_t(0x40));  // what follows is data
        for (unsigned int i = at; i < at + 16; ++i) Wire.write(frame[i]);
        Wire.endTransmission();
    }
}

void setup()
{
    Wire.begin();
    const uint8_t start[] = {
        0xAE,        // display off
        0xD5, 0x80,  // clock
        0xA8, 0x3F,  // 64 rows
        0xD3, 0x00,  // no offset
        0x40,        // start at row 0
        0x8D, 0x14,  // charge pump on
        0x20, 0x00,  // horizontal addressing: page by page, left to right
        0xA1, 0xC8,  // column 0 at the left, row 0 at the top
        0xDA, 0x12,  // COM pins
        0x81, 0xCF,  // contrast
        0xD9, 0xF1,  // precharge
        0xDB, 0x40,  // VCOMH
        0xA4, 0xA6,  // show RAM, not inverted
        0xAF,        // display on
    };
    send_commands(start, sizeof start);
    draw_text(line, 0, 20);
    show_frame();
}

void loop() {}
