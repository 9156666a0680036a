/* The composer reading its font through JAMO_READ_FONT, as from external
 * flash: the font pointer it is given is null, and it must never add to it. */
#include <stddef.h>

static const unsigned char *external_flash;
static unsigned int pointers_seen;

static unsigned char external_read(const unsigned char *font, unsigned int offset)
{
    if (font != NULL) ++pointers_seen;
    return external_flash[offset];
}

#define JAMO_READ_FONT(font, offset) external_read(font, offset)
#include "jamo_compose.h"

#include "jamo_compose_c.h"

int compose_every_syllable_external(const unsigned char *flash, unsigned int font_size,
                                    unsigned char cells[][32])
{
    unsigned long code_point;
    external_flash = flash;
    pointers_seen = 0;
    for (code_point = 0xAC00UL; code_point <= 0xD7A3UL; ++code_point)
        if (!jamo_compose(NULL, font_size, code_point, cells[code_point - 0xAC00UL])) return 0;
    return pointers_seen == 0;
}
