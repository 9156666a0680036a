// A library's call whose own words to standard error are not jamofont's:
// Debian's WOFF2 encoder, built with its command's FONT_COMPRESSION_BIN,
// tells standard error the sizes it made.  Each host has its own file
// (quiet_posix.cpp, quiet_win32.cpp); the build picks one.
#pragma once

#include <functional>

namespace quiet {

// Runs `call` with standard error discarded, and gives its result.  Where
// standard error can't be set aside, `call` runs all the same.
bool without_standard_error(const std::function<bool()>& call);

}  // namespace quiet
