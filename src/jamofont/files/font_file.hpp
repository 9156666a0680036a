// A font of either arrangement, as jamofont reads and writes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/font_layout.hpp"
#include "common/host.hpp"

namespace font_file {

enum class Arrangement { compact, filled };

struct Font {
    Arrangement arrangement;
    font_layout::CompactFont glyphs;  // the jamo cells, whichever arrangement they came in
    // The cell that leads each set in a filled font, as read; all empty
    // for a compact font.  Never drawn.
    std::array<font_layout::GlyphCell, font_layout::set_count> leading_cells;
};

// Tells the arrangement by the size; nothing for any other size.
std::optional<Font> parse_font(std::span<const std::byte> bytes);

// Why a file of `length` bytes is not read, or empty to read it.
using SizeCheck = std::function<std::string(std::uint64_t length)>;

// A file opened for reading whose size has passed its check, read from its
// start; the caller reads it and closes it.
struct OpenFile {
    host::FileHandle handle;
    std::uint64_t length;
};

// Opens the file at `path` and checks its size with `refuse_size`, before
// anything is read.  On failure the file is closed again, and `error` is
// as read_file gives it.
std::optional<OpenFile> open_file(const std::string& path, const SizeCheck& refuse_size,
                                  std::string& error, host::FileIdentity* identity = nullptr);

// Reads the whole file at `path`, once its size has passed `refuse_size`.
// On failure, `error` is one line that names the file and, where the user
// can act on it, why.  `identity`, where given, receives the identity of
// the file read.
std::optional<std::vector<std::byte>> read_file(const std::string& path,
                                                const SizeCheck& refuse_size, std::string& error,
                                                host::FileIdentity* identity = nullptr);

// Reads the font at `path`.  On failure, `error` is one line that names the
// file (and for a wrong size, its size and the two that are accepted; or
// why it could not be opened, where the reason is one the user can act on).
// `identity`, where given, receives the identity of the file read.
std::optional<Font> load_font(const std::string& path, std::string& error,
                              host::FileIdentity* identity = nullptr);

// The sets (0-15, initial sets first) whose leading cell is not empty.
std::vector<std::size_t> nonempty_leading_cells(const Font& font);

// The font's bytes in either arrangement.  A compact font written as filled
// gets empty leading cells; a filled one written as compact loses its own.
std::vector<std::byte> arrangement_bytes(const Font& font, Arrangement arrangement);

}  // namespace font_file
