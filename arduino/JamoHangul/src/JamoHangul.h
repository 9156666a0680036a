/* JamoHangul.h: Hangul text on small displays, each syllable composed at run
 * time from an 8x4x4 bitmap font in flash (see jamo_compose.h).
 *
 *   #include <JamoHangul.h>
 *   #include <hangul_sample_font.h>   (once in a sketch: see below)
 *
 *   unsigned char cell[32];
 *   if (jamo_compose(hangul_sample_font, HANGUL_SAMPLE_FONT_SIZE, 0xD55CUL, cell))
 *       ...  16 rows of 2 bytes, the leftmost pixel in the top bit
 *
 * hangul_sample_font.h is the sample font that comes with jamopad, made from
 * GNU Unifont, in the compact arrangement (11,008 bytes).  Make a font of
 * your own with `jamofont export FONT -o my_font.h` and put it in the
 * sketch's folder.  A font header defines its array in each file that
 * includes it: include it in one file of a sketch, or export it with
 * --declare (see doc/firmware.md of jamopad).
 */
#ifndef JAMOHANGUL_H
#define JAMOHANGUL_H

#include "jamo_compose.h"

#endif /* JAMOHANGUL_H */
