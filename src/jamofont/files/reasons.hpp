// The words for why the host refused a file, told the same way by every
// unit that reads or writes one.
#pragma once

#include <string_view>

#include "common/host.hpp"

namespace reasons {

// "too many levels of symbolic links", for the reasons the user can act on
// whatever the file was for; empty for the rest (an I/O error, say), and
// for a directory and a missing folder, which each unit tells as its own.
std::string_view words(host::Reason reason);

}  // namespace reasons
