// Prints Hangul syllables as text art to the Serial Monitor (115200 baud),
// for a board with no display: 16 lines of 16 characters a syllable, '#'
// for a pixel that is set.
//
// SPDX-License-Identifier: 0BSD
#include <string.h>

#include <JamoHangul.h>
#include <hangul_sample_font.h>

const char text[] = "한글";

void print_cell(const uint8_t cell[32])
{
    char row_text[17];
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column)
            row_text[column] = cell[2 * row + column / 8] & (0x80 >> (column % 8)) ? '#' : '.';
        row_text[16] = '\0';
        Serial.println(row_text);
    }
}

void setup()
{
    Serial.begin(115200);
    const char* at = text;
    const char* const end = text + strlen(text);
    uint8_t cell[32];
    while (at < end) {
        const char* const start = at;
        const unsigned long code_point = jamo_utf8_next(&at, end);
        if (!jamo_compose(hangul_sample_font, HANGUL_SAMPLE_FONT_SIZE, code_point, cell))
            continue;
        Serial.write(reinterpret_cast<const uint8_t*>(start), size_t(at - start));
        Serial.println();
        print_cell(cell);
        Serial.println();
    }
}

void loop() {}
