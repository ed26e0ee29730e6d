// Inputs that once broke a loader, replayed the way the fuzz targets of fuzz/ feed them: a data file
// replacing one shipped file, or an area file replacing the hub. Each must load with warnings at most.
// A crashing input scripts/fuzz.sh finds joins this table (as text, or as bytes in hex).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "actors/character_creation.hpp"
#include "data/assets.hpp"
#include "data/content_requirements.hpp"
#include "fixture_assets.hpp"
#include "items/item_generator.hpp"
#include "world/world.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

struct FuzzCase {
    const char* name;
    const char* file;   // a data file name, or "test-hub.area"
    std::string text;
};

std::string nested(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

class FuzzRegression : public ::testing::TestWithParam<FuzzCase> {};

TEST_P(FuzzRegression, LoadsWithoutHarm) {
    const FuzzCase& c = GetParam();
    test::TempDir dir;
    fs::copy(fs::path(TW_SOURCE_DIR) / "data", dir.path() / "data", fs::copy_options::recursive);
    fs::create_directories(dir.path() / "areas");
    fs::copy_file(fs::path(TW_SOURCE_DIR) / "areas" / "limbo.area", dir.path() / "areas" / "limbo.area");
    dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub"}})");
    dir.write("areas/limbo.world", R"({"areas": {}})");
    bool area = std::string(c.file).ends_with(".area");
    dir.write(std::string(area ? "areas/" : "data/") + c.file, c.text);

    test::CaptureStdout quiet;
    AssetManager assets(dir.path() / "data", false);
    ItemGenerator generator(dir.path() / "data");
    (void)generator.content_problems(assets, {});
    (void)load_starter_kits(dir.path() / "data" / "starter_kits.json");
    World world(dir.path() / "areas");
    world.load_area("test-hub");
    (void)world_content_problems(assets, world, std::set<std::string>{});
    SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FuzzRegression,
    ::testing::Values(
        FuzzCase{"LongWearType", "equipment_slots.json", R"({"wear_types": [")" + std::string(50000, 'a') + R"("]})"},
        FuzzCase{"DeepStarterKits", "starter_kits.json", R"({"kits": )" + nested(100000) + "}"},
        FuzzCase{"CreatureFarWest", "test-hub.area",
                 R"({"grid_size": 40, "mobs": [{"id": "w", "grid_x": -2147483649, "grid_y": 0, "hp": 9223372036854775807}]})"},
        FuzzCase{"LandingFarOut", "test-hub.area",
                 R"({"grid_size": 40, "transitions": [{"source_x": 1, "source_y": 1, "dest_file": "test-hub.area",
                     "dest_x": 1099511627776, "dest_y": 0}]})"},
        FuzzCase{"NotJson", "races.json", std::string("\xff\xfe{[\"", 5)}),
    [](const ::testing::TestParamInfo<FuzzCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
