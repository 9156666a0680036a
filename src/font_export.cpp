#include "font_export.hpp"

// Not yet written.
