// Reading lines set in a font with Tesseract, as a person reads them: whole
// lines, at the font's own size, a white margin around them.
#include "jamofont/import/reader.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/host.hpp"
#include "common/visible_text.hpp"
#include "jamofont/pictures/drawing.hpp"
#include "jamofont/files/font_file.hpp"
#include "jamofont/files/programs.hpp"

namespace reader {
namespace {

// Cells are placed side by side at this step, and line_image also takes it as a glyph's height
// when it sizes the image, so it relies on glyphs that are as tall as they are wide.
constexpr std::size_t cell = composition::glyph_width;
// Blank pixels left and right of a line, and above and below it in each
// placement in turn.
constexpr std::size_t side_margin = 6;
// Indexed by placement number, as {above, below}. Guide::redraw_cells reads placement 0 alone to
// pick a drawing and the others only to confirm it, so the order matters.
constexpr std::array<std::array<std::size_t, 2>, placements> margins{
    {{6, 6}, {5, 7}, {7, 5}, {5, 5}, {7, 7}}};

// Passing this check is what lets a caller subtract first_syllable and use the result as an index
// into tables of syllable_count entries.
bool is_syllable(char32_t c)
{
    return c >= composition::first_syllable && c <= composition::last_syllable;
}

// Each Tesseract reads at most this many images of a batch, and the
// batch is as many times that as there are Tesseracts.
constexpr std::size_t images_per_reader = 100;

// Draws one line in one placement. A space keeps its cell but stays paper, so the gap between
// words is one full cell. Three cells with margins {5, 7} give an image 3 * cell + 12 wide and
// cell + 12 high, the glyphs starting 5 rows down.
drawing::Image line_image(const Line& line, std::array<std::size_t, 2> margin,
                          const GlyphOf& glyph_of)
{
    drawing::Image image{cell * line.size() + 2 * side_margin, cell + margin[0] + margin[1], {}};
    image.pixels.assign(image.width * image.height, drawing::paper);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!is_syllable(line[i])) continue;
        const composition::Glyph glyph = glyph_of(line[i] - composition::first_syllable);
        for (std::size_t y = 0; y < composition::glyph_height; ++y)
            for (std::size_t x = 0; x < cell; ++x)
                if (composition::pixel(glyph, x, y))
                    image.pixels[(margin[0] + y) * image.width + side_margin + i * cell + x] =
                        drawing::ink;
    }
    return image;
}

// The syllables of each page of Tesseract's text (pages end with a form feed).
std::vector<std::u32string> pages_of(std::string_view text)
{
    // A page exists before any text is seen, and each form feed opens another. "가\f\f나\f" makes
    // four pages, of which the last is blank and dropped; the empty second one stays, since it
    // stands for an image in which nothing was read.
    std::vector<std::u32string> pages(1);
    bool blank = true;  // the page so far
    for (std::size_t at = 0; at < text.size();) {
        const visible_text::Decoded d = visible_text::decode(text, at);
        at += d.length;
        if (d.character == U'\f' && !d.invalid) {
            pages.emplace_back();
            blank = true;
        } else {
            if (is_syllable(d.character) && !d.invalid) pages.back() += d.character;
            // Characters other than syllables are left out of the page but still make it count as
            // written on, so stray text after the last form feed shows up as an extra page.
            blank = blank && (d.character == U' ' || d.character == U'\n' || d.character == U'\r');
        }
    }
    // Empty text ends with no pages at all, which read() takes as a failure.
    if (blank) pages.pop_back();  // what follows the last form feed
    return pages;
}

// Spaces go, so a word gap that the reader misses or invents is never an error.
std::u32string syllables_of(const Line& line)
{
    std::u32string syllables;
    std::copy_if(line.begin(), line.end(), std::back_inserter(syllables), is_syllable);
    return syllables;
}

// The least edits that turn `want` into `got`, row by row.
std::vector<std::vector<std::size_t>> edit_table(const std::u32string& want,
                                                 const std::u32string& got)
{
    // Entry [i][j] is the cost of turning the first i syllables of `want` into the first j of
    // `got`; the extra row and column stand for the empty prefixes, so the table has a last entry
    // even when both strings are empty.
    std::vector<std::vector<std::size_t>> table(want.size() + 1,
                                                std::vector<std::size_t>(got.size() + 1));
    for (std::size_t j = 0; j <= got.size(); ++j) table[0][j] = j;
    for (std::size_t i = 1; i <= want.size(); ++i) {
        table[i][0] = i;
        for (std::size_t j = 1; j <= got.size(); ++j)
            table[i][j] = std::min({table[i - 1][j] + 1, table[i][j - 1] + 1,
                                    table[i - 1][j - 1] + (want[i - 1] != got[j - 1])});
    }
    return table;
}

// For each syllable of `want`, whether one alignment of least edits matches
// it with the same syllable of `got`.
std::vector<bool> read_right(const std::u32string& want, const std::u32string& got)
{
    // Walks back from the table's last corner, taking the diagonal where it explains the cost. For
    // 가나다 read as 가다, 다 matches 다, 나 is skipped as missing, and 가 matches 가, giving true, false,
    // true.
    const auto table = edit_table(want, got);
    std::vector<bool> right(want.size());
    std::size_t i = want.size(), j = got.size();
    // When either string runs out, the syllables of `want` not yet reached keep their false.
    while (i > 0 && j > 0) {
        if (table[i][j] == table[i - 1][j - 1] + (want[i - 1] != got[j - 1])) {
            right[i - 1] = want[i - 1] == got[j - 1];
            --i, --j;
        } else if (table[i][j] == table[i - 1][j] + 1) {
            --i;
        } else {
            --j;
        }
    }
    return right;
}

}  // namespace

// Anything but a syllable marked in `shown` ends a word, so 가x나 becomes the words 가 and 나. Words
// are then packed in order into lines of at most line_cells cells; repeated words stay, and text
// without a usable syllable gives no lines.
std::vector<Line> lines_of(std::string_view utf8,
                           const std::array<bool, composition::syllable_count>& shown)
{
    std::vector<std::u32string> words;
    std::u32string word;
    const auto end_word = [&] {
        // What a word holds past line_cells is dropped, not carried to the next line, so that each
        // word fits a line by itself.
        if (!word.empty()) words.push_back(word.substr(0, line_cells));
        word.clear();
    };
    for (std::size_t at = 0; at < utf8.size();) {
        const visible_text::Decoded d = visible_text::decode(utf8, at);
        at += d.length;
        if (!d.invalid && is_syllable(d.character) &&
            shown[d.character - composition::first_syllable])
            word += d.character;
        else
            end_word();
    }
    // The text may end inside a word, with nothing after it to close it.
    end_word();
    std::vector<Line> lines;
    for (const std::u32string& w : words) {
        // The 1 is the space that joins the word to the line.
        if (!lines.empty() && lines.back().size() + 1 + w.size() <= line_cells)
            lines.back() += U' ' + w;
        else
            lines.push_back(w);
    }
    return lines;
}

// Must succeed before read(), which writes its images and lists into this folder and gives each
// batch this timeout.
bool Reader::start(std::chrono::seconds timeout, std::string& error)
{
    timeout_ = timeout;
    std::string reason;
    if (folder_.start(reason)) return true;
    error = reason;
    return false;
}

std::optional<Pages> Reader::read(const std::vector<Line>& lines, const GlyphOf& font,
                                  std::string& error, std::size_t first, std::size_t count)
{
    // Holds pointers into `lines` and to `font`, which both outlive the call below.
    std::vector<SetLine> set;
    for (const Line& line : lines) set.push_back({&line, &font});
    return read(set, error, first, count);
}

std::optional<Pages> Reader::read(const std::vector<SetLine>& lines, std::string& error,
                                  std::size_t first, std::size_t count)
{
    // Each placement of each line an image; a batch of them shared among as
    // many Tesseract processes as there are processors, each given a list of
    // names in the folder it runs in (whatever the folder's own path holds).
    Pages pages(lines.size(), first, count);
    const std::size_t images = lines.size() * count;
    const std::size_t processors = programs::processors();
    const std::size_t batch_size = processors * images_per_reader;
    for (std::size_t start = 0; start < images; start += batch_size) {
        const std::size_t batch = std::min(batch_size, images - start);
        // A short last batch gets fewer jobs than processors, so no Tesseract is given an empty
        // list.
        const std::size_t jobs = std::clamp<std::size_t>(processors, 1, batch);
        std::vector<std::string> listings(jobs);
        for (std::size_t k = 0; k < batch; ++k) {
            const std::size_t placement = first + (start + k) / lines.size();
            const SetLine& line = lines[(start + k) % lines.size()];
            const std::string name = std::to_string(k) + ".png";
            if (!folder_.write(name, drawing::png_bytes(
                                         line_image(*line.text, margins[placement], *line.font)))) {
                error = "can't write the reader's images in " + folder_.path();
                return std::nullopt;
            }
            // Images are dealt round in turn: of 7 among 3 jobs, job 0 gets 0, 3 and 6, job 1 gets
            // 1 and 4, job 2 gets 2 and 5. The results are put back by the same rule, so the two
            // must change together.
            listings[k % jobs] += name + "\n";
        }
        // Tesseract writes what it reads beside each list, as LIST.txt.
        std::vector<programs::Command> commands;
        for (std::size_t j = 0; j < jobs; ++j) {
            const std::string name = "list-" + std::to_string(j);
            if (!folder_.write(name, std::as_bytes(std::span(listings[j])))) {
                error = "can't write the reader's images in " + folder_.path();
                return std::nullopt;
            }
            // The name comes twice, as the input list and as the base of the output file; page
            // mode 7 takes each image as a single line of text.
            commands.push_back({"tesseract", name, name, "-l", "kor", "--psm", "7"});
        }
        // Each Tesseract is held to one thread, as the jobs already share out the processors.
        const std::vector<int> status = programs::run_all(
            commands, {folder_.path(), {{"OMP_THREAD_LIMIT", "1"}}, jobs, timeout_});
        for (std::size_t j = 0; j < jobs; ++j) {
            // This job's share, rounded up: 7 images among 3 jobs give 3, 2 and 2. It is at least
            // 1, since there are never more jobs than images.
            const std::size_t wanted = (batch - j + jobs - 1) / jobs;
            if (status[j] == programs::not_started) {
                error = "--read-with needs Tesseract (" + std::string(host::reader_names().needed) +
                        "), and no tesseract can be run";
                return std::nullopt;
            }
            if (status[j] == programs::timed_out) {
                error = "tesseract took more than " + std::to_string(timeout_.count()) +
                        (timeout_.count() == 1 ? " second" : " seconds") +
                        " over its lines, and was ended; --read-timeout SECONDS gives it longer";
                return std::nullopt;
            }
            std::string unread;
            const std::optional<std::vector<std::byte>> text =
                status[j] == 0 ? font_file::read_file(
                                     folder_.path_of("list-" + std::to_string(j) + ".txt"),
                                     [](std::uint64_t) { return std::string(); }, unread)
                               : std::nullopt;
            std::vector<std::u32string> read =
                text ? pages_of({reinterpret_cast<const char*>(text->data()), text->size()})
                     : std::vector<std::u32string>{};
            // Pages are matched to images by position alone, so one missing or extra page would
            // credit text to the wrong lines. A failed exit or an unreadable output file arrives
            // here too, as no pages.
            if (read.size() != wanted) {
                error = "tesseract failed (exit status " + std::to_string(status[j]) +
                        "); its Korean model is " + std::string(host::reader_names().korean_model);
                return std::nullopt;
            }
            for (std::size_t k = 0; k < wanted; ++k) {
                // Undoes the dealing: with 3 jobs, page 2 of job 1 is image 7 of the batch.
                const std::size_t image = start + j + k * jobs;
                pages.at(first + image / lines.size(), image % lines.size()) = read[k];
            }
        }
        // The next batch uses the same file names again, so this waits until every job's text has
        // been read.
        folder_.clear();
        // Tells the size of this batch, not a running total; Guide adds them up.
        if (progress_) progress_(batch);
    }
    return pages;
}

std::size_t errors(const Line& line, const std::u32string& read)
{
    return edit_table(syllables_of(line), read).back().back();
}

// Syllables are counted once for each placement in `pages`, which is why Guide::fit divides them
// by the number of placements.
Score score(const std::vector<Line>& lines, const Pages& pages)
{
    Score total;
    for (std::size_t p = pages.first(); p < pages.end(); ++p)
        for (std::size_t l = 0; l < lines.size(); ++l) {
            total.syllables += syllables_of(lines[l]).size();
            total.errors += errors(lines[l], pages.at(p, l));
        }
    return total;
}

// Adds to `lost` without clearing it, so Guide::fit gathers losses over all its rounds. A syllable
// lost in two placements of a line counts twice.
void count_lost(const std::vector<Line>& lines, const Pages& reference, const Pages& pages,
                std::vector<unsigned>& lost)
{
    for (std::size_t p = pages.first(); p < pages.end(); ++p)
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const std::u32string want = syllables_of(lines[l]);
            // A syllable misread even in the reference is not held against the other font.
            const std::vector<bool> there = read_right(want, reference.at(p, l));
            const std::vector<bool> here = read_right(want, pages.at(p, l));
            for (std::size_t i = 0; i < want.size(); ++i)
                if (there[i] && !here[i]) ++lost[want[i] - composition::first_syllable];
        }
}

}  // namespace reader
