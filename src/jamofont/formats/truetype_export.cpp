// The TrueType font, table by table (all numbers big-endian, as sfnt has them):
//
//   head  1,024 units an em; the date of Naming; long loca offsets
//   hhea  ascender 896, descender -128, no line gap: 16 px a line, and
//         at 16 ppem each pixel of a cell on a pixel of the screen
//   maxp  version 1.0: the points and contours of the largest cell and
//         of the largest syllable, 3 components, depth 1; no glyph has
//         instructions
//   OS/2  version 4: weight 400, fsType 0 (installable), monospaced
//         PANOSE, the Unicode ranges of the blocks its cmap maps (Basic
//         Latin, Hangul Compatibility Jamo and Hangul Syllables, and those of
//         the --latin glyphs), the code pages Korean Wansung and
//         Johab, typo metrics as hhea's and used (fsSelection bit 7)
//   hmtx  one advance for all, 1,024 (a cell, as `jamofont text` draws a
//         space too); each glyph's left side bearing, its xMin.  With
//         --latin, its glyphs follow the syllables with advances of their
//         own (a U+0020 among them takes the space's glyph), and the
//         advances run to the last that differs from those after it
//   OS/2, post  monospaced (PANOSE, isFixedPitch) while every advance is a
//         cell or half of one
//   cmap  format 4, for Unicode (0, 3) and Windows (3, 1): U+0020, the
//         compatibility jamo U+3131-U+3163 (composition::compatibility_jamo_cell),
//         U+AC00-U+D7A3; and the --latin glyphs', a segment for each run
//   prep  dropout control at every size (SCANCTRL 511, SCANTYPE 4): a
//         control program of its own, without which FreeType would take
//         the font for one without hints and move its pixels with its
//         auto-hinter
//   loca  offsets of 32 bits; a glyph of no ink has no bytes
//   glyf  .notdef a hollow box; the space empty; each cell's pixels as
//         rectangles (runs of a row, joined with the same run of the rows
//         below), clockwise, all points on the curve and on the 64-unit
//         grid; each syllable a composite of its cells that have ink, at
//         offset 0 (composition::syllable_cells), 4-byte aligned
//   name  Windows Unicode names in English: family (1), Regular (2), a
//         unique name (3), full name (4), version (5), PostScript name
//         (6), and an empty licence (13) for the font's owner to fill
//   post  format 3: no glyph names
#include "jamofont/formats/truetype_export.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>

#include <woff2/encode.h>

#include "common/visible_text.hpp"
#include "jamofont/files/quiet.hpp"
#include "jamofont/formats/unicode_ranges.hpp"

namespace truetype_export {
namespace {

using composition::Glyph;

constexpr int cell_pixels = 16;

// Big-endian numbers appended to bytes.
class Bytes {
public:
    void u8(unsigned value) { bytes_.push_back(std::byte(value & 0xFF)); }
    void u16(unsigned value)
    {
        u8(value >> 8);
        u8(value);
    }
    void i16(int value) { u16(unsigned(value) & 0xFFFF); }
    void u32(std::uint32_t value)
    {
        u16(value >> 16);
        u16(value & 0xFFFF);
    }
    void i64(std::int64_t value)
    {
        u32(std::uint32_t(std::uint64_t(value) >> 32));
        u32(std::uint32_t(std::uint64_t(value) & 0xFFFFFFFF));
    }
    void tag(std::string_view tag)
    {
        assert(tag.size() == 4);
        for (const char c : tag) u8(std::uint8_t(c));
    }
    void append(std::span<const std::byte> more)
    {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
    }
    void pad_to(std::size_t multiple)
    {
        while (bytes_.size() % multiple != 0) u8(0);
    }
    void put_u32_at(std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at + std::size_t(i)] = std::byte(value >> (24 - 8 * i) & 0xFF);
    }
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::byte>& bytes() const { return bytes_; }
    std::vector<std::byte> take() && { return std::move(bytes_); }

private:
    std::vector<std::byte> bytes_;
};

struct Box {
    int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// A rectangle of pixels, in font units.
struct Rectangle {
    int left, bottom, right, top;
};

// One glyph's outline and what the tables say of it.
struct Outline {
    std::vector<std::byte> data;  // its glyf entry, unpadded; empty for no ink
    Box box;
    std::size_t points = 0, contours = 0;
    std::size_t components = 0;  // of a composite
};

Box box_of(std::span<const Rectangle> rectangles)
{
    Box box{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
            std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
    for (const Rectangle& r : rectangles)
        box = {std::min(box.x_min, r.left), std::min(box.y_min, r.bottom),
               std::max(box.x_max, r.right), std::max(box.y_max, r.top)};
    return box;
}

// Each rectangle a contour, clockwise as the outside of a TrueType shape
// is, and `holes` counter-clockwise inside them.
Outline simple_glyph(std::span<const Rectangle> rectangles, std::span<const Rectangle> holes = {})
{
    Outline outline;
    if (rectangles.empty()) return outline;
    outline.box = box_of(rectangles);
    std::vector<std::array<int, 2>> points;
    for (const Rectangle& r : rectangles)
        points.insert(points.end(),
                      {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}});
    for (const Rectangle& r : holes)
        points.insert(points.end(),
                      {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}});
    outline.contours = rectangles.size() + holes.size();
    outline.points = points.size();

    Bytes out;
    out.i16(int(outline.contours));
    out.i16(outline.box.x_min);
    out.i16(outline.box.y_min);
    out.i16(outline.box.x_max);
    out.i16(outline.box.y_max);
    for (std::size_t c = 0; c < outline.contours; ++c) out.u16(unsigned(4 * c + 3));
    out.u16(0);  // no instructions

    // Flags, with repeats, then the x deltas, then the y deltas.
    constexpr unsigned on_curve = 0x01, x_short = 0x02, y_short = 0x04, repeat = 0x08,
                       x_same_or_positive = 0x10, y_same_or_positive = 0x20;
    std::vector<unsigned> flags;
    Bytes xs, ys;
    int x = 0, y = 0;
    for (const auto& [px, py] : points) {
        unsigned flag = on_curve;
        const auto delta = [&flag](Bytes& deltas, int d, unsigned short_bit, unsigned same_bit) {
            if (d == 0) {
                flag |= same_bit;
            } else if (d >= -255 && d <= 255) {
                flag |= short_bit | (d > 0 ? same_bit : 0);
                deltas.u8(unsigned(d > 0 ? d : -d));
            } else {
                deltas.i16(d);
            }
        };
        delta(xs, px - x, x_short, x_same_or_positive);
        delta(ys, py - y, y_short, y_same_or_positive);
        x = px;
        y = py;
        flags.push_back(flag);
    }
    for (std::size_t i = 0; i < flags.size();) {
        std::size_t run = 1;
        while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
        if (run == 1) {
            out.u8(flags[i]);
        } else {
            out.u8(flags[i] | repeat);
            out.u8(unsigned(run - 1));
        }
        i += run;
    }
    out.append(xs.bytes());
    out.append(ys.bytes());
    outline.data = std::move(out).take();
    return outline;
}

// The cell's pixels as rectangles: each run of a row, carried down while
// the rows below have the same run.
std::vector<Rectangle> rectangles_of(const Glyph& glyph)
{
    struct Open {
        int x0, x1, top_row;
    };
    std::vector<Rectangle> done;
    std::vector<Open> open;
    const auto close = [&](const Open& o, int end_row) {
        done.push_back({o.x0 * units_per_pixel, ascent - end_row * units_per_pixel,
                        o.x1 * units_per_pixel, ascent - o.top_row * units_per_pixel});
    };
    for (int row = 0; row <= cell_pixels; ++row) {
        std::vector<std::array<int, 2>> runs;
        for (int x = 0; row < cell_pixels && x < cell_pixels;) {
            if (!composition::pixel(glyph, std::size_t(x), std::size_t(row))) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < cell_pixels && composition::pixel(glyph, std::size_t(x), std::size_t(row)))
                ++x;
            runs.push_back({start, x});
        }
        std::vector<Open> still;
        for (const Open& o : open) {
            const auto same = std::find(runs.begin(), runs.end(), std::array<int, 2>{o.x0, o.x1});
            if (same == runs.end()) {
                close(o, row);
            } else {
                still.push_back(o);
                runs.erase(same);
            }
        }
        for (const auto& [x0, x1] : runs) still.push_back({x0, x1, row});
        open = std::move(still);
    }
    return done;
}

// The cell-sized box with a pixel's line, for a character the font lacks.
Outline notdef_glyph_outline()
{
    constexpr int p = units_per_pixel;
    const Rectangle outer{2 * p, -descent + p, 14 * p, ascent - p};
    const Rectangle inner{outer.left + p, outer.bottom + p, outer.right - p, outer.top - p};
    return simple_glyph(std::span(&outer, 1), std::span(&inner, 1));
}

Outline composite_glyph(const std::vector<Outline>& glyphs, const composition::SyllableCells& cells)
{
    Outline outline;
    std::vector<std::uint16_t> parts;
    for (std::size_t i = 0; i < cells.count; ++i) {
        const std::uint16_t part = glyph_of(cells.cells[i]);
        if (glyphs[part].data.empty()) continue;
        const Box& b = glyphs[part].box;
        outline.box =
            parts.empty()
                ? b
                : Box{std::min(outline.box.x_min, b.x_min), std::min(outline.box.y_min, b.y_min),
                      std::max(outline.box.x_max, b.x_max), std::max(outline.box.y_max, b.y_max)};
        outline.points += glyphs[part].points;
        outline.contours += glyphs[part].contours;
        parts.push_back(part);
    }
    if (parts.empty()) return outline;
    outline.components = parts.size();
    constexpr unsigned args_are_xy_values = 0x0002, more_components = 0x0020;
    Bytes out;
    out.i16(-1);
    out.i16(outline.box.x_min);
    out.i16(outline.box.y_min);
    out.i16(outline.box.x_max);
    out.i16(outline.box.y_max);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out.u16(args_are_xy_values | (i + 1 < parts.size() ? more_components : 0));
        out.u16(parts[i]);
        out.u8(0);  // dx and dy, bytes
        out.u8(0);
    }
    outline.data = std::move(out).take();
    return outline;
}

// The tables' checksum: the sum of their 32-bit words, zero-padded.
std::uint32_t checksum(std::span<const std::byte> bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = word << 8 |
                   (i + k < bytes.size() ? std::to_integer<std::uint32_t>(bytes[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// Text as UTF-16BE, what is not UTF-8 as U+FFFD.
std::vector<std::byte> utf16(std::string_view text)
{
    Bytes out;
    for (std::size_t at = 0; at < text.size();) {
        const visible_text::Decoded decoded = visible_text::decode(text, at);
        at += std::max<std::size_t>(decoded.length, 1);
        const char32_t c = decoded.invalid ? U'\uFFFD' : decoded.character;
        if (c >= 0x10000) {
            out.u16(0xD800 + ((c - 0x10000) >> 10));
            out.u16(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out.u16(c);
        }
    }
    return std::move(out).take();
}

// A PostScript name: printable ASCII but for the ten characters it
// reserves, and the space; at most 63.
std::string postscript_name(std::string_view family)
{
    std::string name;
    for (const char c : family)
        if (c > ' ' && c < 127 &&
            std::string_view("[](){}<>/%").find(c) == std::string_view::npos && name.size() < 63)
            name += c;
    return name.empty() ? "Hangul8x4x4" : name;
}

constexpr std::string_view version_name = "Version 1.000";

Bytes name_table(const Naming& naming)
{
    const std::string ps = postscript_name(naming.family);
    const std::array<std::pair<unsigned, std::string>, 7> names{{
        {1, naming.family},
        {2, "Regular"},
        {3, std::string(version_name.substr(8)) + ";" + ps},
        {4, naming.family},
        {5, std::string(version_name)},
        {6, ps},
        {13, ""},
    }};
    Bytes records, strings;
    for (const auto& [id, text] : names) {
        const std::vector<std::byte> encoded = utf16(text);
        // Room for 32,767 characters in a name: more than any family.
        const std::size_t length = std::min<std::size_t>(encoded.size(), 0xFFFE);
        records.u16(3);       // Windows
        records.u16(1);       // Unicode BMP
        records.u16(0x0409);  // English
        records.u16(id);
        records.u16(unsigned(length));
        records.u16(unsigned(strings.size()));
        strings.append(std::span(encoded).first(length));
    }
    Bytes table;
    table.u16(0);
    table.u16(names.size());
    table.u16(unsigned(6 + records.size()));
    table.append(records.bytes());
    table.append(strings.bytes());
    return table;
}

// The Latin glyphs (all but a space, which takes the space's glyph) follow
// the syllables, in code point order.
Bytes cmap_table(std::span<const latin_font::Glyph> latin)
{
    struct Segment {
        char32_t first, last;
        int delta;  // the glyph of `first`, less `first`, modulo 2^16; or the array
        bool array;
    };
    std::vector<Segment> segments{{
        {U' ', U' ', space_glyph - int(U' '), false},
        {composition::first_compatibility_jamo, composition::last_compatibility_jamo, 0, true},
        {composition::first_syllable, composition::last_syllable,
         first_syllable_glyph - int(composition::first_syllable), false},
        {0xFFFF, 0xFFFF, 1, false},  // the end, to .notdef
    }};
    int glyph = glyph_count;
    for (const latin_font::Glyph& g : latin) {
        if (g.code_point == U' ') continue;
        const int delta = glyph++ - int(g.code_point);
        Segment& last = segments.back();
        if (&last != &segments[3] && !last.array && last.last + 1 == g.code_point &&
            last.delta == delta)
            last.last = g.code_point;
        else
            segments.push_back({g.code_point, g.code_point, delta, false});
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment& a, const Segment& b) { return a.first < b.first; });
    const unsigned count = unsigned(segments.size());
    Bytes sub;
    sub.u16(4);
    const std::size_t length_at = sub.size();
    sub.u16(0);  // its length, below
    sub.u16(0);  // language
    sub.u16(2 * count);
    unsigned power = 1, log = 0;
    while (power * 2 <= count) power *= 2, ++log;
    sub.u16(2 * power);
    sub.u16(log);
    sub.u16(2 * count - 2 * power);
    for (const Segment& s : segments) sub.u16(unsigned(s.last));
    sub.u16(0);
    for (const Segment& s : segments) sub.u16(unsigned(s.first));
    for (const Segment& s : segments) sub.i16(s.delta);  // modulo 2^16
    // The array follows the offsets: from segment i's offset, past the rest.
    for (unsigned i = 0; i < count; ++i) sub.u16(segments[i].array ? 2 * (count - i) : 0);
    for (char32_t c = composition::first_compatibility_jamo;
         c <= composition::last_compatibility_jamo; ++c)
        sub.u16(glyph_of(*composition::compatibility_jamo_cell(c)));
    std::vector<std::byte> bytes = std::move(sub).take();
    bytes[length_at] = std::byte(bytes.size() >> 8);
    bytes[length_at + 1] = std::byte(bytes.size() & 0xFF);

    Bytes table;
    table.u16(0);
    table.u16(2);
    for (const unsigned platform : {0u, 3u}) {
        table.u16(platform);
        table.u16(platform == 0 ? 3 : 1);  // Unicode BMP, Windows Unicode BMP
        table.u32(4 + 2 * 8);
    }
    table.append(bytes);
    return table;
}

// LONGDATETIME counts from 1904.
constexpr std::int64_t seconds_1904_to_1970 = 2082844800;

struct Table {
    std::string_view tag;
    Bytes bytes;
};

}  // namespace

std::optional<std::int64_t> source_date(std::string_view text)
{
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    if (value > 0xFFFFFFFF) return std::nullopt;
    return value;
}

std::uint16_t glyph_of(const composition::Cell& cell)
{
    switch (cell.group) {
        case composition::Group::initial:
            return std::uint16_t(first_cell_glyph + cell.set * font_layout::initial_cells +
                                 cell.index);
        case composition::Group::vowel:
            return std::uint16_t(first_cell_glyph +
                                 font_layout::initial_sets * font_layout::initial_cells +
                                 cell.set * font_layout::vowel_cells + cell.index);
        case composition::Group::final_consonant:
            break;
    }
    return std::uint16_t(first_cell_glyph + font_layout::initial_sets * font_layout::initial_cells +
                         font_layout::vowel_sets * font_layout::vowel_cells +
                         cell.set * font_layout::final_cells + cell.index);
}

// The cmap's segments, 8 bytes each, and the jamo's array within 64 KiB.
static_assert(glyph_count + latin_font::most_glyphs <= 0xFFFF &&
              16 + 8 * (latin_font::most_glyphs + 4) + 2 * 51 < 0x10000);
static_assert(cell_count == font_layout::initial_sets * font_layout::initial_cells +
                                font_layout::vowel_sets * font_layout::vowel_cells +
                                font_layout::final_sets * font_layout::final_cells);

std::vector<std::byte> ttf_bytes(const font_file::Font& font, const Naming& naming,
                                 std::span<const latin_font::Glyph> latin)
{
    // The glyphs, in order, and their advances.
    std::vector<Outline> glyphs(glyph_count);
    std::vector<int> advances(glyph_count, units_per_em);
    glyphs[notdef_glyph] = notdef_glyph_outline();
    const auto add_group = [&](composition::Group group, std::size_t sets, std::size_t cells) {
        for (std::size_t set = 0; set < sets; ++set)
            for (std::size_t index = 0; index < cells; ++index) {
                const composition::Cell cell{group, set, index};
                glyphs[glyph_of(cell)] =
                    simple_glyph(rectangles_of(composition::cell_glyph(font, cell)));
            }
    };
    add_group(composition::Group::initial, font_layout::initial_sets, font_layout::initial_cells);
    add_group(composition::Group::vowel, font_layout::vowel_sets, font_layout::vowel_cells);
    add_group(composition::Group::final_consonant, font_layout::final_sets,
              font_layout::final_cells);
    std::size_t most_components = 0;
    for (std::size_t i = 0; i < composition::syllable_count; ++i) {
        const composition::SyllableCells cells = composition::syllable_cells(i);
        const Outline& outline = glyphs[first_syllable_glyph + i] = composite_glyph(glyphs, cells);
        most_components = std::max(most_components, outline.components);
    }
    for (const latin_font::Glyph& g : latin) {
        Outline outline = simple_glyph(rectangles_of(g.bits));
        const int advance = g.advance * units_per_pixel;
        if (g.code_point == U' ') {
            glyphs[space_glyph] = std::move(outline);
            advances[space_glyph] = advance;
        } else {
            glyphs.push_back(std::move(outline));
            advances.push_back(advance);
        }
    }

    Bytes glyf, loca;
    Box font_box{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                 std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
    std::size_t simple_points = 0, simple_contours = 0, composite_points = 0,
                composite_contours = 0;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        const Outline& o = glyphs[g];
        loca.u32(std::uint32_t(glyf.size()));
        if (o.data.empty()) continue;
        glyf.append(o.data);
        glyf.pad_to(4);
        font_box = {std::min(font_box.x_min, o.box.x_min), std::min(font_box.y_min, o.box.y_min),
                    std::max(font_box.x_max, o.box.x_max), std::max(font_box.y_max, o.box.y_max)};
        const bool composite = g >= first_syllable_glyph && g < glyph_count;
        std::size_t& points = composite ? composite_points : simple_points;
        std::size_t& contours = composite ? composite_contours : simple_contours;
        points = std::max(points, o.points);
        contours = std::max(contours, o.contours);
    }
    loca.u32(std::uint32_t(glyf.size()));

    // Long metrics up to the last advance that differs from those after it.
    std::size_t long_metrics = advances.size();
    while (long_metrics > 1 && advances[long_metrics - 1] == advances[long_metrics - 2])
        --long_metrics;
    const int advance = *std::max_element(advances.begin(), advances.end());
    Bytes hmtx;
    int min_rsb = advance;
    std::int64_t advance_sum = 0, advanced = 0;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        const int lsb = glyphs[g].data.empty() ? 0 : glyphs[g].box.x_min;
        if (!glyphs[g].data.empty()) min_rsb = std::min(min_rsb, advances[g] - glyphs[g].box.x_max);
        if (g < long_metrics) hmtx.u16(unsigned(advances[g]));
        hmtx.i16(lsb);
        if (advances[g] > 0) advance_sum += advances[g], ++advanced;
    }
    const int average_advance = int((advance_sum + advanced / 2) / advanced);
    // Monospaced as CJK fonts are: each glyph a cell or half of one.
    const bool monospaced = std::all_of(advances.begin(), advances.end(), [](int a) {
        return a == 0 || a == units_per_em || a == units_per_em / 2;
    });
    const unsigned first_char = latin.empty()
                                    ? unsigned(U' ')
                                    : std::min(unsigned(U' '), unsigned(latin.front().code_point));
    const unsigned last_char = latin.empty() ? unsigned(composition::last_syllable)
                                             : std::max(unsigned(composition::last_syllable),
                                                        unsigned(latin.back().code_point));

    const std::int64_t date = naming.date + seconds_1904_to_1970;
    Bytes head;
    head.u16(1);
    head.u16(0);
    head.u32(0x00010000);  // the font's revision, 1.0
    head.u32(0);           // checkSumAdjustment, below
    head.u32(0x5F0F3CF5);
    // Baseline at y = 0, left side bearing point at x = 0, integer ppem.
    head.u16(0x000B);
    head.u16(units_per_em);
    head.i64(date);
    head.i64(date);
    head.i16(font_box.x_min);
    head.i16(font_box.y_min);
    head.i16(font_box.x_max);
    head.i16(font_box.y_max);
    head.u16(0);   // macStyle
    head.u16(16);  // lowestRecPPEM: the pixels it is drawn for
    head.i16(2);
    head.i16(1);  // long loca
    head.i16(0);

    Bytes hhea;
    hhea.u32(0x00010000);
    hhea.i16(ascent);
    hhea.i16(-descent);
    hhea.i16(0);
    hhea.u16(advance);
    hhea.i16(font_box.x_min);  // the least left side bearing, every glyph's being its xMin
    hhea.i16(min_rsb);
    hhea.i16(font_box.x_max);
    hhea.i16(1);  // caret upright
    hhea.i16(0);
    hhea.i16(0);
    for (int i = 0; i < 5; ++i) hhea.i16(0);  // reserved, and metricDataFormat
    hhea.u16(unsigned(long_metrics));         // one advance for all but the Latin

    Bytes maxp;
    maxp.u32(0x00010000);
    maxp.u16(unsigned(glyphs.size()));
    maxp.u16(unsigned(simple_points));
    maxp.u16(unsigned(simple_contours));
    maxp.u16(unsigned(composite_points));
    maxp.u16(unsigned(composite_contours));
    maxp.u16(2);  // maxZones
    maxp.u16(0);  // maxTwilightPoints
    maxp.u16(0);  // maxStorage
    maxp.u16(0);  // maxFunctionDefs
    maxp.u16(0);  // maxInstructionDefs
    maxp.u16(1);  // maxStackElements: prep's one value at a time
    maxp.u16(0);  // maxSizeOfInstructions: no glyph has any
    maxp.u16(unsigned(most_components));
    maxp.u16(most_components > 0 ? 1 : 0);

    Bytes os2;
    os2.u16(4);
    os2.i16(average_advance);  // xAvgCharWidth
    os2.u16(400);
    os2.u16(5);
    os2.u16(0);                                                          // fsType: installable
    for (const int v : {512, 512, 0, 64, 512, 512, 0, 448}) os2.i16(v);  // sub- and superscripts
    os2.i16(units_per_pixel);                                            // strikeout, a pixel thick
    os2.i16(6 * units_per_pixel);
    os2.i16(0);
    // PANOSE: text, monospaced (or any proportion)
    for (const unsigned p : {2u, 0u, 0u, 0u, 0u, monospaced ? 9u : 0u, 0u, 0u, 0u, 0u}) os2.u8(p);
    // The Unicode blocks of the cmap: the space, the jamo, the syllables and
    // the Latin glyphs.
    std::vector<char32_t> mapped{U' ', composition::first_compatibility_jamo,
                                 composition::first_syllable};
    for (const latin_font::Glyph& g : latin) mapped.push_back(g.code_point);
    for (const std::uint32_t range : unicode_ranges::bits_of(mapped)) os2.u32(range);
    os2.tag("NONE");
    os2.u16(0x0040 | 0x0080);  // regular, use the typo metrics
    os2.u16(first_char);
    os2.u16(last_char);
    os2.i16(ascent);
    os2.i16(-descent);
    os2.i16(0);
    os2.u16(ascent);
    os2.u16(descent);
    os2.u32(1u << 19 | 1u << 21);  // Korean Wansung, Korean Johab
    os2.u32(0);
    os2.i16(0);  // sxHeight, sCapHeight: Hangul has neither
    os2.i16(0);
    os2.u16(0);
    os2.u16(U' ');
    os2.u16(0);  // usMaxContext: no layout tables

    Bytes post;
    post.u32(0x00030000);
    post.u32(0);
    post.i16(-units_per_pixel);
    post.i16(units_per_pixel);
    post.u32(monospaced ? 1 : 0);  // fixed pitch
    for (int i = 0; i < 4; ++i) post.u32(0);

    Bytes prep;
    for (const unsigned op : {0xB8, 0x01, 0xFF, 0x85, 0xB0, 0x04, 0x8D}) prep.u8(op);

    // In the order OpenType recommends for the file; the directory lists them by tag.
    std::array<Table, 11> tables{{{"head", std::move(head)},
                                  {"hhea", std::move(hhea)},
                                  {"maxp", std::move(maxp)},
                                  {"OS/2", std::move(os2)},
                                  {"hmtx", std::move(hmtx)},
                                  {"cmap", cmap_table(latin)},
                                  {"prep", std::move(prep)},
                                  {"loca", std::move(loca)},
                                  {"glyf", std::move(glyf)},
                                  {"name", name_table(naming)},
                                  {"post", std::move(post)}}};
    std::array<std::size_t, tables.size()> by_tag{};
    for (std::size_t i = 0; i < by_tag.size(); ++i) by_tag[i] = i;
    std::sort(by_tag.begin(), by_tag.end(),
              [&](std::size_t a, std::size_t b) { return tables[a].tag < tables[b].tag; });

    Bytes file;
    const unsigned count = tables.size();
    unsigned power = 1, log = 0;
    while (power * 2 <= count) power *= 2, ++log;
    file.u32(0x00010000);
    file.u16(count);
    file.u16(16 * power);
    file.u16(log);
    file.u16(16 * count - 16 * power);
    std::array<std::size_t, tables.size()> offsets{};
    std::size_t at = 12 + 16 * count;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        offsets[i] = at;
        at += (tables[i].bytes.size() + 3) / 4 * 4;
    }
    for (const std::size_t i : by_tag) {
        file.tag(tables[i].tag);
        file.u32(checksum(tables[i].bytes.bytes()));
        file.u32(std::uint32_t(offsets[i]));
        file.u32(std::uint32_t(tables[i].bytes.size()));
    }
    std::size_t head_at = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].tag == "head") head_at = file.size();
        file.append(tables[i].bytes.bytes());
        file.pad_to(4);
    }
    file.put_u32_at(head_at + 8, 0xB1B0AFBA - checksum(file.bytes()));
    return std::move(file).take();
}

std::optional<std::vector<std::byte>> woff2_bytes(std::span<const std::byte> ttf)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(ttf.data());
    std::size_t length = woff2::MaxWOFF2CompressedSize(data, ttf.size());
    std::vector<std::byte> woff2(length);
    // Brotli's quality 9, not its 11: the sample's WOFF2 is 12.7 KiB, not
    // 11.2, made in 16 ms, not 270 (bench/export_run).
    woff2::WOFF2Params params;
    params.brotli_quality = 9;
    if (!quiet::without_standard_error([&] {
            return woff2::ConvertTTFToWOFF2(
                data, ttf.size(), reinterpret_cast<std::uint8_t*>(woff2.data()), &length, params);
        }))
        return std::nullopt;
    woff2.resize(length);
    return woff2;
}

}  // namespace truetype_export
