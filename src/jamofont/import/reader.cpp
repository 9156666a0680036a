// Reading lines set in a font with Tesseract, as a person reads them: whole
// lines, at the font's own size, a white margin around them.
#include "jamofont/import/reader.hpp"

#include <algorithm>
#include <fstream>
#include <cstdint>
#include <iterator>
#include <random>
#include <system_error>

#include "common/visible_text.hpp"
#include "jamofont/pictures/drawing.hpp"
#include "jamofont/files/font_file.hpp"
#include "jamofont/files/programs.hpp"

namespace reader {
namespace {

constexpr std::size_t cell = composition::glyph_width;
// Blank pixels left and right of a line, and above and below it in each
// placement in turn.
constexpr std::size_t side_margin = 6;
constexpr std::array<std::array<std::size_t, 2>, placements> margins{
    {{6, 6}, {5, 7}, {7, 5}, {5, 5}, {7, 7}}};

bool is_syllable(char32_t c)
{
    return c >= composition::first_syllable && c <= composition::last_syllable;
}

drawing::Image line_image(const Line& line, std::size_t line_number,
                          std::array<std::size_t, 2> margin, const Reader::GlyphOf& glyph_of)
{
    drawing::Image image{cell * line.size() + 2 * side_margin, cell + margin[0] + margin[1], {}};
    image.pixels.assign(image.width * image.height, drawing::paper);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!is_syllable(line[i])) continue;
        const composition::Glyph glyph = glyph_of(line_number, line[i] - composition::first_syllable);
        for (std::size_t y = 0; y < composition::glyph_height; ++y)
            for (std::size_t x = 0; x < cell; ++x)
                if (composition::pixel(glyph, x, y))
                    image.pixels[(margin[0] + y) * image.width + side_margin + i * cell + x] =
                        drawing::ink;
    }
    return image;
}

bool write_bytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.close();
    return bool(file);
}

// The syllables of each page of Tesseract's text (pages end with a form feed).
std::vector<std::u32string> pages_of(std::string_view text)
{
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
            blank = blank && (d.character == U' ' || d.character == U'\n' || d.character == U'\r');
        }
    }
    if (blank) pages.pop_back();  // what follows the last form feed
    return pages;
}

// A path as UTF-8, the text of messages and of other programs' arguments
// (on Windows, path::string() is in the ANSI code page, and may fail).
std::string utf8_of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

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
    const auto table = edit_table(want, got);
    std::vector<bool> right(want.size());
    std::size_t i = want.size(), j = got.size();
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

std::vector<Line> lines_of(std::string_view utf8,
                           const std::array<bool, composition::syllable_count>& shown)
{
    std::vector<std::u32string> words;
    std::u32string word;
    const auto end_word = [&] {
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
    end_word();
    std::vector<Line> lines;
    for (const std::u32string& w : words) {
        if (!lines.empty() && lines.back().size() + 1 + w.size() <= line_cells)
            lines.back() += U' ' + w;
        else
            lines.push_back(w);
    }
    return lines;
}

bool Reader::start(std::string& error)
{
    std::error_code failure;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(failure);
    std::random_device random;
    for (int attempt = 0; !failure && attempt < 16; ++attempt) {
        std::filesystem::path folder = temporary / ("jamofont-reading-" + std::to_string(random()));
        if (std::filesystem::create_directory(folder, failure)) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, failure);
            folder_ = folder;
            return true;
        }
    }
    error = "can't make a folder for the reader's images in the temporary folder" +
            (failure ? ": " + failure.message() : std::string());
    return false;
}

Reader::~Reader()
{
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::optional<Pages> Reader::read(const std::vector<Line>& lines, const GlyphOf& glyph_of,
                                  std::string& error, std::size_t first, std::size_t count)
{
    // Each placement of each line an image; the images shared among as
    // many Tesseract processes as there are processors, each given a list.
    const std::size_t images = lines.size() * count;
    const std::size_t jobs = std::clamp<std::size_t>(programs::processors(), 1, images);
    const std::string batch = std::to_string(batches_++);
    std::vector<std::string> listings(jobs);
    for (std::size_t k = 0; k < images; ++k) {
        const std::filesystem::path path = folder_ / (batch + "-" + std::to_string(k) + ".png");
        const std::vector<std::byte> png = drawing::png_bytes(
            line_image(lines[k % lines.size()], k % lines.size(), margins[first + k / lines.size()],
                       glyph_of));
        if (!write_bytes(path, {reinterpret_cast<const char*>(png.data()), png.size()})) {
            error = "can't write the reader's images in " + utf8_of(folder_);
            return std::nullopt;
        }
        listings[k % jobs] += utf8_of(path) + "\n";
    }
    // Tesseract writes what it reads beside each list, as LIST.txt.
    std::vector<programs::Command> commands;
    std::vector<std::filesystem::path> outputs;
    for (std::size_t j = 0; j < jobs; ++j) {
        const std::string name = batch + "-list-" + std::to_string(j);
        if (!write_bytes(folder_ / name, listings[j])) {
            error = "can't write the reader's images in " + utf8_of(folder_);
            return std::nullopt;
        }
        commands.push_back({"tesseract", utf8_of(folder_ / name), utf8_of(folder_ / name), "-l",
                            "kor", "--psm", "7"});
        outputs.push_back(folder_ / (name + ".txt"));
    }
    const std::vector<int> status = programs::run_all(commands, {{"OMP_THREAD_LIMIT", "1"}}, jobs);
    Pages pages(images);
    for (std::size_t j = 0; j < jobs; ++j) {
        if (status[j] == programs::not_started) {
            error = "--read-with needs Tesseract (tesseract-ocr, with tesseract-ocr-kor), "
                    "and no tesseract can be run";
            return std::nullopt;
        }
        std::string unread;
        const std::optional<std::vector<std::byte>> text =
            status[j] == 0 ? font_file::read_file(
                                 utf8_of(outputs[j]), [](std::uint64_t) { return std::string(); },
                                 unread)
                           : std::nullopt;
        std::vector<std::u32string> read =
            text ? pages_of({reinterpret_cast<const char*>(text->data()), text->size()})
                 : std::vector<std::u32string>{};
        const std::size_t wanted = (images - j + jobs - 1) / jobs;
        if (read.size() != wanted) {
            error = "tesseract failed (exit status " + std::to_string(status[j]) +
                    "); its Korean model is tesseract-ocr-kor";
            return std::nullopt;
        }
        for (std::size_t k = 0; k < wanted; ++k) pages[j + k * jobs] = read[k];
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored))
        std::filesystem::remove(entry.path(), ignored);
    return pages;
}

Score score(const std::vector<Line>& lines, const Pages& pages)
{
    Score total;
    for (std::size_t k = 0; k < pages.size(); ++k)
        total.syllables += syllables_of(lines[k % lines.size()]).size();
    for (const std::size_t errors : page_errors(lines, pages)) total.errors += errors;
    return total;
}

std::vector<std::size_t> page_errors(const std::vector<Line>& lines, const Pages& pages)
{
    std::vector<std::size_t> errors;
    for (std::size_t k = 0; k < pages.size(); ++k)
        errors.push_back(edit_table(syllables_of(lines[k % lines.size()]), pages[k]).back().back());
    return errors;
}

void count_lost(const std::vector<Line>& lines, const Pages& reference, const Pages& pages,
                std::vector<unsigned>& lost)
{
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const std::u32string want = syllables_of(lines[k % lines.size()]);
        const std::vector<bool> there = read_right(want, reference[k]);
        const std::vector<bool> here = read_right(want, pages[k]);
        for (std::size_t i = 0; i < want.size(); ++i)
            if (there[i] && !here[i]) ++lost[want[i] - composition::first_syllable];
    }
}

}  // namespace reader
