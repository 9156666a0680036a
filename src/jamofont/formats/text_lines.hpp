// A text read line by line, as the import's readers take their sources:
// a line feed ends a line, a carriage return before it is dropped, and
// lines are counted from 1 for the messages that name them.
#pragma once

#include <cstddef>
#include <string_view>

namespace text_lines {

class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    // The next line, without its line feed or trailing carriage return;
    // false at the end of the text.
    bool next(std::string_view& line)
    {
        if (at_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(at_, end - at_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at_ = end + 1;
        ++number_;
        return true;
    }
    // The number of the line `next` gave last; 0 before the first.
    std::size_t number() const { return number_; }

private:
    std::string_view text_;
    std::size_t at_ = 0, number_ = 0;
};

}  // namespace text_lines
