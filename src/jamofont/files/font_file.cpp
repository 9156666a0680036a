/*
 * Converts between font files and Font, which holds the glyphs in compact order and the
 * set-leading cells apart. Reading runs from load_font through read_file and open_file, which
 * check the kind of file and its size before any content is read, and then to parse_font, which
 * tells the arrangement by size alone. arrangement_bytes goes the other way and can produce either
 * arrangement, whichever one the font came in. Both directions take their offsets from set_place,
 * so they stay mirror images. Failures come back as an empty optional, with the reason in `error`
 * where the function takes one.
 */
#include "jamofont/files/font_file.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/host.hpp"
#include "jamofont/files/reasons.hpp"

namespace font_file {
namespace {

using font_layout::cell_size;
using font_layout::filled_set_offsets;
using font_layout::set_count;

// Where set `set` lies in each arrangement: it begins one cell later in the
// filled font for every set before it, and is one cell longer there.
struct SetPlace {
    std::size_t filled, compact, compact_size;
};

// A set's compact offset is its filled offset less one cell for each set before it: set 3 starts 3
// * cell_size earlier. Its own leading cell comes off its length as well. The last set has no
// following offset, so the end of the font bounds it.
constexpr SetPlace set_place(std::size_t set)
{
    const std::size_t filled = filled_set_offsets[set];
    const std::size_t filled_end =
        set + 1 < set_count ? filled_set_offsets[set + 1] : font_layout::filled_font_size;
    return {filled, filled - set * cell_size, filled_end - filled - cell_size};
}
// The last set must end exactly where the compact font does. This holds only if the filled size is
// the compact size plus set_count cells, so a mismatch in the layout constants stops the build.
static_assert(set_place(set_count - 1).compact + set_place(set_count - 1).compact_size ==
              font_layout::compact_font_size);

// The copies here treat the glyphs as one run of bytes in file order, so the layout of CompactFont
// must stay that of a compact file.
std::byte* bytes_of(font_layout::CompactFont& glyphs)
{
    return reinterpret_cast<std::byte*>(&glyphs);
}
const std::byte* bytes_of(const font_layout::CompactFont& glyphs)
{
    return reinterpret_cast<const std::byte*>(&glyphs);
}

// Why the font could not be opened, where the user can act on the reason.
std::string opening_failure(host::Reason reason)
{
    if (reason == host::Reason::is_directory) return "is a directory, not a font";
    const std::string_view why = reasons::words(reason);
    return why.empty() ? "can't open it" : "can't open it: " + std::string(why);
}

}  // namespace

std::optional<Font> parse_font(std::span<const std::byte> bytes)
{
    // Value-initialised because the compact branch fills no leading cells and returns them as they
    // start out.
    Font font{};
    if (bytes.size() == font_layout::compact_font_size) {
        font.arrangement = Arrangement::compact;
        std::memcpy(bytes_of(font.glyphs), bytes.data(), bytes.size());
        return font;
    }
    if (bytes.size() != font_layout::filled_font_size) return std::nullopt;
    font.arrangement = Arrangement::filled;
    for (std::size_t set = 0; set < set_count; ++set) {
        const SetPlace place = set_place(set);
        // In the file, the leading cell stands directly before the set's other cells, so the
        // second copy starts one cell further on.
        std::memcpy(font.leading_cells[set].data(), bytes.data() + place.filled, cell_size);
        std::memcpy(bytes_of(font.glyphs) + place.compact, bytes.data() + place.filled + cell_size,
                    place.compact_size);
    }
    return font;
}

std::optional<OpenFile> open_file(const std::string& path, const SizeCheck& refuse_size,
                                  std::string& error, host::FileIdentity* identity)
{
    const std::string named = path + ": ";
    host::FileHandle file;
    if (!host::open_for_reading(path.c_str(), file)) {
        error = named + opening_failure(host::last_reason());
        return std::nullopt;
    }
    host::FileIdentity read_identity;
    if (!host::identify_file(file, read_identity) || read_identity.is_directory ||
        !read_identity.is_regular) {
        const bool directory = read_identity.is_directory, regular = read_identity.is_regular;
        host::close_file(file);
        error = named + (directory  ? "is a directory, not a font"
                         : !regular ? "is not a regular file"
                                    : "can't read it");
        return std::nullopt;
    }
    // Set before the size is checked, so `identity` may be filled in even when the call then
    // fails.
    if (identity != nullptr) *identity = read_identity;
    // The size is known before anything is read, so that a FIFO or a device
    // is refused without being waited on.
    std::uint64_t length = 0;
    const bool sized = host::file_length(file, length);
    // `refuse_size` is asked only when the length is known. An unknown length leaves the refusal
    // empty and gets the general message below.
    const std::string refusal = sized ? refuse_size(length) : std::string();
    if (!sized || !refusal.empty()) {
        host::close_file(file);
        error = named + (refusal.empty() ? "can't read it" : refusal);
        return std::nullopt;
    }
    return OpenFile{file, length};
}

std::optional<std::vector<std::byte>> read_file(const std::string& path,
                                                const SizeCheck& refuse_size, std::string& error,
                                                host::FileIdentity* identity)
{
    const std::optional<OpenFile> file = open_file(path, refuse_size, error, identity);
    if (!file) return std::nullopt;
    std::vector<std::byte> bytes(file->length);
    const std::span<std::byte> contents(bytes);
    // An empty file counts as read without a call to the host. read_exactly takes a list of
    // buffers, here a list of one.
    const bool was_read =
        contents.empty() || host::read_exactly(file->handle, std::span(&contents, 1));
    // Closed before either outcome is examined, so a failed read releases the handle too. A failed
    // close also discards the bytes.
    const bool closed = host::close_file(file->handle);
    if (!was_read || !closed) {
        error = path + ": can't read it";
        return std::nullopt;
    }
    return bytes;
}

std::optional<Font> load_font(const std::string& path, std::string& error,
                              host::FileIdentity* identity)
{
    const std::optional<std::vector<std::byte>> bytes = read_file(
        path,
        [](std::uint64_t length) {
            if (length == font_layout::compact_font_size || length == font_layout::filled_font_size)
                return std::string();
            return "not a font of either arrangement: " + std::to_string(length) +
                   " bytes (a font has " + std::to_string(font_layout::compact_font_size) + " or " +
                   std::to_string(font_layout::filled_font_size) + ")";
        },
        error, identity);
    if (!bytes) return std::nullopt;
    // The size check lets through just the two lengths parse_font accepts, so an empty result from
    // load_font comes from read_file, which has set `error`.
    return parse_font(*bytes);
}

// The numbers come out in ascending order; a compact font yields none.
std::vector<std::size_t> nonempty_leading_cells(const Font& font)
{
    std::vector<std::size_t> sets;
    for (std::size_t set = 0; set < set_count; ++set)
        if (font.leading_cells[set] != font_layout::empty_cell) sets.push_back(set);
    return sets;
}

std::vector<std::byte> arrangement_bytes(const Font& font, Arrangement arrangement)
{
    const std::byte* glyphs = bytes_of(font.glyphs);
    // The glyphs are already in compact order, so they go out in one piece and the leading cells
    // are left behind.
    if (arrangement == Arrangement::compact)
        return std::vector<std::byte>(glyphs, glyphs + font_layout::compact_font_size);
    std::vector<std::byte> bytes(font_layout::filled_font_size);
    // The reverse of the loop in parse_font: a filled font that was parsed and is written as
    // filled gets its leading cells back in their places.
    for (std::size_t set = 0; set < set_count; ++set) {
        const SetPlace place = set_place(set);
        std::memcpy(bytes.data() + place.filled, font.leading_cells[set].data(), cell_size);
        std::memcpy(bytes.data() + place.filled + cell_size, glyphs + place.compact,
                    place.compact_size);
    }
    return bytes;
}

}  // namespace font_file
