#pragma once
// The program's version, its optional build label and the display version shown to the player.
#include <string>
#include <string_view>

namespace tw {

inline constexpr std::string_view VERSION = "0.2.12";

// The label baked in by the build scripts; always empty when running from the source tree unpackaged.
std::string build_label();
// The label as baked in, whether or not this run is packaged (empty for a shipped release).
std::string baked_build_label();
// "0.2.12", or "0.2.12.<label>" when a label exists.
std::string display_version();
// A release build carries no label.
bool is_release_build();

}  // namespace tw
