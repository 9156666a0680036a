// The little of the Arduino core that the example sketches use, so that
// they build with avr-gcc alone and run under simavr: see sketch_main.cpp.
#ifndef TEST_ARDUINO_H
#define TEST_ARDUINO_H

#include <avr/pgmspace.h>
#include <stdint.h>
#include <string.h>

void setup();
void loop();

#endif
