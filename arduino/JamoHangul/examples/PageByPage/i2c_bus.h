// Writes to an I2C device: on AVR through the TWI itself, since the Wire
// library takes 2 KB of flash, which an ATmega168 lacks beside an 11 KB
// font; elsewhere through Wire.
//
// SPDX-License-Identifier: 0BSD
#ifndef I2C_BUS_H
#define I2C_BUS_H

#if defined(__AVR__) && defined(TWCR)

#include <avr/io.h>

// Waits for the TWI to finish its step; a device that does not answer
// makes no step fail, and its bytes are lost.
inline void i2c_wait() { while (!(TWCR & _BV(TWINT))) {} }

inline void i2c_begin()
{
    TWSR = 0;                                         // prescaler 1
    TWBR = uint8_t((F_CPU / 400000UL - 16) / 2);      // 400 kHz
    TWCR = _BV(TWEN);
}

inline void i2c_start(uint8_t address)
{
    TWCR = _BV(TWINT) | _BV(TWSTA) | _BV(TWEN);
    i2c_wait();
    TWDR = uint8_t(address << 1);  // to write
    TWCR = _BV(TWINT) | _BV(TWEN);
    i2c_wait();
}

inline void i2c_write(uint8_t byte)
{
    TWDR = byte;
    TWCR = _BV(TWINT) | _BV(TWEN);
    i2c_wait();
}

inline void i2c_stop()
{
    TWCR = _BV(TWINT) | _BV(TWSTO) | _BV(TWEN);
    while (TWCR & _BV(TWSTO)) {}
}

#else

#include <Wire.h>

inline void i2c_begin() { Wire.begin(); }
inline void i2c_start(uint8_t address) { Wire.beginTransmission(address); }
inline void i2c_write(uint8_t byte) { Wire.write(byte); }
inline void i2c_stop() { Wire.endTransmission(); }

#endif

#endif  // I2C_BUS_H
