/*
 * Turns messages into lines on standard error, with whatever a terminal shouldn't be sent written
 * as escapes. Both say and visible escape through visible_text::escape_name, and warn goes through
 * say, so callers pass plain text and must not escape it first.
 */
#include "jamofont/cli/messages.hpp"

#include <array>
#include <span>

#include "common/host.hpp"
#include "common/visible_text.hpp"

namespace cli {

std::string visible(std::string_view line)
{
    // Sized for the worst case, then cut to the length that escape_name reports.
    std::string shown(visible_text::max_escaped_size(line.size()), '\0');
    shown.resize(visible_text::escape_name(line, shown));
    return shown;
}

namespace {

constexpr std::string_view prefix = "jamofont: ";

}  // namespace

void say(std::string_view message)
{
    // Without the heap where the line fits, so that running out of memory
    // can be told.
    std::array<char, host::max_text_size> text;
    // At equality there would be no room for the line feed, so such a line takes the heap as well.
    if (prefix.size() + visible_text::max_escaped_size(message.size()) >= text.size()) {
        host::write_standard_error(std::string(prefix) + visible(message) + "\n");
        return;
    }
    prefix.copy(text.data(), prefix.size());
    const std::size_t length =
        prefix.size() +
        visible_text::escape_name(
            message, std::span(text.data() + prefix.size(), text.size() - prefix.size() - 1));
    text[length] = '\n';
    host::write_standard_error(std::string_view(text.data(), length + 1));
}

void warn(std::string_view message)
{
    // Unlike say, this builds its text on the heap.
    say("warning: " + std::string(message));
}

LeadingCells leading_cells(const std::string& font, const std::vector<std::size_t>& sets)
{
    std::string list;
    for (const std::size_t set : sets) list += (list.empty() ? "" : ", ") + std::to_string(set);
    if (sets.size() == 1)
        return {font + ": the set-leading cell of set " + list + " is not empty", "it is"};
    return {font + ": the set-leading cells of sets " + list + " are not empty", "they are"};
}

}  // namespace cli
