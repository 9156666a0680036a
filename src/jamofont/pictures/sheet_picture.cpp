#include "jamofont/pictures/sheet_picture.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <spng.h>
#include <zlib.h>

#include "jamofont/model/composition.hpp"
#include "jamofont/pictures/drawing.hpp"

namespace sheet_picture {
namespace {

using composition::glyph_height;
using composition::glyph_width;
using font_file::Arrangement;

constexpr std::array<unsigned char, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Where `sheet` draws a cell, in font pixels.
struct CellSpot {
    std::size_t left, top;
    std::size_t set;   // 0-15, initial sets first
    std::size_t cell;  // the jamo, or `leading`
};
constexpr std::size_t leading = static_cast<std::size_t>(-1);

// A sheet at scale 1: its size, its cells and which of its pixels they cover.
struct Geometry {
    std::size_t width, height;
    std::vector<CellSpot> cells;
    std::vector<bool> in_cell;  // row by row
};

// Placed as drawing::render_image places a sheet_layout's rows.
Geometry geometry_of(Arrangement arrangement)
{
    font_file::Font empty{};
    empty.arrangement = arrangement;
    const drawing::Layout layout = drawing::sheet_layout(empty);
    const std::size_t step = glyph_width + layout.cell_gap;
    std::size_t width = glyph_width, height = 0;
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const std::size_t cells = layout.rows[r].size();
        if (cells > 0) width = std::max(width, cells * step - layout.cell_gap);
        height += layout.gap_before_row[r] + glyph_height;
    }
    Geometry geometry{
        width + 2 * layout.margin, std::max(height, glyph_height) + 2 * layout.margin, {}, {}};
    geometry.in_cell.assign(geometry.width * geometry.height, false);
    std::size_t top = layout.margin;
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        top += layout.gap_before_row[r];
        const std::size_t first_jamo = arrangement == Arrangement::filled ? 1 : 0;
        for (std::size_t i = 0; i < layout.rows[r].size(); ++i) {
            const std::size_t left = layout.margin + i * step;
            geometry.cells.push_back(
                {left, top, r, layout.rows[r][i].shaded ? leading : i - first_jamo});
            for (std::size_t y = 0; y < glyph_height; ++y)
                std::fill_n(geometry.in_cell.begin() +
                                static_cast<std::ptrdiff_t>((top + y) * geometry.width + left),
                            glyph_width, true);
        }
        top += glyph_height;
    }
    return geometry;
}

const Geometry& geometry_of_sheet(Arrangement arrangement)
{
    static const Geometry compact = geometry_of(Arrangement::compact);
    static const Geometry filled = geometry_of(Arrangement::filled);
    return arrangement == Arrangement::compact ? compact : filled;
}

std::string size_text(std::size_t width, std::size_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Luminance in thousandths, weighted by opacity over white paper: an image
// pixel is 255 times 1000 times its luminance, 0-255.
constexpr std::uint64_t ink_below = 128 * 1000 * 255;    // the mean, below which a pixel is ink
constexpr std::uint64_t shade_below = 240 * 1000 * 255;  // a leading cell's mean, below paper's

// An RGBA pixel's, 8 bits a channel.
std::uint64_t weighted_luminance(const unsigned char* pixel)
{
    const std::uint64_t luminance = 299u * pixel[0] + 587u * pixel[1] + 114u * pixel[2];
    const std::uint64_t alpha = pixel[3];
    return luminance * alpha + 255 * 1000 * (255 - alpha);
}

// Limits for what libspng keeps of the chunks besides the image, of which
// it sees only small ones (see seen_by_decoder).
constexpr std::size_t chunk_limit = std::size_t{1} << 20, cache_limit = std::size_t{8} << 20;

// Which columns one decoded row holds: every one, or for the first six
// passes of an interlaced image every `step`th from `first`.
constexpr std::array<std::size_t, 7> adam7_first{0, 4, 0, 2, 0, 1, 0};
constexpr std::array<std::size_t, 7> adam7_step{8, 8, 4, 4, 2, 2, 1};
constexpr std::array<std::size_t, 7> adam7_first_row{0, 0, 4, 0, 2, 0, 1};
constexpr std::array<std::size_t, 7> adam7_row_step{8, 8, 8, 4, 4, 2, 2};

struct Header {
    std::uint32_t width, height;
    unsigned bit_depth, colour_type;
    bool interlaced;
};

// How many bytes the image data inflates to: each pass's rows, a filter
// byte and the samples of each.
std::uint64_t inflated_size(const Header& header)
{
    const unsigned channels = header.colour_type == 0   ? 1
                              : header.colour_type == 2 ? 3
                              : header.colour_type == 3 ? 1
                              : header.colour_type == 4 ? 2
                                                        : 4;
    const auto rows_of = [&](std::uint64_t width, std::uint64_t height) -> std::uint64_t {
        if (width == 0 || height == 0) return 0;
        return height * (1 + (width * channels * header.bit_depth + 7) / 8);
    };
    if (!header.interlaced) return rows_of(header.width, header.height);
    std::uint64_t size = 0;
    for (std::size_t pass = 0; pass < 7; ++pass) {
        const auto count = [](std::uint64_t length, std::size_t first, std::size_t step) {
            return length > first ? (length - first + step - 1) / step : 0;
        };
        size += rows_of(count(header.width, adam7_first[pass], adam7_step[pass]),
                        count(header.height, adam7_first_row[pass], adam7_row_step[pass]));
    }
    return size;
}

// The PNG's bytes, read a piece at a time, so that only the pieces asked
// for are ever held.
struct Source {
    std::uint64_t size;
    const ReadAt& read_at;
    bool failed = false;  // a read failed: the file, not the image, is at fault

    bool read(std::uint64_t offset, std::span<std::byte> bytes)
    {
        if (!failed && !bytes.empty() && !read_at(offset, bytes)) failed = true;
        return !failed;
    }
};

// Whether libspng is to see a chunk of this name: every critical chunk,
// and of the ancillary ones only those that change the pixels as decoded
// (transparency, significant bits).  The others (text, colour profiles,
// Exif and the like) are no part of a sheet: libspng would keep each whole
// in memory within its limits and refuse a PNG past them, however valid.
bool seen_by_decoder(std::span<const std::byte, 4> name)
{
    const auto is = [&](const char* other) {
        return std::memcmp(name.data(), other, name.size()) == 0;
    };
    const bool critical = (std::to_integer<unsigned>(name[0]) & 0x20) == 0;
    return critical || is("tRNS") || is("sBIT");
}

// libspng's reader over a source, from its start on, without the chunks
// it is not to see.  Each chunk is its header, data and checksum; a chunk
// whose length runs past the end is handed on as it is, for libspng to
// refuse.
struct Stream {
    Source& source;
    std::uint64_t at = 0;
    std::uint64_t left_of_chunk = 8;  // the signature, then the chunk being read

    // Past the chunks to skip, to the next one to hand on.
    bool to_next_chunk()
    {
        std::array<std::byte, 8> header;
        while (source.size - at >= 12) {
            if (!source.read(at, header)) return false;
            std::uint32_t length = 0;
            for (std::size_t i = 0; i < 4; ++i)
                length = length << 8 | std::to_integer<std::uint32_t>(header[i]);
            const std::uint64_t whole = std::uint64_t{12} + length;
            if (whole > source.size - at ||
                seen_by_decoder(std::span<const std::byte, 4>(header.data() + 4, 4))) {
                left_of_chunk = std::min(whole, source.size - at);
                return true;
            }
            at += whole;
        }
        left_of_chunk = source.size - at;
        return true;
    }
};

int read_stream(spng_ctx*, void* user, void* destination, std::size_t length)
{
    Stream& stream = *static_cast<Stream*>(user);
    auto* out = static_cast<std::byte*>(destination);
    while (length > 0) {
        if (stream.left_of_chunk == 0 && !stream.to_next_chunk()) return SPNG_IO_ERROR;
        if (stream.left_of_chunk == 0) return SPNG_IO_EOF;
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, stream.left_of_chunk));
        if (!stream.source.read(stream.at, std::span(out, piece))) return SPNG_IO_ERROR;
        stream.at += piece;
        stream.left_of_chunk -= piece;
        out += piece;
        length -= piece;
    }
    return 0;
}

// Whether the image data, the IDAT chunks' zlib stream, inflates to more
// than the image holds.  The decoder stops at the image's last row and
// never looks further, so a stream that goes on would pass unseen: here it
// is read and inflated through small buffers until it ends or outgrows the
// image, so the time and memory stay those of the image.  A stream that is
// damaged otherwise is left for the decoder to tell; one that can't be read
// is marked so on the source.
bool inflates_past(Source& png, std::uint64_t image_size)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    std::vector<unsigned char> input(1 << 16), scratch(1 << 16);
    std::uint64_t inflated = 0;
    bool past = false, in_data = false, ended = false;
    std::uint64_t at = 8;
    std::array<std::byte, 8> chunk_header;
    const auto big_endian = [&](std::size_t from) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | std::to_integer<std::uint32_t>(chunk_header[from + i]);
        return value;
    };
    while (!past && !ended && png.size - at >= 12 && png.read(at, chunk_header)) {
        const std::uint32_t length = big_endian(0);
        const bool is_data = std::memcmp(chunk_header.data() + 4, "IDAT", 4) == 0;
        if (length > png.size - at - 12) break;
        if (!is_data && in_data) break;  // the data chunks are consecutive
        in_data = is_data;
        std::uint64_t data_at = at + 8;
        const std::uint64_t data_end = data_at + length;
        while (is_data && data_at < data_end && !past && !ended) {
            const std::size_t piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(input.size(), data_end - data_at));
            if (!png.read(data_at, std::span(reinterpret_cast<std::byte*>(input.data()), piece))) {
                ended = true;
                break;
            }
            data_at += piece;
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(piece);
            while (stream.avail_in > 0 && !past) {
                stream.next_out = scratch.data();
                stream.avail_out = static_cast<uInt>(scratch.size());
                const int result = inflate(&stream, Z_NO_FLUSH);
                inflated += scratch.size() - stream.avail_out;
                past = inflated > image_size;
                if (result == Z_STREAM_END) {
                    ended = true;
                    break;
                }
                if (result != Z_OK) {
                    ended = true;  // damaged: the decoder says how
                    break;
                }
            }
        }
        at += std::uint64_t{12} + length;
    }
    inflateEnd(&stream);
    return past;
}

struct FreeContext {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

bool looks_like_png(std::span<const std::byte> start)
{
    return start.size() >= png_signature.size() &&
           std::memcmp(start.data(), png_signature.data(), png_signature.size()) == 0;
}

namespace {

std::optional<font_file::Font> read_sheet_from(Source& png, std::string_view name,
                                               std::string& error)
{
    const std::string named = std::string(name) + ": ";
    const auto fail = [&](const std::string& why) {
        error = named + why;
        return std::nullopt;
    };
    const auto unreadable = [&] { return fail("can't read it"); };

    // The size is known before anything is decoded, and only a sheet's is:
    // read from the image header, which must come first.
    std::array<std::byte, 8 + 8 + 13 + 4> start{};
    const std::span<std::byte> start_read(
        start.data(), static_cast<std::size_t>(std::min<std::uint64_t>(start.size(), png.size)));
    if (!png.read(0, start_read)) return unreadable();
    if (!looks_like_png(start_read)) return fail("not a PNG image");
    const auto byte = [&](std::size_t at) { return std::to_integer<std::uint32_t>(start[at]); };
    const auto big_endian = [&](std::size_t at) {
        return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    };
    constexpr std::array<std::uint32_t, 4> header_type{'I', 'H', 'D', 'R'};
    if (start_read.size() < start.size() || big_endian(8) != 13 ||
        !std::equal(
            header_type.begin(), header_type.end(), start.begin() + 12,
            [](std::uint32_t c, std::byte b) { return std::to_integer<std::uint32_t>(b) == c; }))
        return fail("a damaged PNG image (no image header)");
    const std::size_t width = big_endian(16), height = big_endian(20);
    const Geometry* geometry = nullptr;
    Arrangement arrangement = Arrangement::compact;
    std::size_t scale = 0;
    for (const Arrangement each : {Arrangement::compact, Arrangement::filled}) {
        const Geometry& sheet = geometry_of_sheet(each);
        const std::size_t each_scale = width / sheet.width;
        if (width % sheet.width == 0 && each_scale >= 1 && each_scale <= largest_scale &&
            height == sheet.height * each_scale) {
            geometry = &sheet;
            arrangement = each;
            scale = each_scale;
        }
    }
    if (!geometry) {
        const Geometry &compact = geometry_of_sheet(Arrangement::compact),
                       &filled = geometry_of_sheet(Arrangement::filled);
        return fail("a " + size_text(width, height) + " image, which is no sheet: a sheet is " +
                    size_text(compact.width, compact.height) + " (compact) or " +
                    size_text(filled.width, filled.height) + " (filled) times its scale, 1 to " +
                    std::to_string(largest_scale));
    }

    // Decoded a row at a time, each row added to the means of its font
    // pixels, so that only a row of the image is ever in memory.
    const std::unique_ptr<spng_ctx, FreeContext> context(spng_ctx_new(0));
    if (!context) throw std::bad_alloc();
    const auto damaged = [&](int code) {
        if (png.failed) return unreadable();
        std::string reason = spng_strerror(code);
        for (char& c : reason)
            if (c < ' ' || c > '~') c = '?';
        return fail("a damaged PNG image (" + reason + ")");
    };
    int code = spng_set_image_limits(context.get(), static_cast<std::uint32_t>(width),
                                     static_cast<std::uint32_t>(height));
    if (code == 0) code = spng_set_chunk_limits(context.get(), chunk_limit, cache_limit);
    Stream stream{png};
    if (code == 0) code = spng_set_png_stream(context.get(), read_stream, &stream);
    spng_ihdr decoded{};
    if (code == 0) code = spng_get_ihdr(context.get(), &decoded);
    if (code != 0) return damaged(code);
    if (decoded.width != width || decoded.height != height)
        return fail("a PNG image whose size changes as it is decoded");
    const Header header{decoded.width, decoded.height, decoded.bit_depth, decoded.color_type,
                        decoded.interlace_method != 0};
    const std::uint64_t image_size = inflated_size(header);
    const bool past = inflates_past(png, image_size);
    if (png.failed) return unreadable();
    if (past)
        return fail("a damaged PNG image: its data inflates to more than the " +
                    std::to_string(image_size) + " bytes of a " + size_text(width, height) +
                    " image");
    code = spng_decode_image(context.get(), nullptr, 0, SPNG_FMT_RGBA8,
                             SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    if (code != 0) return damaged(code);

    std::vector<std::uint64_t> means(geometry->width * geometry->height, 0);
    std::vector<unsigned char> row(width * 4);
    for (;;) {
        spng_row_info info{};
        code = spng_get_row_info(context.get(), &info);
        if (code == SPNG_EOI) break;
        if (code != 0) return damaged(code);
        code = spng_decode_row(context.get(), row.data(), row.size());
        if (code != 0 && code != SPNG_EOI) return damaged(code);
        const bool every_column = !header.interlaced || info.pass == 6;
        const std::size_t first = every_column ? 0 : adam7_first[info.pass],
                          step = every_column ? 1 : adam7_step[info.pass];
        std::uint64_t* sum_row = means.data() + (info.row_num / scale) * geometry->width;
        for (std::size_t x = first; x < width; x += step)
            sum_row[x / scale] += weighted_luminance(row.data() + x * 4);
        if (code == SPNG_EOI) break;
    }
    // The chunks after the image, and the last data chunk's checksum.
    code = spng_decode_chunks(context.get());
    if (code != 0) return damaged(code);
    for (std::uint64_t& sum : means) sum /= scale * scale;
    const auto is_ink = [&](std::size_t x, std::size_t y) {
        return means[y * geometry->width + x] < ink_below;
    };
    const auto at = [&](std::size_t x, std::size_t y) {
        return "at pixel (" + std::to_string(x * scale) + ", " + std::to_string(y * scale) + ")";
    };

    for (std::size_t y = 0; y < geometry->height; ++y)
        for (std::size_t x = 0; x < geometry->width; ++x)
            if (!geometry->in_cell[y * geometry->width + x] && is_ink(x, y))
                return fail("not a sheet: ink between its cells " + at(x, y));

    font_file::Font font{};
    font.arrangement = arrangement;
    for (const CellSpot& spot : geometry->cells) {
        if (spot.cell == leading) {
            // Drawn grey whatever it holds: it can't be edited, only kept grey.
            std::uint64_t sum = 0;
            for (std::size_t y = spot.top; y < spot.top + glyph_height; ++y)
                for (std::size_t x = spot.left; x < spot.left + glyph_width; ++x) {
                    if (is_ink(x, y))
                        return fail("ink in the set-leading cell of set " +
                                    std::to_string(spot.set) + " " + at(x, y) +
                                    ", which a sheet never draws");
                    sum += means[y * geometry->width + x];
                }
            if (sum >= shade_below * glyph_width * glyph_height)
                return fail("not a filled sheet: the set-leading cell of set " +
                            std::to_string(spot.set) + " " + at(spot.left, spot.top) +
                            " is not grey");
            continue;
        }
        font_layout::GlyphCell* cell =
            spot.set < font_layout::initial_sets
                ? &font.glyphs.initial_consonants[spot.set][spot.cell]
            : spot.set < font_layout::initial_sets + font_layout::vowel_sets
                ? &font.glyphs.vowels[spot.set - font_layout::initial_sets][spot.cell]
                : &font.glyphs.final_consonants[spot.set - font_layout::initial_sets -
                                                font_layout::vowel_sets][spot.cell];
        for (std::size_t y = 0; y < glyph_height; ++y)
            for (std::size_t x = 0; x < glyph_width; ++x)
                if (is_ink(spot.left + x, spot.top + y))
                    (*cell)[y * 2 + x / 8] |= std::byte(0x80 >> (x % 8));
    }
    return font;
}

}  // namespace

std::optional<font_file::Font> read_sheet(std::span<const std::byte> png, std::string_view name,
                                          std::string& error)
{
    const ReadAt from_memory = [&](std::uint64_t offset, std::span<std::byte> bytes) {
        std::memcpy(bytes.data(), png.data() + offset, bytes.size());
        return true;
    };
    return read_sheet(png.size(), from_memory, name, error);
}

std::optional<font_file::Font> read_sheet(std::uint64_t size, const ReadAt& read_at,
                                          std::string_view name, std::string& error)
{
    Source source{size, read_at};
    return read_sheet_from(source, name, error);
}

}  // namespace sheet_picture
