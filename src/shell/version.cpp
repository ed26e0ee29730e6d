#include "shell/version.hpp"

#include "shell/paths.hpp"

namespace tw {

std::string build_label() {
#ifdef TW_BUILD_LABEL
    // Unpackaged runs never show a label: the source tree is not a build.
    if (!paths::is_packaged()) return "";
    return TW_BUILD_LABEL;
#else
    return "";
#endif
}

std::string display_version() {
    std::string label = build_label();
    if (label.empty()) return std::string(VERSION);
    return std::string(VERSION) + "." + label;
}

bool is_release_build() { return build_label().empty(); }

}  // namespace tw
