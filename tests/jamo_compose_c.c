/* The firmware's composer as the host's C compiler builds it, for
 * jamo_compose_test.cpp to hold against jamofont's own composition. */
#include "jamo_compose.h"

#include "jamo_compose_c.h"

int compose_every_syllable(const unsigned char *font, unsigned int font_size,
                           unsigned char cells[][32])
{
    unsigned long code_point;
    for (code_point = 0xAC00UL; code_point <= 0xD7A3UL; ++code_point)
        if (!jamo_compose(font, font_size, code_point, cells[code_point - 0xAC00UL])) return 0;
    return 1;
}

int compose_c(const unsigned char *font, unsigned int font_size, unsigned long code_point,
              unsigned char cell[32])
{
    return jamo_compose(font, font_size, code_point, cell);
}

unsigned long utf8_next_c(const char **text, const char *end)
{
    return jamo_utf8_next(text, end);
}
