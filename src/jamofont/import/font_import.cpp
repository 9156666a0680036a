#include "jamofont/import/font_import.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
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

std::string_view as_text(const std::vector<std::byte>& bytes)
{
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// How many misread syllables the report names.
constexpr std::size_t misreadings_named = 5;

// Hundredths of a percent, rounded half up, as "1.32".
std::string percent(std::size_t part, std::size_t whole)
{
    if (whole == 0) return "0.00";
    const std::uint64_t hundredths =
        (std::uint64_t{part} * 20000 + whole) / (2 * std::uint64_t{whole});
    const std::string fraction = std::to_string(hundredths % 100);
    return std::to_string(hundredths / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction;
}

}  // namespace

std::optional<Import> import_font(const std::string& path, std::string& error,
                                  host::FileIdentity& identity)
{
    const std::optional<font_file::OpenFile> file = open_source(path, error, identity);
    if (!file) return std::nullopt;
    std::array<std::byte, signature_size> signature{};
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
        const sheet_picture::ReadAt from_file = [&](std::uint64_t offset,
                                                    std::span<std::byte> piece) {
            if (offset != position && !host::set_read_position(file->handle, offset))
                return false;
            position = static_cast<std::uint64_t>(-1);  // unknown until the read ends
            if (!host::read_exactly(file->handle, std::span(&piece, 1))) return false;
            position = offset + piece.size();
            return true;
        };
        sheet = sheet_picture::read_sheet(file->length, from_file, path, reason);
    } else if (was_read) {
        bytes.assign(start.begin(), start.end());
        bytes.resize(static_cast<std::size_t>(file->length));
        const std::span<std::byte> rest = std::span(bytes).subspan(start.size());
        was_read = rest.empty() || host::read_exactly(file->handle, std::span(&rest, 1));
    }
    const bool closed = host::close_file(file->handle);
    if (!was_read || !closed) {
        error = path + ": can't read it";
        return std::nullopt;
    }
    const std::string_view text = as_text(bytes);

    Import imported{};
    // Marks that no font file holds, named as what they are, not as a bad
    // .hex line; the text form may begin with UTF-8's, and is read so.
    constexpr std::string_view utf8_mark = "\xEF\xBB\xBF", utf16_marks[] = {"\xFF\xFE", "\xFE\xFF"};
    if (is_sheet) {
        imported.kind = SourceKind::sheet;
        if (sheet) imported.font = *sheet;
    } else if (const std::string foreign = signatures::foreign_format(bytes, path);
               !foreign.empty()) {
        error = path + ": " + foreign;
        return std::nullopt;
    } else if (text.starts_with(utf16_marks[0]) || text.starts_with(utf16_marks[1])) {
        error = path + ": it is UTF-16 text (it begins with a byte-order mark); "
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
            imported.fit = font_fit::fit_font(*imported.syllables);
            imported.font.arrangement = font_file::Arrangement::compact;
            imported.font.glyphs = imported.fit.glyphs;
        }
    }
    if (!reason.empty()) {
        error = reason;
        return std::nullopt;
    }
    return imported;
}

namespace {

// The syllables in order of `count`, most first, the first
// syllable first among ties; those counted 0 left out.
std::vector<std::size_t> most_first(const std::vector<unsigned>& count)
{
    std::vector<std::size_t> syllables;
    for (std::size_t n = 0; n < count.size(); ++n)
        if (count[n]) syllables.push_back(n);
    std::stable_sort(syllables.begin(), syllables.end(),
                     [&](std::size_t a, std::size_t b) { return count[a] > count[b]; });
    return syllables;
}

// The cells to redraw, most lost first, the drawings each is offered (as the
// syllables whose glyphs less their other cells they are), and the lines
// that use each cell.
struct Redrawing {
    std::vector<std::size_t> cells;
    std::vector<std::vector<std::size_t>> offered =
        std::vector<std::vector<std::size_t>>(font_fit::cell_count);
    std::vector<std::vector<std::size_t>> lines_using =
        std::vector<std::vector<std::size_t>>(font_fit::cell_count);
};

Redrawing plan_redrawing(const std::vector<reader::Line>& lines, const std::vector<unsigned>& lost)
{
    Redrawing plan;
    std::vector<unsigned> uses(composition::syllable_count);
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (const char32_t c : lines[l]) {
            if (c == U' ') continue;
            ++uses[c - composition::first_syllable];
            for (const std::size_t cell : font_fit::cells_of(c - composition::first_syllable))
                if (plan.lines_using[cell].empty() || plan.lines_using[cell].back() != l)
                    plan.lines_using[cell].push_back(l);
        }
    std::vector<unsigned> cell_lost(font_fit::cell_count);
    for (const std::size_t n : most_first(lost))
        for (const std::size_t cell : font_fit::cells_of(n)) {
            plan.offered[cell].push_back(n);
            cell_lost[cell] += lost[n];
        }
    for (const std::size_t n : most_first(uses))
        for (const std::size_t cell : font_fit::cells_of(n)) plan.offered[cell].push_back(n);
    for (const std::size_t cell : most_first(cell_lost))
        if (cell_lost[cell] >= redraw_least_lost) plan.cells.push_back(cell);
    return plan;
}

// Cells redrawn as the reader chooses.  The fit blends a jamo that the
// source draws a pixel apart from syllable to syllable, and the blend may
// read as another jamo where one real drawing of it reads right (gulim16b's
// ㅇ before ㅓ drawn as 어 draws it reads, the blend reads as ㅁ).  Each cell
// whose syllables the reader lost `redraw_least_lost` times or more, the
// most lost first, is tried as what each of its syllables leaves for it
// (those lost first, the most lost first, then those the text uses most),
// then as itself cut to each one's glyph (hline16's ㄱ, blended wider than
// 개 draws it, fills the gap to ㅐ), at most `redrawings_tried` drawings,
// read in one placement on every line that uses the cell; the drawing read
// best there, where that is better than the cell, is read in the other
// placements, and is kept where it reads with fewer errors in all.
// `pages` is the reading of `lines` with the font as it is, and stays so.
bool redraw_cells(const syllable_font::SyllableFont& source, const std::vector<reader::Line>& lines,
                  const reader::Pages& source_read, reader::Reader& reader, font_fit::Fit& fit,
                  reader::Pages& pages, std::size_t& redrawn, std::string& error)
{
    std::vector<unsigned> lost(composition::syllable_count);
    reader::count_lost(lines, source_read, pages, lost);
    const Redrawing plan = plan_redrawing(lines, lost);
    for (const std::size_t cell : plan.cells) {
        std::vector<composition::Glyph> drawings =
            font_fit::redrawings(source, fit.glyphs, cell, plan.offered[cell]);
        if (drawings.size() > redrawings_tried) drawings.resize(redrawings_tried);
        if (drawings.empty()) continue;
        const std::vector<std::size_t>& users = plan.lines_using[cell];
        std::vector<reader::Line> used, batch;
        for (const std::size_t l : users) used.push_back(lines[l]);
        std::vector<font_file::Font> fonts;
        for (const composition::Glyph& drawing : drawings) {
            batch.insert(batch.end(), used.begin(), used.end());
            fonts.push_back({font_file::Arrangement::compact, fit.glyphs, {}});
            font_fit::cell_glyph(fonts.back().glyphs, cell) = drawing;
        }
        // The first placement: each drawing's lines one after another.
        const std::optional<reader::Pages> first = reader.read(
            batch,
            [&](std::size_t line, std::size_t n) {
                return composition::syllable_glyph(fonts[line / users.size()], n);
            },
            error, 0, 1);
        if (!first) return false;
        const std::vector<std::size_t> first_errors = reader::page_errors(batch, *first);
        const auto first_errors_of = [&](std::size_t drawing) {
            std::size_t sum = 0;
            for (std::size_t u = 0; u < users.size(); ++u)
                sum += first_errors[drawing * users.size() + u];
            return sum;
        };
        std::size_t best = 0;
        for (std::size_t d = 1; d < drawings.size(); ++d)
            if (first_errors_of(d) < first_errors_of(best)) best = d;
        // The cell's own errors on those lines, in the first placement and
        // in the others.
        reader::Pages now;
        for (std::size_t p = 0; p < reader::placements; ++p)
            for (const std::size_t l : users) now.push_back(pages[p * lines.size() + l]);
        const std::vector<std::size_t> now_errors = reader::page_errors(used, now);
        const std::size_t now_first = std::accumulate(
            now_errors.begin(), now_errors.begin() + std::ptrdiff_t(users.size()), std::size_t{0});
        const std::size_t now_rest = std::accumulate(
            now_errors.begin() + std::ptrdiff_t(users.size()), now_errors.end(), std::size_t{0});
        if (first_errors_of(best) >= now_first) continue;
        const std::optional<reader::Pages> rest = reader.read(
            used,
            [&](std::size_t, std::size_t n) { return composition::syllable_glyph(fonts[best], n); },
            error, 1, reader::placements - 1);
        if (!rest) return false;
        const std::vector<std::size_t> rest_errors = reader::page_errors(used, *rest);
        const std::size_t rest_sum =
            std::accumulate(rest_errors.begin(), rest_errors.end(), std::size_t{0});
        if (rest_sum >= now_rest + (now_first - first_errors_of(best))) continue;
        font_fit::cell_glyph(fit.glyphs, cell) = drawings[best];
        for (std::size_t u = 0; u < users.size(); ++u) {
            pages[users[u]] = (*first)[best * users.size() + u];
            for (std::size_t p = 1; p < reader::placements; ++p)
                pages[p * lines.size() + users[u]] = (*rest)[(p - 1) * users.size() + u];
        }
        ++redrawn;
    }
    font_fit::count_again(source, fit);
    return true;
}

}  // namespace

bool guide_by_reader(Import& imported, std::string_view utf8, const std::string& text_name,
                     std::string& error)
{
    const syllable_font::SyllableFont& source = *imported.syllables;
    const std::vector<reader::Line> lines = reader::lines_of(utf8, source.present);
    if (lines.empty()) {
        error = text_name + ": it holds no Hangul syllable that the source draws";
        return false;
    }
    reader::Reader reader;
    if (!reader.start(error)) return false;
    const std::optional<reader::Pages> source_read = reader.read(
        lines, [&](std::size_t, std::size_t n) { return source.glyphs[n]; }, error);
    if (!source_read) return false;
    const reader::Score source_score = reader::score(lines, *source_read);
    Guidance guidance;
    guidance.lines = lines.size();
    guidance.syllables = source_score.syllables / reader::placements;
    guidance.source_errors = source_score.errors;

    // Each fit weighs more the syllables lost in all the fits before it.  The
    // reading answers a change of weights unevenly (a weight that brings
    // one syllable back may cost two others), so the fits explore and the
    // best is kept.
    std::vector<unsigned> lost(composition::syllable_count);
    font_fit::Fit kept;  // the first fit's, then the best's
    reader::Pages kept_read;
    for (std::size_t round = 0; round <= guided_fits; ++round) {
        font_fit::Fit fit = round == 0 ? imported.fit : font_fit::fit_font(source, lost);
        const font_file::Font font{font_file::Arrangement::compact, fit.glyphs, {}};
        std::optional<reader::Pages> read = reader.read(
            lines, [&](std::size_t, std::size_t n) { return composition::syllable_glyph(font, n); },
            error);
        if (!read) return false;
        guidance.fit_errors.push_back(reader::score(lines, *read).errors);
        reader::count_lost(lines, *source_read, *read, lost);
        if (round == 0 || guidance.fit_errors.back() < guidance.fit_errors[guidance.kept]) {
            guidance.kept = round;
            kept = std::move(fit);
            kept_read = std::move(*read);
        }
    }
    if (!redraw_cells(source, lines, *source_read, reader, kept, kept_read, guidance.redrawn, error))
        return false;
    guidance.redrawn_errors = reader::score(lines, kept_read).errors;
    imported.fit = std::move(kept);
    imported.font.glyphs = imported.fit.glyphs;
    imported.guidance = std::move(guidance);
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
    if (!imported.syllables) return lines;
    const std::vector<legibility::Misreading> misread =
        legibility::misreadings(*imported.syllables, imported.font);
    lines += "syllables that may read as another: " + std::to_string(misread.size()) + " (" +
             percent(misread.size(), fit.syllables) + "%)\n";
    for (std::size_t n = 0; n < misread.size() && n < misreadings_named; ++n)
        lines += "  " + legibility::misreading_text(misread[n]) + "\n";
    if (!imported.guidance) return lines;
    const Guidance& read = *imported.guidance;
    const auto errors = [&](std::size_t count) {
        return std::to_string(count) + " errors (" +
               percent(count, read.syllables * reader::placements) + "%)";
    };
    lines += "read by Tesseract: " + std::to_string(read.syllables) + " syllables in " +
             std::to_string(read.lines) + " lines, each line " +
             std::to_string(reader::placements) + " ways\n";
    lines += "  the source's glyphs: " + errors(read.source_errors) + "\n";
    for (std::size_t n = 0; n < read.fit_errors.size(); ++n)
        lines += "  fit " + std::to_string(n + 1) + ": " + errors(read.fit_errors[n]) +
                 (n == 0 ? ", the fit without the reader" : "") + "\n";
    lines += "kept: fit " + std::to_string(read.kept + 1) + "\n";
    lines += "cells redrawn as the reader chose: " + std::to_string(read.redrawn) + ", then " +
             errors(read.redrawn_errors) + "\n";
    return lines;
}

}  // namespace font_import
