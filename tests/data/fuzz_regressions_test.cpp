// Inputs that once broke a loader, replayed the way the fuzz targets of fuzz/ feed them: a data file
// replacing one shipped file, or an area file replacing the hub. Each must load with warnings at most.
// A crashing input scripts/fuzz.sh finds joins this table (as text, or as bytes in hex).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "actors/character_creation.hpp"
#include "data/assets.hpp"
#include "world/content_requirements.hpp"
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

// Bytes written as hexadecimal digits (inputs with control bytes stay readable here).
std::string from_hex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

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
        FuzzCase{"NotJson", "races.json", std::string("\xff\xfe{[\"", 5)},
        // Reported by fuzz_data_files as a slow unit on a machine starved of memory; 0.7 s when replayed.
        FuzzCase{"SlowEquipmentSlots", "equipment_slots.json",
                 from_hex(
                          "7b0a20202267726964223a207b0a2020202022726f7773223a2031302c0a2020202022636f6c73223a20370a20207d2c0a20"
                          "2022776561725f747920202022636f6c73223a20370a20207d2c0a202022776561725f7479706573223a205b0a2020202022"
                          "68656164222c0a20202020226e65636b222c0a2020202022636861726d222c0a2020202022746f72736f222c0a2020202022"
                          "302c0a2020202022636f6c73223a0a7d0a")},
        // Reported by fuzz_data_files as a timeout on a machine starved of memory; 0.7 s when replayed.
        FuzzCase{"TimedOutEquipmentSlots", "equipment_slots.json",
                 from_hex(
                          "7b0a2020226772696491fe1b00406000002022726f7773223a2031302c0a2020202022636f61640000000000000000000000"
                          "000000000000000000000000000000000000000000000000001900000000000000652e222c0a2020202022706c6179737479"
                          "6c65223a202241207374656164792066726f6e742d6c696e652066696e676572222c0a20202020226c656773222c0a202020"
                          "2022666565742220205d0a7d0a")},
        // The same, from a later run.
        FuzzCase{"TimedOutEquipmentSlotsAgain", "equipment_slots.json",
                 from_hex(
                          "7b0a20202267726964223a207b0a2020203b22726f7773223a2031302c0a2020202022636f6c73223a20370a101020226865"
                          "6164222c0a20202021226e65636b222c0a2020202022636861726d616e64222c0a202020202268616e6473222c0a20202020"
                          "2266696e676572222c0a20202020226c656773222c0a202020202266656574220a202020202022726f696e676572222c0a20"
                          "202020226c656773222c0a202020202266656574220a20205d0a7d0a")}),
    [](const ::testing::TestParamInfo<FuzzCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
