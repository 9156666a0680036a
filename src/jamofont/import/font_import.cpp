/*
 * Turns a font source on disk into a font in memory, and writes the account of how well it came
 * through. The first bytes decide the route: a PNG sheet is decoded through a callback that reads
 * from the open file, while everything else is loaded whole and sorted by its content. A sheet or
 * the text form gives the font directly; BDF and .hex give syllables, from which the cells are
 * fitted. Only that second route fills in the syllables, which the refit guided by a reader needs
 * and without which the report stops early. The refit, where wanted, comes between import and
 * report, since it replaces the fit, the font's glyphs and the guidance that the report describes.
 */
#include "jamofont/import/font_import.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "jamofont/formats/bdf_source.hpp"
#include "jamofont/model/composition.hpp"
#include "jamofont/formats/hex_source.hpp"
#include "jamofont/formats/signatures.hpp"
#include "jamofont/fit/legibility.hpp"
#include "jamofont/import/reader.hpp"
#include "jamofont/pictures/sheet_picture.hpp"
#include "jamofont/formats/text_form.hpp"

namespace font_import {
namespace {

// Far beyond any bitmap font of 11,172 syllables (a BDF of Unifont's whole
// plane 0 is under 20 MB), and small enough to hold in memory.
constexpr std::uint64_t max_source_size = 256 * 1024 * 1024;

// Only the first bytes are read before the kind of source is chosen: a
// sheet is then read from the open file a piece at a time, so that memory
// stays small whatever the file's size; a font or the text form is read
// whole.
constexpr std::size_t signature_size = 8;

// The callback judges the length before anything is read: an empty string accepts it, any other
// text is the reason for refusal. This bounds the buffer that import_font later sizes from the
// length.
std::optional<font_file::OpenFile> open_source(const std::string& path, std::string& error,
                                               host::FileIdentity& identity)
{
    return font_file::open_file(
        path,
        [](std::uint64_t length) {
            if (length == 0) return std::string("it is empty");
            if (length <= max_source_size) return std::string();
            return "too large to be a bitmap font: " + std::to_string(length) + " bytes (at most " +
                   std::to_string(max_source_size) + ")";
        },
        error, &identity);
}

// The view borrows the vector's storage, so the vector must outlive it and must not be resized
// while it is in use.
std::string_view as_text(const std::vector<std::byte>& bytes)
{
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// How many misread syllables the report names.
constexpr std::size_t misreadings_named = 5;

// Hundredths of a percent, rounded half up, as "1.32".
std::string percent(std::size_t part, std::size_t whole)
{
    // A font without syllables has a whole of 0, which would otherwise divide by zero below.
    if (whole == 0) return "0.00";
    // Numerator and denominator are doubled so that adding whole adds one half before the division
    // truncates. For 2 of 3: (40000 + 3) / 6 = 6667, printed as "66.67".
    const std::uint64_t hundredths =
        (std::uint64_t{part} * 20000 + whole) / (2 * std::uint64_t{whole});
    const std::string fraction = std::to_string(hundredths % 100);
    // A fraction of one digit needs its leading zero: 5 hundredths are "0.05", not "0.5".
    return std::to_string(hundredths / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction;
}

}  // namespace

// On failure returns nothing, with the cause in error. The kind is settled by elimination, and
// .hex comes last because it is what remains when no other test matches.
std::optional<Import> import_font(const std::string& path, std::string& error,
                                  host::FileIdentity& identity)
{
    const std::optional<font_file::OpenFile> file = open_source(path, error, identity);
    if (!file) return std::nullopt;
    std::array<std::byte, signature_size> signature{};
    // Cut to the file's length, so that a 5-byte file asks for 5 bytes and the exact read doesn't
    // fail for want of 8.
    const std::span<std::byte> start(signature.data(),
                                     std::min<std::size_t>(file->length, signature.size()));
    bool was_read = host::read_exactly(file->handle, std::span(&start, 1));
    const bool is_sheet = was_read && sheet_picture::looks_like_png(start);
    std::string reason;
    std::optional<font_file::Font> sheet;
    std::vector<std::byte> bytes;
    if (is_sheet) {
        // Read on from where the last piece ended, moving only to pass over
        // what the reader skips or to go back to the start.
        std::uint64_t position = start.size();
        // Holds position and the file by reference, so it may be called only while this block runs
        // and the file is open. A failed read here leaves was_read true; it can reach the caller
        // only through the reason read_sheet gives.
        const sheet_picture::ReadAt from_file = [&](std::uint64_t offset,
                                                    std::span<std::byte> piece) {
            if (offset != position && !host::set_read_position(file->handle, offset)) return false;
            // If the read fails, this value stays and matches no real offset, so the next call
            // sets the position afresh instead of trusting it.
            position = static_cast<std::uint64_t>(-1);  // unknown until the read ends
            if (!host::read_exactly(file->handle, std::span(&piece, 1))) return false;
            position = offset + piece.size();
            return true;
        };
        sheet = sheet_picture::read_sheet(file->length, from_file, path, reason);
    } else if (was_read) {
        // The signature bytes have already been consumed from the file, so they are copied in
        // front and only the remainder is read after them. For a file of 8 bytes or fewer the
        // remainder is empty and nothing more is read.
        bytes.assign(start.begin(), start.end());
        bytes.resize(static_cast<std::size_t>(file->length));
        const std::span<std::byte> rest = std::span(bytes).subspan(start.size());
        was_read = rest.empty() || host::read_exactly(file->handle, std::span(&rest, 1));
    }
    // Closed before any result is examined: no return stands between opening and this line, so the
    // early returns below leave no handle open.
    const bool closed = host::close_file(file->handle);
    if (!was_read || !closed) {
        error = path + ": can't read it";
        return std::nullopt;
    }
    // Taken only now that bytes has its final size. For a sheet it is empty, which is why is_sheet
    // is tested before anything looks at the text.
    const std::string_view text = as_text(bytes);

    Import imported{};
    // Marks that no font file holds, named as what they are, not as a bad
    // .hex line; the text form may begin with UTF-8's, and is read so.
    constexpr std::string_view utf8_mark = "\xEF\xBB\xBF", utf16_marks[] = {"\xFF\xFE", "\xFE\xFF"};
    // The order matters: foreign formats and byte-order marks are refused before the text readers
    // see them, or they would fall through to the .hex reader.
    if (is_sheet) {
        imported.kind = SourceKind::sheet;
        if (sheet) imported.font = *sheet;
    } else if (const std::string foreign = signatures::foreign_format(bytes, path);
               !foreign.empty()) {
        error = path + ": " + foreign;
        return std::nullopt;
    } else if (text.starts_with(utf16_marks[0]) || text.starts_with(utf16_marks[1])) {
        error = path +
                ": it is UTF-16 text (it begins with a byte-order mark); "
                "a BDF or .hex font, or the text form, is ASCII or UTF-8";
        return std::nullopt;
    } else if (text.starts_with(utf8_mark) && !text_form::looks_like_text_form(text)) {
        error = path + ": it begins with a byte-order mark (EF BB BF), which " +
                (bdf_source::looks_like_bdf(text.substr(utf8_mark.size()))
                     ? "a BDF font never has"
                     : "a BDF or .hex font never has") +
                "; save it without one";
        return std::nullopt;
    } else if (text_form::looks_like_text_form(text) || text_form::holds_text_form_blocks(text)) {
        // A damaged first line is told as the text form's.
        imported.kind = SourceKind::text_form;
        std::optional<font_file::Font> font = text_form::read_text_form(text, path, reason);
        if (font) imported.font = *font;
    } else {
        imported.kind = bdf_source::looks_like_bdf(text) ? SourceKind::bdf : SourceKind::hex;
        imported.syllables = imported.kind == SourceKind::bdf
                                 ? bdf_source::read_bdf(text, path, reason)
                                 : hex_source::read_hex(text, path, reason);
        if (imported.syllables) {
            // The font's glyphs are a copy of the fit's, and the two must stay equal, since the
            // report takes its counts from the fit and its misreadings from the font.
            imported.fit = font_fit::fit_font(*imported.syllables);
            imported.font.arrangement = font_file::Arrangement::compact;
            imported.font.glyphs = imported.fit.glyphs;
        }
    }
    // The readers' failures meet here. The test is on reason, not on the empty optionals, so a
    // reader that fails must have set it.
    if (!reason.empty()) {
        error = reason;
        return std::nullopt;
    }
    return imported;
}

// Needs an import from BDF or .hex, because the syllables are dereferenced unchecked. Nothing is
// assigned to imported until the guided fit has succeeded.
bool guide_by_reader(Import& imported, std::string_view utf8, const std::string& text_name,
                     const guided_fit::Settings& settings, std::string& error)
{
    std::optional<guided_fit::Guided> guided =
        guided_fit::fit(*imported.syllables, imported.fit, utf8, text_name, settings, error);
    if (!guided) return false;
    // The fit is moved first and the glyphs then copied from its new place, as the moved-from one
    // can't be relied on.
    imported.fit = std::move(guided->fit);
    imported.font.glyphs = imported.fit.glyphs;
    imported.guidance = std::move(guided->guidance);
    return true;
}

std::string report(const std::string& name, const Import& imported)
{
    const font_fit::Fit& fit = imported.fit;
    std::string lines = name + ": " + std::to_string(fit.syllables) + " syllables read, " +
                        std::to_string(fit.exact) + " composed exactly (" +
                        percent(fit.exact, fit.syllables) + "%)\n";
    const std::size_t pixels = fit.syllables * composition::glyph_width * composition::glyph_height;
    lines += "differing pixels: " + std::to_string(fit.differing_pixels) + " of " +
             std::to_string(pixels) + " (" + percent(fit.differing_pixels, pixels) + "%)\n";
    lines += "pixels cut by placement: " +
             std::to_string(imported.syllables ? imported.syllables->pixels_cut : 0) + "\n";
    lines += "other glyphs ignored: " +
             std::to_string(imported.syllables ? imported.syllables->glyphs_ignored : 0) + "\n";
    lines += "cells filled in from another set: " + std::to_string(fit.filled_in.size()) + "\n";
    for (const font_fit::FilledInCell& cell : fit.filled_in)
        lines += "  " + std::string(text_form::group_name(cell.group)) + " set " +
                 std::to_string(cell.set) + " " + text_form::jamo_name(cell.group, cell.jamo) +
                 ", from set " + std::to_string(cell.from_set) + "\n";
    // A sheet or the text form has no source syllables to compare the font with, so its report
    // ends here.
    if (!imported.syllables) return lines;
    const std::vector<legibility::Misreading> misread =
        legibility::misreadings(*imported.syllables, imported.font);
    lines += "syllables that may read as another: " + std::to_string(misread.size()) + " (" +
             percent(misread.size(), fit.syllables) + "%)\n";
    // The line above counts all misreadings; only the first few are named.
    for (std::size_t n = 0; n < misread.size() && n < misreadings_named; ++n)
        lines += "  " + legibility::misreading_text(misread[n]) + "\n";
    if (!imported.guidance) return lines;
    const guided_fit::Guidance& read = *imported.guidance;
    // The share is of readings, not syllables, as each syllable is read once per placement. With 4
    // placements, 200 syllables make 800 readings, and 12 errors print as "12 errors (1.50%)".
    const auto errors = [&](std::size_t count) {
        return std::to_string(count) + (count == 1 ? " error (" : " errors (") +
               percent(count, read.syllables * reader::placements) + "%)";
    };
    lines += "read by Tesseract: " + std::to_string(read.syllables) + " syllables in " +
             std::to_string(read.lines) + " lines, each line " +
             std::to_string(reader::placements) + " ways\n";
    lines += "  the source's glyphs: " + errors(read.source_errors) + "\n";
    for (std::size_t n = 0; n < read.fit_errors.size(); ++n)
        lines += "  fit " + std::to_string(n + 1) + ": " + errors(read.fit_errors[n]) +
                 (n == 0 ? ", the fit without the reader" : "") + "\n";
    // An index from 0, printed from 1 to match the list above: 0 is "fit 1", the fit made without
    // the reader.
    lines += "kept: fit " + std::to_string(read.kept + 1) + "\n";
    lines += "cells redrawn as the reader chose: " + std::to_string(read.redrawn) + ", then " +
             errors(read.redrawn_errors) + "\n";
    return lines;
}

}  // namespace font_import
