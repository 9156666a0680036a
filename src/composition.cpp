#include "composition.hpp"

// Not yet written.
