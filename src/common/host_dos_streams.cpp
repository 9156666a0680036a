// What the DOS host can't tell, apart from its other services: DOS gives no
// identity of the file behind a handle that a shell redirected.
#include "common/host.hpp"

namespace host {

StreamsInto streams_into(const char*) { return {}; }

}  // namespace host
