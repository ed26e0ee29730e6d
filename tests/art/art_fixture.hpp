#pragma once
// A tiny installed icon set and repository root for art tests: no npm needed.
#include <string>

#include "test_support.hpp"

namespace tw::test {

// Writes node_modules/@iconify-json/test-icons (icons "square" and "dot", alias "box"), an empty
// terrain table, and `manifest` as assets/manifest.json under `root`.
inline void write_art_root(const TempDir& root, const std::string& manifest) {
    root.write("node_modules/@iconify-json/test-icons/icons.json", R"({
        "prefix": "test-icons", "width": 24, "height": 24,
        "icons": {
            "square": {"body": "<path fill=\"currentColor\" d=\"M4 4h16v16H4z\"/>"},
            "dot": {"body": "<circle cx=\"12\" cy=\"12\" r=\"6\" fill=\"currentColor\"/>"}
        },
        "aliases": {"box": {"parent": "square", "hFlip": true}}
    })");
    root.write("node_modules/@iconify-json/test-icons/package.json", R"({"name": "@iconify-json/test-icons", "version": "1.0.0"})");
    root.write("node_modules/@iconify-json/test-icons/info.json",
               R"({"name": "Test Icons", "author": {"name": "Test Author"}, "license": {"title": "MIT"}})");
    root.write("data/terrain_types.json", "[]");
    root.write("assets/manifest.json", manifest);
}

// A small sound manifest: one terrain, one item, one creature on a plate.
inline const char* SMALL_ART_MANIFEST = R"({
    "tile_size": 16,
    "icon_sets": {"test-icons": "node_modules/@iconify-json/test-icons"},
    "styles": {
        "item": {"size": 32, "padding": 4, "outline": "#101010", "shadow": "#00000080"},
        "beast": {"size": 32, "padding": 4, "backdrop": {"inner": "#202040", "rim": "#a03030"}}
    },
    "terrain": {"grass": {"painter": "grass", "colors": ["#204020", "#306030", "#408040", "#60a060"]}},
    "icons": {
        "items/block": {"style": "item", "icon": "test-icons:square", "fill": "#c08040"},
        "mobs/blob": {"style": "beast", "icon": "test-icons:dot", "fill": "#40c040"}
    }
})";

}  // namespace tw::test
