#pragma once
// A proof sheet of every image the art build made, for a person to judge by eye: each terrain tiled
// three by three (seams show at once), each creature over several terrains at two zoom levels,
// each item at the size it lies on the ground, the player and the window icon, and a small mock
// scene of the world view.
#include <filesystem>
#include <string>
#include <vector>

#include "art/art_manifest.hpp"
#include "art/pixel_canvas.hpp"

namespace tw::art {

// Reads the images from disk (as the game will) under `root`; a missing image is one error and
// leaves a gap.
PixelCanvas make_contact_sheet(const std::filesystem::path& root, const ArtManifest& manifest,
                               std::vector<std::string>& errors);

}  // namespace tw::art
