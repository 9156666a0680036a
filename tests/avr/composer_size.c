/* What the composer adds to a firmware's flash: built with COMPOSER, main
 * calls both functions on values the compiler can't know; without it, main
 * only reads them.  The difference of the two is the composer's size. */
#include "jamo_compose.h"

const unsigned char *volatile font_at;
unsigned int volatile font_size;
unsigned long volatile code_point;
const char *volatile text_at;
unsigned char cell[32];
unsigned long volatile result;

int main(void)
{
    const char *text = text_at;
    const unsigned char *font = font_at;
    unsigned int size = font_size;
    unsigned long c = code_point;
#ifdef COMPOSER
    result = (unsigned long)jamo_compose(font, size, c, cell) + jamo_utf8_next(&text, text + 4);
#else
    result = (unsigned long)(font != 0) + size + c + (unsigned long)(text != 0);
#endif
    return 0;
}
