/*
 * Puts a word in single quotes unless it has plain characters alone; an empty word becomes '',
 * since bare it would vanish.
 */
#include "jamofont/files/shell_word.hpp"

namespace shell_word {

std::string quoted(std::string_view word)
{
    if (!word.empty() &&
        word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789_-+=.,/:@%") == std::string_view::npos)
        return std::string(word);
    std::string quoted = "'";
    // Closes the quotes, adds an escaped quote and reopens them: it's gives 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace shell_word
