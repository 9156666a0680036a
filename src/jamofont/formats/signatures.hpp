// Files the import does not read, told by their first bytes: fonts of other
// formats, compressed files and archives, images and documents.  Each is
// named as what it is, with the command that makes a BDF of it where there
// is one, and never read as a bad .hex font.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace signatures {

// Why `bytes`, the whole file at `path`, is not a source the import reads,
// where its signature tells what it is ("it is a PCF font; make a BDF of
// it with ..."); empty where it tells nothing.
std::string foreign_format(std::span<const std::byte> bytes, std::string_view path);

}  // namespace signatures
