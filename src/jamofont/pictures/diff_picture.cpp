/*
 * Draws a PNG that sets a source font's syllables beside the same syllables composed from an 8x4x4
 * font, with differing pixels in colour. diff_png leads the way: shown_syllables picks and orders
 * the syllables, diff_layout turns that list into positions and an image size, and a Picture of
 * that size is painted. Entry n of the layout's labels and panels belongs to entry n of the list.
 * Misread syllables must stand first in the list, because layout and drawing both split it there.
 * Picture does not clip, so whatever is drawn must fit the size that diff_layout worked out.
 */
#include "jamofont/pictures/diff_picture.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "jamofont/model/composition.hpp"
#include "jamofont/pictures/drawing.hpp"
#include "jamofont/fit/legibility.hpp"
#include "jamofont/fit/structure.hpp"

namespace diff_picture {
namespace {

using composition::Glyph;
using composition::glyph_height;
using composition::glyph_width;

// In image pixels.  A panel is a glyph at scale 4; words, labels and
// headings are syllables at scale 2, digits at scale 4.
constexpr std::size_t panel_scale = 4, text_scale = 2, digit_scale = 4;
// A panel is 16 x 4 = 64 pixels a side, a line of words 16 x 2 = 32 high.
constexpr std::size_t panel = glyph_width * panel_scale, text_height = glyph_height * text_scale;
constexpr std::size_t margin = 32, panel_gap = 8, tile_gap = 24, label_gap = 6;
constexpr std::size_t line_gap = 12, section_gap = 32, heading_gap = 16;
constexpr std::size_t digit_width = 3, digit_height = 5;
// Six tiles of three panels take 6 x 208 + 5 x 24 = 1368 pixels, eight of two panels 8 x 136 + 7 x
// 24 = 1256, so full rows of both sections are of similar width.
constexpr std::size_t misread_per_row = 6, per_row = 8;

using Colour = std::array<std::uint8_t, 3>;
// The two compared panels lie on cell_ground; taken_ground sets the third panel apart, as it is
// not part of the comparison.
constexpr Colour paper{255, 255, 255}, cell_ground{236, 236, 236}, ink{0, 0, 0},
    source_only{220, 0, 0}, font_only{0, 64, 255}, label_ink{96, 96, 96},
    misread_label_ink{160, 0, 0}, taken_ground{255, 226, 226};

// The legend and headings, in Korean, drawn with the source's own glyphs
// (or, for a syllable it lacks, the made font's).  Digits count pixels.
constexpr std::u32string_view first_cell = U"첫째 칸 원본", second_cell = U"둘째 칸 새 글꼴",
                              both = U"둘 다", only_source = U"원본에만",
                              only_font = U"새 글꼴에만",
                              misread_heading = U"다른 글자로 읽힐 수 있는 글자",
                              misread_note = U"셋째 칸은 그렇게 읽힐 글자의 원본",
                              worst_heading = U"가장 많이 다른 글자",
                              worst_note = U"숫자는 다른 점의 수";

// 0-9 and '>', three pixels wide: five rows of three bits, the leftmost high.
constexpr std::size_t arrow = 10;
constexpr std::array<std::array<std::uint8_t, digit_height>, 11> digits{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
    {4, 2, 1, 2, 4},
}};

// That is 34 pixels for a syllable, 16 for a space, 16 for a digit with its blank column, and 40
// for a swatch.
constexpr std::size_t syllable_advance = text_height + 2, space_advance = text_height / 2,
                      digit_advance = (digit_width + 1) * digit_scale,
                      swatch_advance = text_height + 8;

// How far a character of the words moves the pen: a syllable, a space, a
// digit or '>'.
std::size_t advance(char32_t c)
{
    if (c == U' ') return space_advance;
    if ((c >= U'0' && c <= U'9') || c == U'>') return digit_advance;
    return syllable_advance;
}

// Adds up the same advances that Picture::words moves by, so the layout reserves what the drawing
// uses. The gap after the last character is included: "둘 다" is 34 + 16 + 34 = 84.
std::size_t width_of(std::u32string_view words)
{
    std::size_t width = 0;
    for (const char32_t c : words) width += advance(c);
    return width;
}

std::u32string digits_of(std::size_t value)
{
    std::u32string text;
    for (const char c : std::to_string(value)) text += char32_t(c);
    return text;
}

// An RGB canvas with the drawing steps of the comparison. It keeps references to both fonts, which
// must outlive it.
class Picture {
public:
    Picture(std::size_t width, std::size_t height, const syllable_font::SyllableFont& source,
            const font_file::Font& made)
        : image_{width, height, {}}, source_(source), made_(made)
    {
        // The whole image is laid down as paper first, three bytes a pixel, because fill
        // overwrites bytes in place and needs them to exist.
        image_.pixels.reserve(width * height * 3);
        for (std::size_t i = 0; i < width * height; ++i)
            image_.pixels.insert(image_.pixels.end(), paper.begin(), paper.end());
    }
    void fill(std::size_t left, std::size_t top, std::size_t width, std::size_t height,
              const Colour& colour)
    {
        // The rectangle must lie inside the image. In one 100 pixels wide, x = 5, y = 2 starts at
        // byte (2 x 100 + 5) x 3 = 615.
        for (std::size_t y = top; y < top + height; ++y)
            for (std::size_t x = left; x < left + width; ++x)
                std::copy(colour.begin(), colour.end(),
                          image_.pixels.begin() +
                              static_cast<std::ptrdiff_t>((y * image_.width + x) * 3));
    }
    // `own` is the glyph drawn, `other` the one it is compared with.
    void panel(std::size_t left, std::size_t top, const Glyph& own, const Glyph& other,
               const Colour& own_only)
    {
        // Ink that only `other` has shows here as plain ground; it gets its colour in the partner
        // panel, where the two glyphs change places.
        for (std::size_t y = 0; y < glyph_height; ++y)
            for (std::size_t x = 0; x < glyph_width; ++x)
                fill(left + x * panel_scale, top + y * panel_scale, panel_scale, panel_scale,
                     !composition::pixel(own, x, y)    ? cell_ground
                     : composition::pixel(other, x, y) ? ink
                                                       : own_only);
    }
    // A glyph alone, in `colour` on `ground`.
    void glyph(std::size_t left, std::size_t top, const Glyph& glyph, std::size_t scale,
               const Colour& colour, const Colour& ground)
    {
        // Paints the ground as well, so the full square of 16 x `scale` pixels is covered.
        for (std::size_t y = 0; y < glyph_height; ++y)
            for (std::size_t x = 0; x < glyph_width; ++x)
                fill(left + x * scale, top + y * scale, scale, scale,
                     composition::pixel(glyph, x, y) ? colour : ground);
    }
    // The source's glyph of a syllable, or where it has none the made font's.
    Glyph syllable(std::size_t index) const
    {
        // Returned by value, since the made font's glyph is composed on the spot and lives nowhere
        // else.
        return source_.present[index] ? source_.glyphs[index]
                                      : composition::syllable_glyph(made_, index);
    }
    // Words on a line `text_height` high; returns where the pen ends.
    std::size_t words(std::size_t left, std::size_t top, std::u32string_view text,
                      const Colour& colour)
    {
        for (const char32_t c : text) {
            if (c >= composition::first_syllable && c <= composition::last_syllable) {
                glyph(left, top, syllable(c - composition::first_syllable), text_scale, colour,
                      paper);
            } else if (c != U' ') {
                // Only digits and '>' may get this far, because the subtraction indexes the table
                // unchecked.
                const auto& rows = digits[c == U'>' ? arrow : std::size_t(c - U'0')];
                // Centres the digit on the line: it is 5 x 4 = 20 high, so it starts (32 - 20) / 2
                // = 6 pixels down.
                const std::size_t digit_top = top + (text_height - digit_height * digit_scale) / 2;
                // Column x is bit 2 - x of the row. Only set bits are painted, so what lies under
                // a digit shows through, unlike under a syllable, which brings its own paper.
                for (std::size_t y = 0; y < digit_height; ++y)
                    for (std::size_t x = 0; x < digit_width; ++x)
                        if (rows[y] >> (digit_width - 1 - x) & 1)
                            fill(left + x * digit_scale, digit_top + y * digit_scale, digit_scale,
                                 digit_scale, colour);
            }
            // A space draws nothing and only moves the pen.
            left += advance(c);
        }
        return left;
    }
    // A square of panel ground with a bar of `colour`, as ink shows in a panel.
    std::size_t swatch(std::size_t left, std::size_t top, const Colour& colour)
    {
        // The bar is 16 pixels square, 8 in from each edge of the 32-pixel ground.
        fill(left, top, text_height, text_height, cell_ground);
        fill(left + text_height / 4, top + text_height / 4, text_height / 2, text_height / 2,
             colour);
        return left + swatch_advance;
    }
    const drawing::RgbImage& image() const { return image_; }

private:
    drawing::RgbImage image_;
    const syllable_font::SyllableFont& source_;
    const font_file::Font& made_;
};

std::size_t differing_pixels(const Glyph& a, const Glyph& b)
{
    std::size_t count = 0;
    // The XOR leaves a bit wherever just one glyph has ink: 0xF0 and 0x3C give 0xCC, four pixels.
    for (std::size_t i = 0; i < a.size(); ++i)
        count += static_cast<std::size_t>(std::popcount(std::to_integer<unsigned>(a[i] ^ b[i])));
    return count;
}

}  // namespace

std::vector<Difference> worst_syllables(const syllable_font::SyllableFont& source,
                                        const font_file::Font& made, std::size_t limit)
{
    std::vector<Difference> differences;
    for (std::size_t i = 0; i < composition::syllable_count; ++i) {
        // A syllable the source lacks has nothing to be compared with.
        if (!source.present[i]) continue;
        const std::size_t pixels =
            differing_pixels(source.glyphs[i], composition::syllable_glyph(made, i));
        if (pixels > 0) differences.push_back({i, pixels});
    }
    // Stable: syllables that differ as much stay in code point order.
    std::stable_sort(differences.begin(), differences.end(),
                     [](const Difference& a, const Difference& b) { return a.pixels > b.pixels; });
    // Cut only after sorting, so that the largest differences are the ones kept.
    if (differences.size() > limit) differences.resize(limit);
    return differences;
}

// Fills the list from three sources in turn: misreadings, then structure defects, then plain pixel
// differences, to most_shown entries at the most. Only the first gives its entries a `taken_for`,
// and it must stay first, since diff_layout and diff_png expect those entries at the front.
std::vector<Shown> shown_syllables(const syllable_font::SyllableFont& source,
                                   const font_file::Font& made)
{
    std::vector<Shown> shown;
    // By syllable index, so the later passes don't repeat a syllable that is already listed.
    std::vector<bool> taken(composition::syllable_count);
    for (const legibility::Misreading& misread : legibility::misreadings(source, made)) {
        if (shown.size() == most_shown) return shown;
        const std::size_t pixels = differing_pixels(
            source.glyphs[misread.syllable], composition::syllable_glyph(made, misread.syllable));
        shown.push_back({misread.syllable, pixels, misread.taken_for});
        taken[misread.syllable] = true;
    }
    // Then a syllable for each cell whose strokes differ from the source's.
    for (const font_fit::StructureDefect& defect :
         font_fit::structure_defects(source, made.glyphs)) {
        if (shown.size() == most_shown) return shown;
        // One tile shows the syllable whole, so a further defect in it adds nothing.
        if (taken[defect.syllable]) continue;
        shown.push_back({defect.syllable,
                         differing_pixels(source.glyphs[defect.syllable],
                                          composition::syllable_glyph(made, defect.syllable)),
                         {}});
        taken[defect.syllable] = true;
    }
    // The limit is the number of all syllables, so nothing is cut there and the loop stops by
    // itself once the list is full. Nothing is marked as taken any more: worst_syllables names a
    // syllable at most once, and this is the last pass.
    for (const Difference& difference :
         worst_syllables(source, made, composition::syllable_count)) {
        if (shown.size() == most_shown) break;
        if (!taken[difference.syllable])
            shown.push_back({difference.syllable, difference.pixels, {}});
    }
    return shown;
}

// Places everything without drawing. `width` grows to the widest content, margins left out, while
// `top` is the y reached so far, upper margin included.
Layout diff_layout(const std::vector<Shown>& shown)
{
    Layout layout{};
    // The wider of the legend's two lines. The terms mirror what diff_png draws, such as two gaps
    // of two spaces between the three swatch entries, so a change to the legend has to be made in
    // both places.
    std::size_t width = std::max(width_of(first_cell) + space_advance * 4 + width_of(second_cell),
                                 3 * swatch_advance + width_of(both) + width_of(only_source) +
                                     width_of(only_font) + 4 * space_advance);
    std::size_t top = margin + 2 * text_height + line_gap;
    // Only the number is taken, not the positions, which is why these entries must already be at
    // the front.
    const std::size_t misread = static_cast<std::size_t>(
        std::count_if(shown.begin(), shown.end(), [](const Shown& s) { return s.taken_for; }));
    const auto section = [&](std::size_t count, std::size_t panels, std::size_t in_row,
                             std::u32string_view heading, std::u32string_view note) {
        // An empty section gets no heading and no space. It would also have no rows, and rows - 1
        // below would wrap around.
        if (count == 0) return;
        top += section_gap;
        layout.headings.push_back({margin, top});
        width = std::max(width, width_of(heading) + 2 * space_advance + width_of(note));
        top += text_height + heading_gap;
        // Three panels make 3 x 64 + 2 x 8 = 208 pixels, two make 136. The height is 32 + 6 + 64 =
        // 102, a label line above the panels.
        const std::size_t tile_width = panels * panel + (panels - 1) * panel_gap;
        const std::size_t tile_height = text_height + label_gap + panel;
        for (std::size_t n = 0; n < count; ++n) {
            // With six in a row, tile 7 is in column 1 of row 1: left is 32 + 232 = 264, and its
            // top is 126 below the first row's.
            const std::size_t left = margin + (n % in_row) * (tile_width + tile_gap);
            const std::size_t tile_top = top + (n / in_row) * (tile_height + tile_gap);
            const std::size_t panel_top = tile_top + text_height + label_gap;
            layout.labels.push_back({left, tile_top});
            layout.source_panels.push_back({left, panel_top});
            layout.made_panels.push_back({left + panel + panel_gap, panel_top});
            // A tile of two panels gets an empty entry, which keeps this vector in step with the
            // others.
            layout.taken_panels.push_back(
                panels == 3 ? std::optional<Place>{{left + 2 * (panel + panel_gap), panel_top}}
                            : std::nullopt);
            // `left` already contains the margin and `width` must not, as both side margins are
            // added at the end.
            width = std::max(width, left + tile_width - margin);
        }
        // Rounded up: seven tiles at six in a row need (7 + 5) / 6 = 2 rows, 2 x 102 + 24 = 228
        // pixels in all.
        const std::size_t rows = (count + in_row - 1) / in_row;
        top += rows * tile_height + (rows - 1) * tile_gap;
    };
    // The sections append to the same vectors, so they must be called in the order of the list.
    section(misread, 3, misread_per_row, misread_heading, misread_note);
    section(shown.size() - misread, 2, per_row, worst_heading, worst_note);
    layout.width = width + 2 * margin;
    // `top` began with the upper margin, so only the lower one is missing.
    layout.height = top + margin;
    return layout;
}

std::vector<std::byte> diff_png(const syllable_font::SyllableFont& source,
                                const font_file::Font& made)
{
    const std::vector<Shown> shown = shown_syllables(source, made);
    // With nothing to show the result is empty, not a blank picture. From here on the list has a
    // first entry, which shown.front() below needs.
    if (shown.empty()) return {};
    const Layout layout = diff_layout(shown);
    Picture picture(layout.width, layout.height, source, made);

    // The legend: which panel is which, and what each colour means.
    std::size_t pen = picture.words(margin, margin, first_cell, ink);
    picture.words(pen + 4 * space_advance, margin, second_cell, ink);
    const std::size_t key_top = margin + text_height + line_gap;
    pen = picture.swatch(margin, key_top, ink);
    pen = picture.words(pen, key_top, both, ink) + 2 * space_advance;
    pen = picture.swatch(pen, key_top, source_only);
    pen = picture.words(pen, key_top, only_source, ink) + 2 * space_advance;
    pen = picture.swatch(pen, key_top, font_only);
    picture.words(pen, key_top, only_font, ink);

    // The first entry is enough to tell, since misread syllables come before the others.
    const bool any_misread = shown.front().taken_for.has_value();
    std::size_t heading = 0;
    for (std::size_t n = 0; n < shown.size(); ++n) {
        // A heading is due at the first tile and where misread syllables give way to the rest.
        // Testing n == 0 first keeps n - 1 from wrapping. This meets the sections in the order
        // diff_layout placed them, so the headings are simply taken one after another.
        if (n == 0 || (any_misread && !shown[n].taken_for && shown[n - 1].taken_for)) {
            const Place at = layout.headings[heading++];
            const bool misread = shown[n].taken_for.has_value();
            pen = picture.words(at.left, at.top, misread ? misread_heading : worst_heading,
                                misread ? misread_label_ink : ink);
            picture.words(pen + 2 * space_advance, at.top, misread ? misread_note : worst_note,
                          label_ink);
        }
        const std::size_t syllable = shown[n].syllable;
        const char32_t code = composition::first_syllable + char32_t(syllable);
        const Glyph& wanted = source.glyphs[syllable];
        const Glyph composed = composition::syllable_glyph(made, syllable);
        // Each labelled with itself as the source draws it, and with what
        // it may be taken for, or with the number of pixels that differ.
        const Place label = layout.labels[n];
        pen = picture.words(label.left, label.top, std::u32string(1, code), ink);
        if (shown[n].taken_for) {
            const std::size_t taken = *shown[n].taken_for;
            pen = picture.words(pen + space_advance, label.top, U">", misread_label_ink);
            picture.words(pen + space_advance, label.top,
                          std::u32string(1, composition::first_syllable + char32_t(taken)),
                          misread_label_ink);
            // Holds a place whenever `taken_for` is set, because diff_layout gave three panels to
            // just as many leading entries.
            const Place third = *layout.taken_panels[n];
            picture.glyph(third.left, third.top, picture.syllable(taken), panel_scale, ink,
                          taken_ground);
        } else {
            picture.words(pen + space_advance, label.top, digits_of(shown[n].pixels), label_ink);
        }
        // Both panels get the same two glyphs in opposite order, so ink the font lost is red in
        // the source's panel, and ink it gained is blue in its own.
        picture.panel(layout.source_panels[n].left, layout.source_panels[n].top, wanted, composed,
                      source_only);
        picture.panel(layout.made_panels[n].left, layout.made_panels[n].top, composed, wanted,
                      font_only);
    }
    return drawing::png_bytes(picture.image());
}

}  // namespace diff_picture
