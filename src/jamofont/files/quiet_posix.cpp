/*
 * Points descriptor 2 at /dev/null while one call runs, then back at a saved duplicate.
 */
#include "jamofont/files/quiet.hpp"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace quiet {

bool without_standard_error(const std::function<bool()>& call)
{
    std::fflush(stderr);
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool set_aside = saved >= 0 && null >= 0 && dup2(null, STDERR_FILENO) >= 0;
    if (null >= 0) close(null);
    const bool result = call();
    if (set_aside) {
        // What is still buffered from the call must drain into /dev/null before descriptor 2 is
        // restored.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
    }
    if (saved >= 0) close(saved);
    return result;
}

}  // namespace quiet
