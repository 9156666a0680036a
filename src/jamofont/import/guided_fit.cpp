#include "jamofont/import/guided_fit.hpp"

#include <algorithm>
#include <cmath>

#include "common/visible_text.hpp"
#include "jamofont/files/font_file.hpp"
#include "jamofont/import/reader.hpp"
#include "jamofont/model/composition.hpp"

namespace guided_fit {
namespace {

using Clock = std::chrono::steady_clock;

// What the text seems to be when it holds no syllable: a hint at its
// encoding, or nothing.
std::string encoding_hint(std::string_view text, const std::string& name)
{
    const bool utf16 =
        text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
        std::count(text.begin(), text.end(), '\0') * 4 >= std::ptrdiff_t(text.size());
    if (utf16 && !text.empty())
        return "; it looks like UTF-16 text, and --read-with reads UTF-8 (iconv -f UTF-16 -t "
               "UTF-8 " +
               name + ")";
    // Not UTF-8, and pairs of bytes that EUC-KR (and CP949) draws Hangul with.
    bool invalid = false;
    for (std::size_t at = 0; at < text.size() && !invalid;) {
        const visible_text::Decoded d = visible_text::decode(text, at);
        invalid = d.invalid;
        at += d.length;
    }
    bool korean = false;
    for (std::size_t at = 0; invalid && at + 1 < text.size(); ++at) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const auto trail = static_cast<unsigned char>(text[at + 1]);
        if (lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE) {
            korean = true;
            break;
        }
        if (lead >= 0x80) ++at;
    }
    if (korean)
        return "; it looks like EUC-KR (or CP949) text, and --read-with reads UTF-8 (iconv -f "
               "CP949 -t UTF-8 " +
               name + ")";
    return {};
}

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

// The reader, and the progress told as it reads: each step's lines read,
// and the time its kind of work still takes at the pace so far.
class Guide {
public:
    Guide(const syllable_font::SyllableFont& source, std::vector<reader::Line> lines,
          const Settings& settings)
        : source_(source), lines_(std::move(lines)), show_(settings.progress)
    {
        reader_.on_progress([this](std::size_t read) {
            images_done_ += read;
            step_read_ += read;
            tell();
        });
    }
    bool start(std::chrono::seconds timeout, std::string& error)
    {
        return reader_.start(timeout, error);
    }
    std::optional<Guided> fit(const font_fit::Fit& plain, std::string& error);

private:
    // A step begins: its number, of how many, its lines, and the lines its
    // kind of work reads after it (as far as they are known).
    void begin(Progress::Step step, std::size_t number, std::size_t of, std::size_t lines,
               std::size_t after)
    {
        progress_ = {step, number, of, 0, lines, std::nullopt};
        step_read_ = 0;
        lines_after_ = after;
        tell();
    }
    void tell()
    {
        if (!show_) return;
        progress_.lines_read = step_read_;
        if (images_done_ > 0) {
            const double each = std::chrono::duration<double>(Clock::now() - started_).count() /
                                double(images_done_);
            const double left = each * double(progress_.lines - step_read_ + lines_after_);
            progress_.left = std::chrono::seconds(std::llround(left));
        }
        show_(progress_);
    }
    std::optional<reader::Pages> read_in(const font_file::Font& font, std::string& error)
    {
        return reader_.read(
            lines_, [&](std::size_t n) { return composition::syllable_glyph(font, n); }, error);
    }
    bool redraw_cells(const reader::Pages& source_read, font_fit::Fit& fit, reader::Pages& pages,
                      std::size_t& redrawn, std::string& error);

    const syllable_font::SyllableFont& source_;
    const std::vector<reader::Line> lines_;
    ShowProgress show_;
    reader::Reader reader_;
    Progress progress_{};
    const Clock::time_point started_ = Clock::now();
    std::size_t images_done_ = 0, step_read_ = 0, lines_after_ = 0;
};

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
// `pages` is the reading of the lines with the font as it is, and stays so.
bool Guide::redraw_cells(const reader::Pages& source_read, font_fit::Fit& fit, reader::Pages& pages,
                         std::size_t& redrawn, std::string& error)
{
    std::vector<unsigned> lost(composition::syllable_count);
    reader::count_lost(lines_, source_read, pages, lost);
    const Redrawing plan = plan_redrawing(lines_, lost);
    // At most this many lines to read for each cell.
    const auto most_lines = [&](std::size_t cell) {
        return plan.lines_using[cell].size() * (redrawings_tried + reader::placements - 1);
    };
    std::size_t lines_after = 0;
    for (const std::size_t cell : plan.cells) lines_after += most_lines(cell);
    for (std::size_t c = 0; c < plan.cells.size(); ++c) {
        const std::size_t cell = plan.cells[c];
        lines_after -= most_lines(cell);
        std::vector<composition::Glyph> drawings =
            font_fit::redrawings(source_, fit.glyphs, cell, plan.offered[cell]);
        if (drawings.size() > redrawings_tried) drawings.resize(redrawings_tried);
        if (drawings.empty()) continue;
        const std::vector<std::size_t>& users = plan.lines_using[cell];
        begin(Progress::Step::redrawing, c + 1, plan.cells.size(),
              users.size() * (drawings.size() + reader::placements - 1), lines_after);
        std::vector<reader::Line> used;
        for (const std::size_t l : users) used.push_back(lines_[l]);
        std::vector<font_file::Font> fonts;
        std::vector<reader::GlyphOf> glyphs_of;
        for (const composition::Glyph& drawing : drawings) {
            fonts.push_back({font_file::Arrangement::compact, fit.glyphs, {}});
            font_fit::cell_glyph(fonts.back().glyphs, cell) = drawing;
        }
        for (const font_file::Font& font : fonts)
            glyphs_of.push_back(
                [&font](std::size_t n) { return composition::syllable_glyph(font, n); });
        // The first placement: each drawing's lines one after another.
        std::vector<reader::SetLine> batch;
        for (const reader::GlyphOf& font : glyphs_of)
            for (const reader::Line& line : used) batch.push_back({&line, &font});
        const std::optional<reader::Pages> first = reader_.read(batch, error, 0, 1);
        if (!first) return false;
        const auto first_errors_of = [&](std::size_t drawing) {
            std::size_t sum = 0;
            for (std::size_t u = 0; u < users.size(); ++u)
                sum += reader::errors(used[u], first->at(0, drawing * users.size() + u));
            return sum;
        };
        std::size_t best = 0;
        for (std::size_t d = 1; d < drawings.size(); ++d)
            if (first_errors_of(d) < first_errors_of(best)) best = d;
        // The cell's own errors on those lines, in the first placement and
        // in the others.
        std::size_t now_first = 0, now_rest = 0;
        for (std::size_t u = 0; u < users.size(); ++u)
            for (std::size_t p = 0; p < reader::placements; ++p)
                (p == 0 ? now_first : now_rest) += reader::errors(used[u], pages.at(p, users[u]));
        if (first_errors_of(best) >= now_first) continue;
        const std::optional<reader::Pages> rest =
            reader_.read(used, glyphs_of[best], error, 1, reader::placements - 1);
        if (!rest) return false;
        std::size_t rest_sum = 0;
        for (std::size_t p = 1; p < reader::placements; ++p)
            for (std::size_t u = 0; u < users.size(); ++u)
                rest_sum += reader::errors(used[u], rest->at(p, u));
        if (rest_sum >= now_rest + (now_first - first_errors_of(best))) continue;
        font_fit::cell_glyph(fit.glyphs, cell) = drawings[best];
        for (std::size_t u = 0; u < users.size(); ++u) {
            pages.at(0, users[u]) = first->at(0, best * users.size() + u);
            for (std::size_t p = 1; p < reader::placements; ++p)
                pages.at(p, users[u]) = rest->at(p, u);
        }
        ++redrawn;
    }
    font_fit::count_again(source_, fit);
    return true;
}

std::optional<Guided> Guide::fit(const font_fit::Fit& plain, std::string& error)
{
    const std::size_t each_read = lines_.size() * reader::placements;
    begin(Progress::Step::source, 1, 1, each_read, each_read * (guided_fits + 1));
    const std::optional<reader::Pages> source_read = reader_.read(
        lines_, [&](std::size_t n) { return source_.glyphs[n]; }, error);
    if (!source_read) return std::nullopt;
    const reader::Score source_score = reader::score(lines_, *source_read);
    Guided guided;
    Guidance& guidance = guided.guidance;
    guidance.lines = lines_.size();
    guidance.syllables = source_score.syllables / reader::placements;
    guidance.source_errors = source_score.errors;

    // Each fit weighs more the syllables lost in all the fits before it.  The
    // reading answers a change of weights unevenly (a weight that brings
    // one syllable back may cost two others), so the fits explore and the
    // best is kept.
    std::vector<unsigned> lost(composition::syllable_count);
    reader::Pages kept_read;
    for (std::size_t round = 0; round <= guided_fits; ++round) {
        std::vector<unsigned> more_weight(lost.size());
        std::transform(lost.begin(), lost.end(), more_weight.begin(),
                       [](unsigned n) { return lost_weight * std::min(n, most_lost_counted); });
        font_fit::Fit fit = round == 0 ? plain : font_fit::fit_font(source_, more_weight);
        begin(Progress::Step::fit, round + 1, guided_fits + 1, each_read,
              each_read * (guided_fits - round));
        const font_file::Font font{font_file::Arrangement::compact, fit.glyphs, {}};
        std::optional<reader::Pages> read = read_in(font, error);
        if (!read) return std::nullopt;
        guidance.fit_errors.push_back(reader::score(lines_, *read).errors);
        reader::count_lost(lines_, *source_read, *read, lost);
        if (round == 0 || guidance.fit_errors.back() < guidance.fit_errors[guidance.kept]) {
            guidance.kept = round;
            guided.fit = std::move(fit);
            kept_read = std::move(*read);
        }
    }
    if (!redraw_cells(*source_read, guided.fit, kept_read, guidance.redrawn, error))
        return std::nullopt;
    guidance.redrawn_errors = reader::score(lines_, kept_read).errors;
    return guided;
}

}  // namespace

std::optional<Guided> fit(const syllable_font::SyllableFont& source, const font_fit::Fit& plain,
                          std::string_view utf8, const std::string& text_name,
                          const Settings& settings, std::string& error)
{
    std::vector<reader::Line> lines = reader::lines_of(utf8, source.present);
    if (lines.empty()) {
        error = text_name + ": it holds no Hangul syllable that the source draws" +
                encoding_hint(utf8, text_name);
        return std::nullopt;
    }
    std::size_t syllables = 0;
    for (const reader::Line& line : lines)
        syllables += std::size_t(
            std::count_if(line.begin(), line.end(), [](char32_t c) { return c != U' '; }));
    if (syllables > most_syllables) {
        error = text_name + ": it holds " + std::to_string(syllables) +
                " syllables that the source draws, too many to read in reasonable time (at most " +
                std::to_string(most_syllables) + "; 1,600 take 15 to 30 minutes on two cores)";
        return std::nullopt;
    }
    Guide guide(source, std::move(lines), settings);
    if (!guide.start(settings.timeout, error)) return std::nullopt;
    return guide.fit(plain, error);
}

}  // namespace guided_fit
