/*
 * Turns the host's refusal into a short phrase for a message to include. The views point at string
 * literals, so they stay valid for the whole run; the default one is empty, with a null data
 * pointer.
 */
#include "jamofont/files/reasons.hpp"

namespace reasons {

std::string_view words(host::Reason reason)
{
    switch (reason) {
        case host::Reason::not_found:
            return "no such file";
        case host::Reason::permission_denied:
            return "permission denied";
        case host::Reason::link_loop:
            return "too many levels of symbolic links";
        case host::Reason::name_too_long:
            return "the name is too long";
        case host::Reason::not_a_folder:
            return "a part of its path is not a folder";
        case host::Reason::in_use:
            return "it is in use by another program";
        default:
            return {};
    }
}

}  // namespace reasons
