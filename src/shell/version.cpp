#include "shell/version.hpp"

#include "build_label.hpp"
#include "shell/paths.hpp"

namespace tw {

std::string build_label() {
    // Unpackaged runs never show a label: the source tree is not a build.
    if (!paths::is_packaged()) return "";
    return TW_BUILD_LABEL;
}

std::string baked_build_label() { return TW_BUILD_LABEL; }

std::string display_version() {
    std::string label = build_label();
    if (label.empty()) return std::string(VERSION);
    return std::string(VERSION) + "." + label;
}

bool is_release_build() { return build_label().empty(); }

}  // namespace tw
