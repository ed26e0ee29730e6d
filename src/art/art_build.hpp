#pragma once
// Runs the art build: reads the manifest, paints every terrain tile, draws every creature, item
// and player picture from the installed icon sets, and writes the PNGs the game loads. A stamp
// beside the images remembers what they were made from, so a second run with nothing changed
// does no work.
#include <filesystem>
#include <string>
#include <vector>

namespace tw::art {

// Bump when the drawing code changes what it paints, so existing images are redrawn.
inline constexpr const char* ART_BUILDER_VERSION = "4";

struct ArtBuildOptions {
    std::filesystem::path root;  // the repository root: manifest, data and node_modules are found from here
    std::filesystem::path manifest = "assets/manifest.json";
    bool force = false;  // redraw even when the stamp says everything is current
};

struct ArtBuildReport {
    bool ok = false;
    bool up_to_date = false;  // nothing was drawn: the stamp matched and every image was present
    int written = 0;
    std::vector<std::string> errors;
};

ArtBuildReport build_art(const ArtBuildOptions& options);

// The stamp for the current inputs: the manifest text, the terrain table, this tool's version and
// the version of every icon set the manifest names. Empty, with errors, when an input is missing.
std::string art_stamp(const ArtBuildOptions& options, std::vector<std::string>& errors);

// Where the stamp is kept, relative to the root.
std::filesystem::path art_stamp_path();

}  // namespace tw::art
