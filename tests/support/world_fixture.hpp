#pragma once
// Builds small worlds for tests from ASCII pictures: '.' grass ("000"), '#' wall ("004"),
// '~' water ("006"), ',' slow mud ("011", speed 0.5); 'D' a closed door on grass; 'M' a creature on
// grass. Rows shorter than the grid are padded with grass.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"
#include "test_support.hpp"

namespace tw::test {

// The area file text for a picture; `extra` is merged into the top-level record (transitions, ...).
inline std::string ascii_area(const std::vector<std::string>& picture, const std::string& extra = "{}",
                              int grid_size = 40) {
    Json rows = Json::array(), items = Json::array(), mobs = Json::array();
    for (int y = 0; y < grid_size; ++y) {
        Json row = Json::array();
        for (int x = 0; x < grid_size; ++x) {
            char c = (y < static_cast<int>(picture.size()) && x < static_cast<int>(picture[y].size())) ? picture[y][x] : '.';
            row.push_back(c == '#' ? "004" : c == '~' ? "006" : c == ',' ? "011" : "000");
            if (c == 'D')
                items.push_back({{"id", "door_" + std::to_string(x) + "_" + std::to_string(y)}, {"item_type", "DOOR"},
                                 {"is_open", false}, {"grid_x", x}, {"grid_y", y}});
            if (c == 'M')
                mobs.push_back({{"id", "mob_" + std::to_string(x) + "_" + std::to_string(y)}, {"grid_x", x}, {"grid_y", y},
                                {"hp", 5}});
        }
        rows.push_back(row);
    }
    Json area = {{"area_name", "Test"}, {"grid_size", grid_size}, {"terrain_data", rows}, {"items", items}, {"mobs", mobs}};
    Json overrides = Json::parse(extra);
    for (auto& [k, v] : overrides.items()) area[k] = v;
    return area.dump();
}

// Passability for the pictures above: walls never, water only with swimming and waterbreath.
inline bool ascii_passable(const std::string& terrain, const std::vector<std::string>& traits) {
    if (terrain == "004" || terrain.empty()) return false;
    if (terrain == "006") {
        auto has = [&](const char* t) { return std::find(traits.begin(), traits.end(), t) != traits.end(); };
        return has("swimming") && has("waterbreath");
    }
    return true;
}

inline double ascii_speed(const std::string& terrain) { return terrain == "011" ? 0.5 : 1.0; }

}  // namespace tw::test
