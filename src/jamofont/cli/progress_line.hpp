// How far a long run has come, on one line of standard error rewritten in
// place, where standard error is a terminal (nothing of it otherwise).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "jamofont/import/guided_fit.hpp"

namespace progress_line {

// "fit 3 of 7: 120 of 500 lines read, about 4 min to the redrawing".
std::string text_of(const guided_fit::Progress& progress);

class Line {
public:
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    Line() = default;
    ~Line() { clear(); }
    // Shows `text` in place of the line shown before.
    void show(std::string_view text);
    // Erases the line, so that what comes next starts on a clean one.
    void clear();

private:
    std::size_t shown_ = 0;  // the width of what is on the line
};

}  // namespace progress_line
