/*
 * Arranges a font's glyphs or composed text into rows of cells, and turns such a layout into a
 * grey image, a PNG or terminal text. Both renderers draw on a canvas with one dot per font pixel:
 * render_image then repeats each dot, while render_terminal packs two rows of dots into a line of
 * characters. The image never wraps and takes its size from image_dots; the terminal wraps, and
 * walk_bands both measures and places it. A caller must check image_size or terminal_size against
 * the bounds before rendering, because the renderers narrow the 64-bit sizes and allocate without
 * a check of their own.
 */
#include "jamofont/pictures/drawing.hpp"

#include <spng.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace drawing {
namespace {

using composition::glyph_height;
using composition::glyph_width;

// Shade stays apart from ink and paper until the end, as an image shows it as a grey value and the
// terminal as a character.
enum class Dot : std::uint8_t { paper, ink, shade };

// A picture in font pixels, before it becomes an image or text.
class Canvas {
public:
    Canvas(std::size_t width, std::size_t height)
        : width_(width), height_(height), dots_(width * height, Dot::paper)
    {
    }
    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    Dot at(std::size_t x, std::size_t y) const { return dots_[y * width_ + x]; }

    // Does no bounds check: the whole cell must lie within the canvas. Blank pixels of a glyph
    // leave the dots below them as they were.
    void draw(const DrawnCell& cell, std::size_t left, std::size_t top)
    {
        for (std::size_t y = 0; y < glyph_height; ++y)
            for (std::size_t x = 0; x < glyph_width; ++x) {
                Dot& dot = dots_[(top + y) * width_ + left + x];
                if (cell.shaded)
                    dot = Dot::shade;  // never inked: such a cell is not the font's to show
                else if (composition::pixel(cell.glyph, x, y))
                    dot = Dot::ink;
            }
    }

private:
    std::size_t width_, height_;
    std::vector<Dot> dots_;
};

std::uint64_t row_width(std::uint64_t cells, std::uint64_t gap)
{
    // The test for zero keeps `cells - 1` from wrapping round. With glyphs 16 wide and a gap of 2,
    // three cells take 3 * 16 + 2 * 2 = 52 dots.
    return cells == 0 ? 0 : cells * glyph_width + (cells - 1) * gap;
}

// How many of the `left` cells of a row go in one band of `columns`;
// at least one, so that a cell wider than the terminal still shows.
std::size_t band_cells(std::size_t left, std::size_t columns, std::size_t gap)
{
    // With 80 columns, glyphs 16 wide and a gap of 2, four cells take 70 and five would take 88,
    // so the band gets four.
    std::size_t count = 1;
    while (count < left && row_width(count + 1, gap) <= columns) ++count;
    return std::min(count, left);
}

// Every row cut into bands of at most `columns`: hands each band, its first
// cell, count and top, to `band`, and returns the picture's size in dots.
// Labels are handed to `label` with the top of their line.
template <typename Band, typename Label>
PictureSize walk_bands(const Layout& layout, std::size_t columns, Band band, Label label)
{
    std::uint64_t height = 0, width = 0;
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const auto& row = layout.rows[r];
        height += layout.gap_before_row[r];
        std::size_t done = 0;
        // Runs once even for an empty row, which thus keeps the height of a cell, as a blank line
        // of text must. For other rows band_cells gives at least one cell, so the loop ends.
        do {
            if (done > 0) height += layout.cell_gap;
            // `labels` may be shorter than `rows`: a text layout has none. Testing `done` keeps
            // the label off the later bands of a wrapped row.
            if (done == 0 && r < layout.labels.size() && !layout.labels[r].empty()) {
                // A character line covers two dots, so a label at height 17 moves to 18; the 2
                // added below reserve its line.
                height += height % 2;  // the label's line starts a character
                label(layout.labels[r], height);
                height += 2;
            }
            const std::size_t count =
                row.empty() ? 0 : band_cells(row.size() - done, columns, layout.cell_gap);
            band(row.data() + done, count, height);
            width = std::max<std::uint64_t>(width, row_width(count, layout.cell_gap));
            height += glyph_height;
            done += count;
        } while (done < row.size());
    }
    return {width, height + height % 2};  // whole characters
}

// For measuring alone: walk_bands still returns the size when nothing is drawn.
constexpr auto no_band = [](const DrawnCell*, std::size_t, std::uint64_t) {};
constexpr auto no_label = [](const std::string&, std::uint64_t) {};

// The terminal's picture, which terminal_size has found to fit, and the
// labels by the character line they take.
struct TerminalPicture {
    Canvas canvas;
    // In ascending order of line, as walk_bands goes from top to bottom; render_terminal relies on
    // that. The pointers refer to the layout's own strings, so the layout must outlive the
    // picture.
    std::vector<std::pair<std::size_t, const std::string*>> labels;
};

TerminalPicture terminal_canvas(const Layout& layout, std::size_t columns)
{
    // Two walks with the same arguments, the first for the size and the second to draw, so that
    // each band lands inside the canvas.
    const PictureSize size = walk_bands(layout, columns, no_band, no_label);
    TerminalPicture picture{
        Canvas(static_cast<std::size_t>(size.width), static_cast<std::size_t>(size.height)), {}};
    walk_bands(
        layout, columns,
        [&](const DrawnCell* first, std::size_t count, std::uint64_t top) {
            for (std::size_t i = 0; i < count; ++i)
                picture.canvas.draw(first[i], i * (glyph_width + layout.cell_gap),
                                    static_cast<std::size_t>(top));
        },
        [&](const std::string& label, std::uint64_t top) {
            picture.labels.emplace_back(static_cast<std::size_t>(top / 2), &label);
        });
    return picture;
}

// One character for two dots, the upper and the lower.
std::string_view half_block(Dot upper, Dot lower)
{
    // Ink wins over shade: ink above a shaded dot gives the upper half block, and shade shows only
    // where neither dot is ink.
    const bool top = upper == Dot::ink, bottom = lower == Dot::ink;
    if (top && bottom) return "█";
    if (top) return "▀";
    if (bottom) return "▄";
    if (upper == Dot::shade || lower == Dot::shade) return "░";
    return " ";
}

// The image in font pixels: every row in one band, however wide, with an
// empty line as high as a cell, and the margin around.
PictureSize image_dots(const Layout& layout)
{
    // Starting from one cell's width, and at least one cell's height below, gives a layout without
    // rows a real size: with 16 by 16 glyphs and a margin of 4, 24 by 24 dots.
    std::uint64_t width = glyph_width, height = 0;
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        width = std::max<std::uint64_t>(width, row_width(layout.rows[r].size(), layout.cell_gap));
        height += layout.gap_before_row[r] + glyph_height;
    }
    return {width + 2 * layout.margin,
            std::max<std::uint64_t>(height, glyph_height) + 2 * layout.margin};
}

constexpr std::string_view grey = "\x1b[90m", plain = "\x1b[0m";

}  // namespace

Layout sheet_layout(const font_file::Font& font)
{
    Layout layout{{}, {}, sheet_cell_gap, sheet_margin};
    const bool filled = font.arrangement == font_file::Arrangement::filled;
    auto add_group = [&](const auto& group, bool first_group) {
        for (std::size_t s = 0; s < group.size(); ++s) {
            std::vector<DrawnCell> row;
            // Shifts the jamo one place to the right in a filled sheet; read_sheet counts on this
            // when it turns a cell's position back into a jamo.
            if (filled) row.push_back({composition::Glyph{}, true});
            for (const auto& cell : group[s]) row.push_back({cell, false});
            layout.rows.push_back(std::move(row));
            // The very first row has no gap, a later set of the same group 6, and the first set of
            // the vowels or finals 12.
            layout.gap_before_row.push_back(s > 0         ? sheet_set_gap
                                            : first_group ? 0
                                                          : sheet_group_gap);
        }
    };
    // The order of the groups sets the row numbers: the labels below are matched to rows by index,
    // and read_sheet finds a cell's set from its row.
    add_group(font.glyphs.initial_consonants, true);
    add_group(font.glyphs.vowels, false);
    add_group(font.glyphs.final_consonants, false);
    for (const auto& [group, sets] : {std::pair{"initial ", font_layout::initial_sets},
                                      {"vowel ", font_layout::vowel_sets},
                                      {"final ", font_layout::final_sets}})
        for (std::size_t s = 0; s < sets; ++s) layout.labels.push_back(group + std::to_string(s));
    return layout;
}

Layout text_layout(const composition::ComposedText& text)
{
    // No labels, and no gaps between cells or lines, so strokes that reach a cell's edge join up
    // with the next.
    Layout layout{{}, {}, 0, text_margin};
    for (const composition::TextLine& line : text.lines) {
        std::vector<DrawnCell> row;
        for (const composition::TextCell& cell : line) row.push_back({cell.glyph, false});
        layout.rows.push_back(std::move(row));
        layout.gap_before_row.push_back(0);
    }
    return layout;
}

PictureSize image_size(const Layout& layout, std::size_t scale)
{
    const PictureSize dots = image_dots(layout);
    // Margins are scaled too, since image_dots already includes them.
    return {dots.width * scale, dots.height * scale};
}

PictureSize terminal_size(const Layout& layout, std::size_t columns)
{
    PictureSize dots = walk_bands(layout, columns, no_band, no_label);
    // Labels are neither wrapped nor cut to `columns`, so a long one can make the picture wider
    // than its bands. The canvas itself isn't widened for them.
    for (const std::string& label : layout.labels)
        dots.width = std::max<std::uint64_t>(dots.width, label.size());
    return {dots.width, dots.height / 2};
}

Image render_image(const Layout& layout, std::size_t scale)
{
    const PictureSize dots = image_dots(layout);
    Canvas canvas(static_cast<std::size_t>(dots.width), static_cast<std::size_t>(dots.height));
    // Repeats the sums of image_dots, and must agree with them or cells would be drawn outside the
    // canvas. sheet_picture's geometry_of places cells the same way to read a sheet back, so a
    // change of placement has to be made there as well.
    std::size_t top = layout.margin;
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        top += layout.gap_before_row[r];
        for (std::size_t i = 0; i < layout.rows[r].size(); ++i)
            canvas.draw(layout.rows[r][i], layout.margin + i * (glyph_width + layout.cell_gap),
                        top);
        top += glyph_height;
    }

    Image image{canvas.width() * scale, canvas.height() * scale, {}};
    image.pixels.reserve(image.width * image.height);
    // Each canvas row is widened once and then appended `scale` times: at scale 4, dot 3 fills
    // bytes 12 to 15 of four equal lines.
    std::vector<std::uint8_t> line(image.width);
    for (std::size_t y = 0; y < canvas.height(); ++y) {
        for (std::size_t x = 0; x < canvas.width(); ++x) {
            const Dot dot = canvas.at(x, y);
            const std::uint8_t value = dot == Dot::ink ? ink : dot == Dot::shade ? shade : paper;
            std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x * scale), scale, value);
        }
        for (std::size_t copy = 0; copy < scale; ++copy)
            image.pixels.insert(image.pixels.end(), line.begin(), line.end());
    }
    return image;
}

namespace {

struct FreeContext {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
// The finished PNG buffer belongs to the caller of spng_get_png_buffer and is malloc's, so freeing
// the context doesn't release it.
struct FreeBuffer {
    void operator()(void* buffer) const { std::free(buffer); }
};

// libspng's encoder with zlib.  A sheet's rows are runs of one grey, or
// the row above again: no filter or "up" is all they need, and trying the
// others too takes three times as long for a larger file (bench/png_writers).
std::vector<std::byte> png_of(std::size_t width, std::size_t height, std::uint8_t colour_type,
                              const std::vector<std::uint8_t>& pixels)
{
    std::vector<std::byte> bytes;
    // Has to come before the casts to 32 bits below. An empty result stands for a size out of
    // bounds, a side of zero or an encoder error; only lack of memory throws.
    if (!image_fits({width, height}) || width == 0 || height == 0) return bytes;
    const std::unique_ptr<spng_ctx, FreeContext> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) throw std::bad_alloc();
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.bit_depth = 8;
    header.color_type = colour_type;
    // `code` keeps the first failure, and the later steps are skipped once it is set.
    int code = spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (code == 0)
        code = spng_set_option(context.get(), SPNG_FILTER_CHOICE,
                               SPNG_FILTER_CHOICE_NONE | SPNG_FILTER_CHOICE_UP);
    if (code == 0) code = spng_set_ihdr(context.get(), &header);
    // SPNG_FMT_PNG means the pixels are already as the header describes them, so their number of
    // bytes must match its size and colour type. Finalizing writes the end of the PNG, without
    // which the buffer wouldn't be complete.
    if (code == 0)
        code = spng_encode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG,
                                 SPNG_ENCODE_FINALIZE);
    if (code == SPNG_EMEM) throw std::bad_alloc();
    if (code != 0) return bytes;
    std::size_t length = 0;
    const std::unique_ptr<void, FreeBuffer> buffer(
        spng_get_png_buffer(context.get(), &length, &code));
    if (code == SPNG_EMEM) throw std::bad_alloc();
    if (!buffer) return bytes;
    const auto* first = static_cast<const std::byte*>(buffer.get());
    bytes.assign(first, first + length);
    return bytes;
}

}  // namespace

std::vector<std::byte> png_bytes(const Image& image)
{
    return png_of(image.width, image.height, SPNG_COLOR_TYPE_GRAYSCALE, image.pixels);
}

// Takes three bytes a pixel, though the bound checked in png_of counts pixels.
std::vector<std::byte> png_bytes(const RgbImage& image)
{
    return png_of(image.width, image.height, SPNG_COLOR_TYPE_TRUECOLOR, image.pixels);
}

std::string render_terminal(const Layout& layout, std::size_t columns, bool colour)
{
    const TerminalPicture picture = terminal_canvas(layout, columns);
    const Canvas& canvas = picture.canvas;
    std::string text;
    auto label = picture.labels.begin();
    for (std::size_t y = 0; y < canvas.height(); y += 2) {
        // One iterator is enough, as the labels come in line order. The canvas is blank on a
        // label's line, so skipping its dots loses nothing.
        if (label != picture.labels.end() && label->first == y / 2) {
            text += *label->second;
            text += '\n';
            ++label;
            continue;
        }
        // Cuts paper off the right end, so a blank line becomes a bare newline. Reading row `y +
        // 1` stays in the canvas because its height is even.
        std::size_t end = canvas.width();
        while (end > 0 && canvas.at(end - 1, y) == Dot::paper &&
               canvas.at(end - 1, y + 1) == Dot::paper)
            --end;
        bool in_grey = false;
        for (std::size_t x = 0; x < end; ++x) {
            const Dot upper = canvas.at(x, y), lower = canvas.at(x, y + 1);
            const bool shaded = upper == Dot::shade || lower == Dot::shade;
            // Escape sequences are written only where the shading changes, so a run of 16 shaded
            // characters costs one pair. Without `colour`, `in_grey` stays false and none are
            // written.
            if (colour && shaded != in_grey) {
                text += shaded ? grey : plain;
                in_grey = shaded;
            }
            text += half_block(upper, lower);
        }
        // A line can end inside a shaded cell; the reset keeps the grey from running on into the
        // next line.
        if (in_grey) text += plain;
        text += '\n';
    }
    return text;
}

}  // namespace drawing
