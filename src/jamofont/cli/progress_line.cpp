/*
 * Words a run's progress and keeps it on a single line of standard error. Text from text_of suits
 * show, which writes it over the previous text; clear wipes it again. Both rest on shown_, the
 * width last written: show uses it to cover the tail of longer text, clear to see whether anything
 * needs erasing.
 */
#include "jamofont/cli/progress_line.hpp"

#include "common/host.hpp"

namespace progress_line {
namespace {

// "40 s", "12 min", "2 h 5 min".
std::string duration(std::chrono::seconds time)
{
    const long long seconds = time.count();
    if (seconds < 60) return std::to_string(seconds) + " s";
    // Rounds to the nearest minute: 89 s gives (89 + 30) / 60 = 1 min, 90 s gives 2 min. Hours
    // start at 120 minutes, so 125 reads "2 h 5 min".
    const long long minutes = (seconds + 30) / 60;
    if (minutes < 120) return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

// Characters on the terminal: UTF-8's lead bytes.
std::size_t width_of(std::string_view text)
{
    std::size_t width = 0;
    for (const char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

}  // namespace

std::string text_of(const guided_fit::Progress& progress)
{
    using Step = guided_fit::Progress::Step;
    std::string text;
    switch (progress.step) {
        case Step::source:
            text = "reading the source's glyphs";
            break;
        case Step::fit:
            text = "fit " + std::to_string(progress.number) + " of " + std::to_string(progress.of);
            break;
        case Step::redrawing:
            text = "redrawing cell " + std::to_string(progress.number) + " of " +
                   std::to_string(progress.of);
            break;
    }
    text += ": " + std::to_string(progress.lines_read) + " of " + std::to_string(progress.lines) +
            " lines read";
    if (progress.left)
        text += progress.step == Step::redrawing
                    ? ", at most about " + duration(*progress.left) + " left"
                    : ", about " + duration(*progress.left) + " to the redrawing";
    return "jamofont: " + text;
}

void Line::show(std::string_view text)
{
    const std::size_t width = width_of(text);
    std::string line(1, '\r');
    line += text;
    // Without the spaces, the end of a longer text would stay visible: 42 characters after 50 need
    // 8.
    if (width < shown_) line.append(shown_ - width, ' ');
    // What is shown here is never worth failing the run for.
    host::write_standard_error(line);
    shown_ = width;
}

void Line::clear()
{
    if (shown_ == 0) return;
    // The spaces cover the text; the last carriage return brings the cursor back to the first
    // column.
    std::string blank(shown_ + 2, ' ');
    blank.front() = blank.back() = '\r';
    host::write_standard_error(blank);
    shown_ = 0;
}

}  // namespace progress_line
