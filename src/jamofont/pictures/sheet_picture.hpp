// A glyph sheet that `jamofont sheet` drew, read back as a font, so that a
// font can be edited in an image editor.
//
// The sheet's size tells its arrangement and scale: each arrangement has
// its own width, and `sheet` draws at a whole scale of 1 to 32.  Each font
// pixel is read from its square of scale x scale image pixels: ink when
// their mean luminance (Rec. 601, over white where they are transparent) is
// below 128, so that recoloured ink, anti-aliased edges and an image
// converted to RGB or RGBA read as they were meant.  What lies between the
// cells must hold no ink, and a filled sheet's set-leading cells must be
// grey without ink (they are never drawn, so they come back empty).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jamofont/files/font_file.hpp"

namespace sheet_picture {

inline constexpr std::size_t largest_scale = 32;

// Whether `start` begins with the PNG signature.
bool looks_like_png(std::span<const std::byte> start);

// The font the sheet `png` draws.  On failure, `error` is one line "NAME: why"
// (`name` being the file's): not a PNG it can decode, a size no sheet has,
// data that inflates past the image, ink between the cells, or leading
// cells that are not a filled sheet's.
// An image is decoded only when its size is a sheet's, and then a row at a
// time through libspng, so that memory stays small whatever the image's data
// inflates to; data that inflates past the image is refused.
std::optional<font_file::Font> read_sheet(std::span<const std::byte> png, std::string_view name,
                                          std::string& error);

// Fills `bytes` from `offset` of a PNG, where they lie within its size;
// false when they can't be read.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::byte> bytes)>;

// The same, for a PNG of `size` bytes read a piece at a time through
// `read_at` (from a file, say), so that memory stays small whatever its
// size; "NAME: can't read it" when a read fails.
std::optional<font_file::Font> read_sheet(std::uint64_t size, const ReadAt& read_at,
                                          std::string_view name, std::string& error);

}  // namespace sheet_picture
