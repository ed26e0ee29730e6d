// libFuzzer target: one data file of the game, as the asset manager loads it at start-up. The first
// byte picks the file, the rest is its text; every other file stays as shipped. Nothing may crash,
// overflow, leak or reach undefined behaviour, whatever the text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "actors/character_creation.hpp"
#include "data/assets.hpp"
#include "items/item_generator.hpp"
#include "fuzz_support.hpp"

namespace {

const char* const FILES[] = {"races.json",         "classes.json",      "skills.json",          "terrain_types.json",
                             "stat_definitions.json", "leveling_config.json", "equipment_slots.json", "combat_config.json",
                             "game_constants.json",  "mob_behaviors.xml",  "random_items.json",    "starter_kits.json"};
constexpr size_t FILE_COUNT = sizeof FILES / sizeof FILES[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tw::fuzz::Scratch scratch("data");
    if (size == 0) return 0;
    const char* file = FILES[data[0] % FILE_COUNT];
    scratch.write(file, data + 1, size - 1);
    {
        tw::fuzz::Quiet quiet;
        tw::AssetManager assets(scratch.dir(), false);
        tw::ItemGenerator generator(scratch.dir());
        (void)generator.content_problems(assets, {});
        (void)tw::load_starter_kits(scratch.dir() / "starter_kits.json");
    }
    scratch.restore(file);
    return 0;
}
