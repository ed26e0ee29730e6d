#pragma once
// The folders the game reads from and writes to. Content folders are read-only; everything written
// lives under saves/. From the build tree the base is the source tree; an installed game uses the
// folder of its executable (or the folder holding the .app on macOS).
#include <filesystem>
#include <string>

namespace tw::paths {

namespace fs = std::filesystem;

// Called once at start with argv[0]; decides packaged or not and the base folder.
void init(const char* argv0);
// Overrides the base folder (tests, `twdrive --base`).
void set_base_dir(const fs::path& base);

bool is_packaged();
fs::path get_base_dir();
fs::path get_data_dir();
fs::path get_areas_dir();
fs::path get_assets_dir();
fs::path get_saves_dir();
fs::path get_bundle_dir();
// The running program's file (empty before init).
fs::path get_executable_path();

// True when `name` is one plain path component: letters, digits, '_', '-', '.', not leading '.'.
bool is_plain_component(const std::string& name);

}  // namespace tw::paths
