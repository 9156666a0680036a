#include "jamofont/files/quiet.hpp"

namespace quiet {

// The Windows build compiles the encoder itself, without its command's
// words (cmake/woff2.cmake): nothing to set aside.
bool without_standard_error(const std::function<bool()>& call)
{
    return call();
}

}  // namespace quiet
