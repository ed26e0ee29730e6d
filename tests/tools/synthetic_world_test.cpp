// The bench's bigger world: the shipped areas where they are, generated ones around them, every id of a
// creature or an item once in the whole world, and a game that comes to life on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "synthetic_world.hpp"
#include "data/json_reader.hpp"
#include "data/utilities.hpp"
#include "shell/game.hpp"
#include "test_support.hpp"
#include "world/world.hpp"

namespace tw {

TEST(SyntheticWorld, GrowsAroundTheShippedOneWithEveryIdOnceAndComesToLife) {
    namespace fs = std::filesystem;
    Json shipped = read_json_file(paths::get_areas_dir() / "tarnwick.world");
    const int shipped_areas = static_cast<int>(shipped.at("areas").size());
    bench::SyntheticWorld w = bench::build_synthetic_world(shipped_areas + 6, 7);
    ASSERT_EQ(w.areas, shipped_areas + 6);
    EXPECT_EQ(w.generated, 6);

    Json grid = read_json_file(w.base / "areas" / "tarnwick.world").at("areas");
    ASSERT_EQ(static_cast<int>(grid.size()), w.areas);
    for (const auto& [cell, id] : shipped.at("areas").items()) EXPECT_EQ(grid.at(cell), id) << cell;
    // Every placed creature and item of the main grid, by id: none twice.
    std::map<std::string, std::string> seen;
    for (const auto& [cell, id] : grid.items()) {
        Json area = read_json_file(w.base / "areas" / (id.get<std::string>() + ".area"));
        for (const char* list : {"mobs", "items"})
            for (const Json& rec : area.value(list, Json::array())) {
                std::string rid = get_str(rec, "id");
                if (rid.empty()) continue;
                auto [it, fresh] = seen.emplace(rid, id.get<std::string>());
                EXPECT_TRUE(fresh) << rid << " in " << id << " and in " << it->second;
            }
    }
    {
        test::BaseDirGuard guard(w.base);
        test::CaptureStdout quiet;
        Game game(true);
        EXPECT_EQ(static_cast<int>(game.world().world_grid().size()), w.areas);
        EXPECT_EQ(game.world().current_area_id(), "test-hub");
    }
    // The same size and seed make the same world.
    std::string first = read_text_file(w.base / "areas" / "tarnwick.world");
    fs::path one_area;
    for (const auto& [cell, id] : grid.items())
        if (id.get<std::string>().rfind("gen-", 0) == 0) one_area = w.base / "areas" / (id.get<std::string>() + ".area");
    ASSERT_FALSE(one_area.empty());
    std::string area_text = read_text_file(one_area);
    bench::SyntheticWorld again = bench::build_synthetic_world(shipped_areas + 6, 7);
    EXPECT_EQ(read_text_file(again.base / "areas" / "tarnwick.world"), first);
    EXPECT_EQ(read_text_file(one_area), area_text);
    std::error_code ec;
    fs::remove_all(again.base, ec);
}

}  // namespace tw
