#pragma once
// Builds a creature, item or player picture from icon-set silhouettes in one consistent look:
// a gradient fill lit from above, a bevel on the lit edges, a dark outline, a soft drop shadow and,
// for some styles, a round plate behind the figure so it reads on any terrain.
#include <map>
#include <string>
#include <vector>

#include "art/art_manifest.hpp"
#include "art/icon_set.hpp"
#include "art/pixel_canvas.hpp"

namespace tw::art {

using IconSets = std::map<std::string, IconSet>;

// One error, naming the manifest entry, for every layer whose icon its set does not have.
void check_icon_names(const ArtManifest& manifest, const IconSets& sets, std::vector<std::string>& errors);

// Draws `entry` in `style`; an empty canvas with `error` set when an icon cannot be drawn.
PixelCanvas paint_icon(const IconEntry& entry, const IconStyle& style, const IconSets& sets, std::string* error);

}  // namespace tw::art
