#include "font_file.hpp"

// Not yet written.
