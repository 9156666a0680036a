// Arduino's I2C interface, each transmission written to the UART as a line,
// "I2C" and the address and bytes in hex: what the display would receive.
#ifndef TEST_WIRE_H
#define TEST_WIRE_H

#include <stdint.h>

class TwoWire {
public:
    void begin();
    void beginTransmission(uint8_t address);
    uint8_t write(uint8_t byte);
    uint8_t endTransmission();
};

extern TwoWire Wire;

#endif
