// Commands that a message suggests, written so that a POSIX shell takes
// every word back as it was.
#pragma once

#include <string>
#include <string_view>

namespace shell_word {

// A word as a POSIX shell takes it back: quoted unless it is plain.
std::string quoted(std::string_view word);

}  // namespace shell_word
