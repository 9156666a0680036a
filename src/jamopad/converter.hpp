#pragma once

namespace converter {

// Converts the compact font named by the one argument into the filled font
// beside it.  Returns 0 when the conversion went through; a refusal writes
// one message to standard error and ends the process with status 1.
int run_converter(int argc, const char* const* argv);

}  // namespace converter
