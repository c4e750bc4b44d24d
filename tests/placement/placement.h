#pragma once
#include <string>

namespace nm::placement {
// Empty when the tests run on an X server with a window manager; else why they cannot.
inline std::string& skipReason() {
    static std::string reason;
    return reason;
}
} // namespace nm::placement
