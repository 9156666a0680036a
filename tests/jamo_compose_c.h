/* jamo_compose.h compiled as C: see jamo_compose_c.c. */
#ifndef JAMO_COMPOSE_C_H
#define JAMO_COMPOSE_C_H

#ifdef __cplusplus
extern "C" {
#endif

/* Composes U+AC00-U+D7A3 into cells[0]-cells[11171]; 0 where one failed. */
int compose_every_syllable(const unsigned char *font, unsigned int font_size,
                           unsigned char cells[][32]);
/* The same, the font read by offset through JAMO_READ_FONT from `flash`,
 * jamo_compose given a null pointer; 0 also where it was given another. */
int compose_every_syllable_external(const unsigned char *flash, unsigned int font_size,
                                    unsigned char cells[][32]);
int compose_c(const unsigned char *font, unsigned int font_size, unsigned long code_point,
              unsigned char cell[32]);
unsigned long utf8_next_c(const char **text, const char *end);

#ifdef __cplusplus
}
#endif

#endif
