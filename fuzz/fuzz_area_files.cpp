// libFuzzer target: one area file, read by the world's loader and then audited by the content check's
// world audit (the shipped data files loaded once). Nothing may crash, overflow, leak or reach
// undefined behaviour, whatever the text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "data/assets.hpp"
#include "world/content_requirements.hpp"
#include "fuzz_support.hpp"
#include "world/world.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A world of the hub alone (and the limbo area the starting kit comes from), so each input is
    // judged on its own and quickly.
    static const tw::fuzz::Scratch scratch("areas", {"limbo.area"});
    static const bool world_files = [] {
        const std::string grid = R"({"areas": {"0,0": "test-hub"}})", limbo = R"({"areas": {}})";
        scratch.write("tarnwick.world", reinterpret_cast<const uint8_t*>(grid.data()), grid.size());
        scratch.write("limbo.world", reinterpret_cast<const uint8_t*>(limbo.data()), limbo.size());
        return true;
    }();
    (void)world_files;
    static const std::unique_ptr<tw::AssetManager> assets = [] {
        tw::fuzz::Quiet quiet;
        return std::make_unique<tw::AssetManager>(tw::fuzz::shipped_dir("data"), false);
    }();
    // The fuzzed file takes the place of the hub, which every world loads first.
    scratch.write("test-hub.area", data, size);
    {
        tw::fuzz::Quiet quiet;
        tw::World world(scratch.dir());
        world.load_area("test-hub");
        (void)tw::world_content_problems(*assets, world, std::set<std::string>{});
    }
    return 0;
}
