/*
 * Maps the platform enum to its lowercase names and back, and picks the host's value at compile
 * time from preprocessor macros.
 */
#include "updates/update_types.hpp"

namespace tw::updates {

const char* platform_name(UpdatePlatform platform) {
    switch (platform) {
    case UpdatePlatform::Windows: return "windows";
    case UpdatePlatform::MacOS: return "macos";
    case UpdatePlatform::Linux: return "linux";
    }
    return "linux";
}

std::optional<UpdatePlatform> platform_from_name(std::string_view name) {
    // Comparing with platform_name keeps both directions in step; matching is exact, so "Windows"
    // gives nullopt.
    for (UpdatePlatform p : {UpdatePlatform::Linux, UpdatePlatform::Windows, UpdatePlatform::MacOS})
        if (name == platform_name(p)) return p;
    return std::nullopt;
}

UpdatePlatform host_platform() {
#if defined(_WIN32)
    return UpdatePlatform::Windows;
#elif defined(__APPLE__)
    return UpdatePlatform::MacOS;
#else
    return UpdatePlatform::Linux;
#endif
}

}  // namespace tw::updates
