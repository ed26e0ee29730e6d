#pragma once
// Hazard terrain (lava and the like): once a round, whoever stands on a biting tile of the current area
// takes its damage, after resistance; flight and levitation keep a combatant clear unless the terrain
// reaches fliers (`no_flight`), and the terrain's pass trait makes a bearer immune. A creature killed
// this way outside the fight is settled by the fight's off-combat death (no experience); one of the
// fight's foes is left for the fight's next check. `hazard_bites` is the one answer to "would this tile
// hurt a mover with these traits", also used by creature movement to keep creatures off such tiles.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/tick_manager.hpp"

namespace tw {

class AssetManager;
class GameServices;

// The damage and damage type a terrain deals to a mover with `traits` each round; nothing when it is safe.
std::optional<std::pair<int64_t, std::string>> hazard_bites(const AssetManager& assets, std::string_view terrain_id,
                                                            const std::vector<std::string>& traits);

class TerrainHazardManager : public TickListener {
public:
    explicit TerrainHazardManager(GameServices& services);

    void on_tick(int64_t tick_number) override;
    std::string listener_name() const override { return "TerrainHazardManager"; }

private:
    GameServices& services_;
};

}  // namespace tw
