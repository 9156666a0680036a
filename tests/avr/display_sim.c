/* Runs a firmware on a simulated AVR with simavr's SSD1306 on its I2C bus,
 * for a number of cycles, then writes what the display holds and what the
 * firmware sent on its UART.
 *
 *   display_sim MCU FREQUENCY ELF CYCLES DISPLAY UART
 *
 * DISPLAY gets the display's RAM, 8 pages of 128 bytes, the top row of a
 * page in the lowest bit; UART gets the bytes sent on UART 0. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <ssd1306_virt.h>

static void uart_byte(struct avr_irq_t *irq, uint32_t value, void *param)
{
    (void)irq;
    fputc((int)(value & 0xFF), (FILE *)param);
}

int main(int argc, char **argv)
{
    elf_firmware_t firmware;
    avr_t *avr;
    ssd1306_t display;
    /* The SSD1306's reset pin on one the firmwares leave alone. */
    ssd1306_wiring_t wiring = {{'B', 2}, {'B', 1}, {'B', 0}};
    uint32_t flags = 0;
    unsigned long long cycles;
    FILE *ram, *uart;
    int state = cpu_Running;

    if (argc != 7) {
        fprintf(stderr, "usage: display_sim MCU FREQUENCY ELF CYCLES DISPLAY UART\n");
        return 2;
    }
    memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(argv[3], &firmware) != 0) {
        fprintf(stderr, "display_sim: can't read %s\n", argv[3]);
        return 1;
    }
    strncpy(firmware.mmcu, argv[1], sizeof firmware.mmcu - 1);
    firmware.frequency = (uint32_t)strtoul(argv[2], NULL, 10);
    cycles = strtoull(argv[4], NULL, 10);
    avr = avr_make_mcu_by_name(firmware.mmcu);
    if (!avr) {
        fprintf(stderr, "display_sim: no MCU %s\n", firmware.mmcu);
        return 1;
    }
    avr_init(avr);
    avr_load_firmware(avr, &firmware);

    ssd1306_init(avr, &display, 128, 64);
    ssd1306_connect_twi(&display, &wiring);
    uart = fopen(argv[6], "wb");
    ram = fopen(argv[5], "wb");
    if (!uart || !ram) {
        fprintf(stderr, "display_sim: can't write %s or %s\n", argv[5], argv[6]);
        return 1;
    }
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~(uint32_t)AVR_UART_FLAG_STDIO;
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                            uart_byte, uart);

    while (avr->cycle < cycles && state != cpu_Done && state != cpu_Crashed)
        state = avr_run(avr);
    if (fwrite(display.vram, 1, sizeof display.vram, ram) != sizeof display.vram ||
        fclose(ram) != 0 || fclose(uart) != 0) {
        fprintf(stderr, "display_sim: can't write %s or %s\n", argv[5], argv[6]);
        return 1;
    }
    if (state == cpu_Crashed) {
        fprintf(stderr, "display_sim: the firmware crashed at cycle %llu\n",
                (unsigned long long)avr->cycle);
        return 1;
    }
    avr_terminate(avr);
    free(firmware.flash);
    free(avr);
    return 0;
}
