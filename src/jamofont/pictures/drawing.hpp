// Pictures of a font: its glyph sheet and composed text, in the terminal
// with half blocks, or as a PNG image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jamofont/model/composition.hpp"
#include "jamofont/files/font_file.hpp"

namespace drawing {

// Rows of cells.  A sheet has one row per set, a gap between its cells and
// a wider gap between groups; text has one row per line and no gaps.
struct DrawnCell {
    composition::Glyph glyph;
    bool shaded;  // a filled font's set-leading cell, drawn as a grey square
};
struct Layout {
    std::vector<std::vector<DrawnCell>> rows;
    std::vector<std::size_t> gap_before_row;  // blank pixel rows above each row
    std::size_t cell_gap;  // blank pixels between cells, and between the bands of a wrapped row
    std::size_t margin;    // blank pixels around an image (not in the terminal)
    // A line of text above each row in the terminal, where not empty (a
    // sheet names its sets); none in an image, which is read back as it is.
    std::vector<std::string> labels = {};
};

// The sheet's spacing, in font pixels.  Sets lie further apart than the
// bands of one wrapped set, and groups further still.
inline constexpr std::size_t sheet_cell_gap = 2, sheet_set_gap = 6, sheet_group_gap = 12;
inline constexpr std::size_t sheet_margin = 8;
// Text's: cells touch, as the font's designer meant them to.
inline constexpr std::size_t text_margin = 4;

// A sheet's rows are labelled with their sets' names as the text form has
// them: "initial 0" to "initial 7", "vowel 0" to "vowel 3", "final 0" to "final 3".
Layout sheet_layout(const font_file::Font& font);
Layout text_layout(const composition::ComposedText& text);

// An 8-bit grey image: 0 ink, 255 paper, `shade` for shaded paper.
inline constexpr std::uint8_t ink = 0, paper = 255, shade = 192;
struct Image {
    std::size_t width, height;
    std::vector<std::uint8_t> pixels;  // row by row
};
Image render_image(const Layout& layout, std::size_t scale);
std::vector<std::byte> png_bytes(const Image& image);

// How large a picture would be, known before it is drawn: an image in
// pixels, the terminal's picture in characters and lines.  Computed without
// overflow for any layout and scale.
struct PictureSize {
    std::uint64_t width, height;
};
PictureSize image_size(const Layout& layout, std::size_t scale);
PictureSize terminal_size(const Layout& layout, std::size_t columns);

// The largest pictures drawn.  An image takes a byte a pixel (three for
// colour), and its PNG is made whole in memory: 256 megapixels keep both
// well within bounds, and each side within the PNG's 31 bits (the filled
// sheet at scale 32 has 198 megapixels).  The terminal's picture takes a few bytes a
// character: 16 Mi characters are far more than any terminal shows.
inline constexpr std::uint64_t max_image_pixels = std::uint64_t{1} << 28;
inline constexpr std::uint64_t max_terminal_characters = std::uint64_t{1} << 24;

// A picture within those bounds: render_image and render_terminal take no other.
inline bool image_fits(PictureSize size)
{
    return size.width <= max_image_pixels && size.height <= max_image_pixels &&
           size.width * size.height <= max_image_pixels;
}
inline bool terminal_fits(PictureSize size)
{
    return size.width <= max_terminal_characters && size.height <= max_terminal_characters &&
           size.width * size.height <= max_terminal_characters;
}

// A colour image: red, green and blue bytes for each pixel, row by row.
struct RgbImage {
    std::size_t width, height;
    std::vector<std::uint8_t> pixels;
};
std::vector<std::byte> png_bytes(const RgbImage& image);

// Half blocks ("▀", "▄", "█" and space), one character 1 pixel wide and 2
// high; a shaded cell is "░" throughout, grey where there is colour.  Rows
// wider than `columns` wrap to further bands between cells, never through
// one.  A row's label is a line of its own just above its first band.
// Lines end in "\n" and carry no trailing spaces.
std::string render_terminal(const Layout& layout, std::size_t columns, bool colour);

}  // namespace drawing
