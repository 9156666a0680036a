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
 * The font is read a byte at a time through JAMO_READ_FONT(font, offset).
 * Where the core reads flash through pgm_read_byte (AVR; ESP8266, whose
 * flash wants aligned reads; any core whose headers, included before this
 * one, define it) it is pgm_read_byte(font + offset), elsewhere
 * font[offset].  Define JAMO_READ_FONT before this header to read a font
 * from elsewhere, such as external flash: it is given the pointer passed to
 * jamo_compose, which may then be null, and is never asked to add to it.
 * JAMO_READ_BYTE(p), defined instead, reads at font + offset.
 *
 * Every name this header takes begins with jamo_ or JAMO_; its parameters
 * and locals end in '_' besides, so that no name of the program's (an
 * exported font's array among them) is shadowed.  It compiles clean under
 * -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -pedantic as C99
 * (in C89's subset, but for inline) and as C++98 to C++17.
 */
#ifndef JAMO_COMPOSE_H
#define JAMO_COMPOSE_H

#ifdef __AVR__
#include <avr/pgmspace.h>
#endif

#ifndef JAMO_READ_FONT
#if defined(JAMO_READ_BYTE)
#define JAMO_READ_FONT(jamo_font_, jamo_offset_) JAMO_READ_BYTE((jamo_font_) + (jamo_offset_))
#elif defined(pgm_read_byte)
#define JAMO_READ_FONT(jamo_font_, jamo_offset_) pgm_read_byte((jamo_font_) + (jamo_offset_))
#else
#define JAMO_READ_FONT(jamo_font_, jamo_offset_) ((jamo_font_)[jamo_offset_])
#endif
#endif

#define JAMO_COMPACT_FONT_SIZE 11008u
#define JAMO_FILLED_FONT_SIZE 11520u
#define JAMO_CELL_SIZE 32u
#define JAMO_UTF8_END 0x110000UL

/* The composer's own table is in flash on AVR too, whatever JAMO_READ_FONT
 * reads. */
#ifdef __AVR__
#define JAMO_TABLE_ PROGMEM
#define JAMO_TABLE_BYTE_(jamo_p_) pgm_read_byte(jamo_p_)
#else
#define JAMO_TABLE_
#define JAMO_TABLE_BYTE_(jamo_p_) (*(jamo_p_))
#endif

/* By vowel (U+1161 ㅏ ... U+1175 ㅣ): the initial consonant's set without a
 * final in the low bits, the final consonant's set in bits 4 and 5.  With a
 * final, the initial's set is 5, 6 or 7 where it is 0, 1-2 or 3-4 without. */
static const unsigned char jamo_sets_by_vowel_[21] JAMO_TABLE_ = {
    0x00, 0x20, 0x00, 0x20, 0x10, 0x20, 0x10, 0x20, 0x31, 0x03, 0x23,
    0x13, 0x31, 0x32, 0x14, 0x24, 0x14, 0x32, 0x31, 0x13, 0x10};

static inline int jamo_compose(const unsigned char *jamo_font_, unsigned int jamo_font_size_,
                               unsigned long jamo_code_point_, unsigned char jamo_cell_[32])
{
    unsigned int jamo_index_, jamo_initial_, jamo_vowel_, jamo_final_, jamo_sets_;
    unsigned int jamo_initial_set_, jamo_vowel_set_, jamo_lead_;
    unsigned int jamo_initial_at_, jamo_vowel_at_, jamo_final_at_, jamo_i_;
    unsigned char jamo_row_byte_;

    if (jamo_code_point_ < 0xAC00UL || jamo_code_point_ > 0xD7A3UL) return 0;
    if (jamo_font_size_ != JAMO_COMPACT_FONT_SIZE && jamo_font_size_ != JAMO_FILLED_FONT_SIZE)
        return 0;
    jamo_lead_ = jamo_font_size_ == JAMO_FILLED_FONT_SIZE ? 1u : 0u;

    jamo_index_ = (unsigned int)(jamo_code_point_ - 0xAC00UL);
    jamo_initial_ = jamo_index_ / 588u;    /* 21 vowels x 28 finals (none among them) */
    jamo_vowel_ = jamo_index_ / 28u % 21u;
    jamo_final_ = jamo_index_ % 28u;       /* 0 for none, else 1-27 */

    jamo_sets_ = JAMO_TABLE_BYTE_(&jamo_sets_by_vowel_[jamo_vowel_]);
    jamo_initial_set_ = jamo_sets_ & 0x0Fu;
    if (jamo_final_ != 0u) jamo_initial_set_ = 5u + (jamo_initial_set_ + 1u) / 2u;
    /* The vowel's set: 0 under ㄱ and ㅋ, else 1; 2 more with a final. */
    jamo_vowel_set_ = (jamo_initial_ == 0u || jamo_initial_ == 15u ? 0u : 1u) +
                      (jamo_final_ != 0u ? 2u : 0u);

    /* Offsets: each set holds its jamo after `lead` empty cells. */
    jamo_initial_at_ =
        (jamo_initial_set_ * (19u + jamo_lead_) + jamo_lead_ + jamo_initial_) * JAMO_CELL_SIZE;
    jamo_vowel_at_ = (8u * (19u + jamo_lead_) + jamo_vowel_set_ * (21u + jamo_lead_) +
                      jamo_lead_ + jamo_vowel_) * JAMO_CELL_SIZE;
    jamo_final_at_ = (8u * (19u + jamo_lead_) + 4u * (21u + jamo_lead_) +
                      (jamo_sets_ >> 4) * (27u + jamo_lead_) + jamo_lead_ + jamo_final_ - 1u) *
                     JAMO_CELL_SIZE;

    for (jamo_i_ = 0u; jamo_i_ < JAMO_CELL_SIZE; ++jamo_i_) {
        /* Each | in a cast of its own: a narrowing |= warns in C++. */
        jamo_row_byte_ = (unsigned char)(JAMO_READ_FONT(jamo_font_, jamo_initial_at_ + jamo_i_) |
                                         JAMO_READ_FONT(jamo_font_, jamo_vowel_at_ + jamo_i_));
        if (jamo_final_ != 0u)
            jamo_row_byte_ = (unsigned char)(jamo_row_byte_ |
                                             JAMO_READ_FONT(jamo_font_, jamo_final_at_ + jamo_i_));
        jamo_cell_[jamo_i_] = jamo_row_byte_;
    }
    return 1;
}

static inline unsigned long jamo_utf8_next(const char **jamo_text_, const char *jamo_end_)
{
    const unsigned char *jamo_p_ = (const unsigned char *)*jamo_text_;
    const unsigned char *jamo_stop_ = (const unsigned char *)jamo_end_;
    unsigned long jamo_code_point_;
    unsigned int jamo_more_;
    unsigned char jamo_low_ = 0x80u, jamo_high_ = 0xBFu; /* the range of the next byte */

    if (jamo_p_ >= jamo_stop_) return JAMO_UTF8_END;
    jamo_code_point_ = *jamo_p_++;
    if (jamo_code_point_ < 0x80u) {
        jamo_more_ = 0u;
    } else if (jamo_code_point_ >= 0xC2u && jamo_code_point_ <= 0xDFu) {
        jamo_more_ = 1u;
        jamo_code_point_ &= 0x1Fu;
    } else if (jamo_code_point_ >= 0xE0u && jamo_code_point_ <= 0xEFu) {
        jamo_more_ = 2u;
        if (jamo_code_point_ == 0xE0u) jamo_low_ = 0xA0u;  /* no overlong form */
        if (jamo_code_point_ == 0xEDu) jamo_high_ = 0x9Fu; /* no surrogate */
        jamo_code_point_ &= 0x0Fu;
    } else if (jamo_code_point_ >= 0xF0u && jamo_code_point_ <= 0xF4u) {
        jamo_more_ = 3u;
        if (jamo_code_point_ == 0xF0u) jamo_low_ = 0x90u;  /* no overlong form */
        if (jamo_code_point_ == 0xF4u) jamo_high_ = 0x8Fu; /* nothing above U+10FFFF */
        jamo_code_point_ &= 0x07u;
    } else {
        /* A continuation byte, C0, C1 or F5-FF: a subpart of its own. */
        *jamo_text_ = (const char *)jamo_p_;
        return 0xFFFDUL;
    }
    for (; jamo_more_ > 0u; --jamo_more_) {
        /* What was read so far is a maximal subpart, and the byte that
         * breaks it is left for the next call. */
        if (jamo_p_ >= jamo_stop_ || *jamo_p_ < jamo_low_ || *jamo_p_ > jamo_high_) {
            *jamo_text_ = (const char *)jamo_p_;
            return 0xFFFDUL;
        }
        jamo_code_point_ = jamo_code_point_ << 6 | (unsigned long)(*jamo_p_++ & 0x3Fu);
        jamo_low_ = 0x80u;
        jamo_high_ = 0xBFu;
    }
    *jamo_text_ = (const char *)jamo_p_;
    return jamo_code_point_;
}

#endif /* JAMO_COMPOSE_H */
