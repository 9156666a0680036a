#include "output_file.hpp"

// Not yet written.
