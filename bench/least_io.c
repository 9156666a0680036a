/* The least program that makes jamopad's system calls for one conversion,
 * in its order, with the same C library wrappers and nothing else: the
 * floor that jamopad's instructions are set against. */
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <stdio.h>

/* Reads the 11,008-byte compact font into one static buffer with a single readv, then writes the
   filled font with a single writev that puts an empty cell before each of the 16 sets. The sets go
   out straight from the buffer they were read into. The result is written under a temporary name,
   flushed and closed before it is renamed to unijamo.fnt, and the folder is flushed last so that
   the rename reaches the disk too. */
static unsigned char font[11008];
static const unsigned char empty_cell[32];
static const char announce[] =
    "\nConverting unijamo.hfn (11008 byte) to unijamo.fnt (11520 byte)\n";

static void on_interrupt(int signal_number) { (void)signal_number; }

int main(void)
{
    static const int interrupts[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action = {0};
    action.sa_handler = on_interrupt;
    /* The handler runs once; a second signal of the same kind takes its default action. */
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 4; ++i) sigaddset(&action.sa_mask, interrupts[i]);
    for (int i = 0; i < 4; ++i) {
        struct sigaction old;
        sigaction(interrupts[i], NULL, &old);
        sigaction(interrupts[i], &action, NULL);
    }
    struct stat status;
    stat("unijamo.hfn", &status);
    fstat(1, &status);
    fstat(2, &status);
    write(1, announce, sizeof announce - 1);
    int fd = open("unijamo.hfn", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    fstat(fd, &status);
    struct iovec in[3] = {{font, 4864}, {font + 4864, 2688}, {font + 7552, 3456}};
    readv(fd, in, 3);
    close(fd);
    char link[4096];
    readlink("unijamo.fnt", link, sizeof link);
    stat("unijamo.fnt", &status);
    getpid();
    unsigned long long random;
    getrandom(&random, sizeof random, 0);
    sigset_t held, previous;
    sigemptyset(&held);
    for (int i = 0; i < 4; ++i) sigaddset(&held, interrupts[i]);
    /* An interrupt that arrives while the file is being created stays pending until the old mask
       is back. */
    sigprocmask(SIG_BLOCK, &held, &previous);
    fd = open(".jamopad-1-00000000000000000000.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
              0666);
    sigprocmask(SIG_SETMASK, &previous, NULL);
    struct iovec out[32];
    /* Bytes in a set: 19 x 32 = 608, 21 x 32 = 672, 27 x 32 = 864. They add up to 11,008, and 16
       empty cells of 32 bytes make 11,520. */
    const size_t sets[16] = {608, 608, 608, 608, 608, 608, 608, 608,
                             672, 672, 672, 672, 864, 864, 864, 864};
    size_t offset = 0;
    for (int k = 0; k < 16; ++k) {
        out[2 * k] = (struct iovec){(void*)empty_cell, 32};
        out[2 * k + 1] = (struct iovec){font + offset, sets[k]};
        offset += sets[k];
    }
    writev(fd, out, 32);
    fsync(fd);
    close(fd);
    rename(".jamopad-1-00000000000000000000.tmp", "unijamo.fnt");
    fd = open(".", O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    fsync(fd);
    close(fd);
    return 0;
}
