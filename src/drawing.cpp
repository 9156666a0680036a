#include "drawing.hpp"

// Not yet written.
