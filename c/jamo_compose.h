/* jamo_compose.h: Hangul syllables composed from an 8x4x4 bitmap font, for
 * firmware.  One header, C99 and C++, no heap, no recursion.
 *
 * Copyright (C) 2026 The jamopad developers
 * SPDX-License-Identifier: 0BSD
 *
 * Permission to use, copy, modify, and/or distribute this software for any
 * purpose with or without fee is hereby granted.
 *
 * THE SOFTWARE IS PROVIDED "AS IS" AND THE AUTHOR DISCLAIMS ALL WARRANTIES
 * WITH REGARD TO THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF
 * MERCHANTABILITY AND FITNESS. IN NO EVENT SHALL THE AUTHOR BE LIABLE FOR
 * ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES
 * WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN
 * ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF
 * OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE.
 *
 * The font is one that `jamofont export FONT -o font.h` writes, or any file
 * of 11,008 bytes (the compact arrangement) or 11,520 (the filled one, every
 * set led by an empty cell): 8 sets of the 19 initial consonants, 4 of the
 * 21 vowels, 4 of the 27 final consonants, each cell 16x16 pixels in 32
 * bytes.  A syllable is the OR of one cell of each group, the sets chosen by
 * the 8x4x4 rules.
 *
 *   int jamo_compose(const unsigned char *font, unsigned int font_size,
 *                    unsigned long code_point, unsigned char cell[32]);
 *     Draws the syllable U+AC00-U+D7A3 into `cell`: 16 rows top to bottom,
 *     2 bytes a row, the leftmost pixel in the top bit.  Returns 1; returns 0
 *     and leaves `cell` as it was for any other code point, or a font_size
 *     other than JAMO_COMPACT_FONT_SIZE or JAMO_FILLED_FONT_SIZE.
 *
 *   unsigned long jamo_utf8_next(const char **text, const char *end);
 *     The next code point of the UTF-8 text at *text, which it moves past.
 *     A malformed sequence (an overlong form, a surrogate, above U+10FFFF,
 *     cut short) gives U+FFFD for each maximal subpart, as the Unicode
 *     standard recommends.  Never reads at or past `end`; at `end` it
 *     returns JAMO_UTF8_END, which is no code point, and moves nothing.
 *
 * The font is read through JAMO_READ_BYTE(p): pgm_read_byte(p) on AVR, where
 * the font is in flash (PROGMEM), and *(p) elsewhere.  Define it before this
 * header to read a font from elsewhere, such as external flash.
 */
#ifndef JAMO_COMPOSE_H
#define JAMO_COMPOSE_H

#ifdef __AVR__
#include <avr/pgmspace.h>
#endif

#ifndef JAMO_READ_BYTE
#ifdef __AVR__
#define JAMO_READ_BYTE(p) pgm_read_byte(p)
#else
#define JAMO_READ_BYTE(p) (*(p))
#endif
#endif

#define JAMO_COMPACT_FONT_SIZE 11008u
#define JAMO_FILLED_FONT_SIZE 11520u
#define JAMO_CELL_SIZE 32u
#define JAMO_UTF8_END 0x110000UL

/* The composer's own table is in flash on AVR too, whatever JAMO_READ_BYTE
 * reads. */
#ifdef __AVR__
#define JAMO_TABLE_ PROGMEM
#define JAMO_TABLE_BYTE_(p) pgm_read_byte(p)
#else
#define JAMO_TABLE_
#define JAMO_TABLE_BYTE_(p) (*(p))
#endif

/* By vowel (U+1161 ㅏ ... U+1175 ㅣ): the initial consonant's set without a
 * final in the low bits, the final consonant's set in bits 4 and 5.  With a
 * final, the initial's set is 5, 6 or 7 where it is 0, 1-2 or 3-4 without. */
static const unsigned char jamo_sets_by_vowel_[21] JAMO_TABLE_ = {
    0x00, 0x20, 0x00, 0x20, 0x10, 0x20, 0x10, 0x20, 0x31, 0x03, 0x23,
    0x13, 0x31, 0x32, 0x14, 0x24, 0x14, 0x32, 0x31, 0x13, 0x10};

static inline int jamo_compose(const unsigned char *font, unsigned int font_size,
                               unsigned long code_point, unsigned char cell[32])
{
    unsigned int index, initial, vowel, final_consonant, sets, initial_set, vowel_set;
    unsigned int lead, initial_at, vowel_at, final_at, i;
    unsigned char row_byte;

    if (code_point < 0xAC00UL || code_point > 0xD7A3UL) return 0;
    if (font_size != JAMO_COMPACT_FONT_SIZE && font_size != JAMO_FILLED_FONT_SIZE) return 0;
    lead = font_size == JAMO_FILLED_FONT_SIZE ? 1u : 0u;

    index = (unsigned int)(code_point - 0xAC00UL);
    initial = index / 588u;             /* 21 vowels x 28 finals (none among them) */
    vowel = index / 28u % 21u;
    final_consonant = index % 28u;      /* 0 for none, else 1-27 */

    sets = JAMO_TABLE_BYTE_(&jamo_sets_by_vowel_[vowel]);
    initial_set = sets & 0x0Fu;
    if (final_consonant != 0) initial_set = 5u + (initial_set + 1u) / 2u;
    /* The vowel's set: 0 under ㄱ and ㅋ, else 1; 2 more with a final. */
    vowel_set = (initial == 0u || initial == 15u ? 0u : 1u) + (final_consonant != 0 ? 2u : 0u);

    /* Offsets: each set holds its jamo after `lead` empty cells. */
    initial_at = (initial_set * (19u + lead) + lead + initial) * JAMO_CELL_SIZE;
    vowel_at = (8u * (19u + lead) + vowel_set * (21u + lead) + lead + vowel) * JAMO_CELL_SIZE;
    final_at = (8u * (19u + lead) + 4u * (21u + lead) + (sets >> 4) * (27u + lead) + lead +
                final_consonant - 1u) * JAMO_CELL_SIZE;

    for (i = 0; i < JAMO_CELL_SIZE; ++i) {
        row_byte = (unsigned char)(JAMO_READ_BYTE(font + initial_at + i) |
                                   JAMO_READ_BYTE(font + vowel_at + i));
        if (final_consonant != 0) row_byte |= (unsigned char)JAMO_READ_BYTE(font + final_at + i);
        cell[i] = row_byte;
    }
    return 1;
}

static inline unsigned long jamo_utf8_next(const char **text, const char *end)
{
    const unsigned char *p = (const unsigned char *)*text;
    const unsigned char *stop = (const unsigned char *)end;
    unsigned long code_point;
    unsigned int more;
    unsigned char low = 0x80u, high = 0xBFu; /* the range of the next byte */

    if (p >= stop) return JAMO_UTF8_END;
    code_point = *p++;
    if (code_point < 0x80u) {
        more = 0;
    } else if (code_point >= 0xC2u && code_point <= 0xDFu) {
        more = 1;
        code_point &= 0x1Fu;
    } else if (code_point >= 0xE0u && code_point <= 0xEFu) {
        more = 2;
        if (code_point == 0xE0u) low = 0xA0u;  /* no overlong form */
        if (code_point == 0xEDu) high = 0x9Fu; /* no surrogate */
        code_point &= 0x0Fu;
    } else if (code_point >= 0xF0u && code_point <= 0xF4u) {
        more = 3;
        if (code_point == 0xF0u) low = 0x90u;  /* no overlong form */
        if (code_point == 0xF4u) high = 0x8Fu; /* nothing above U+10FFFF */
        code_point &= 0x07u;
    } else {
        /* A continuation byte, C0, C1 or F5-FF: a subpart of its own. */
        *text = (const char *)p;
        return 0xFFFDUL;
    }
    for (; more > 0; --more) {
        /* What was read so far is a maximal subpart, and the byte that
         * breaks it is left for the next call. */
        if (p >= stop || *p < low || *p > high) {
            *text = (const char *)p;
            return 0xFFFDUL;
        }
        code_point = code_point << 6 | (unsigned long)(*p++ & 0x3Fu);
        low = 0x80u;
        high = 0xBFu;
    }
    *text = (const char *)p;
    return code_point;
}

#endif /* JAMO_COMPOSE_H */
