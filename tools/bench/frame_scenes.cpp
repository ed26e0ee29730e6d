#include "frame_scenes.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "data/utilities.hpp"
#include "shell/game.hpp"
#include "ui/range_indicator.hpp"
#include "ui/renderer.hpp"
#include "ui/ui.hpp"
#include "world/world.hpp"

namespace bench {

namespace {

// The creature of the current area nearest the player among those in sight.
tw::RecordPtr nearest_in_sight(tw::Game& game) {
    tw::Area* area = game.world().current_area();
    if (!area || !game.renderer()) return nullptr;
    const tw::Player& p = game.player();
    tw::RecordPtr best;
    int64_t best_d = 0;
    for (const tw::RecordPtr& mob : area->mobs) {
        int64_t x = tw::get_int(*mob, "grid_x", -1), y = tw::get_int(*mob, "grid_y", -1);
        if (x < 0 || y < 0 || !game.renderer()->fov().is_seen(*area, static_cast<int>(x), static_cast<int>(y))) continue;
        int64_t d = std::max(std::abs(x - static_cast<int64_t>(p.x)), std::abs(y - static_cast<int64_t>(p.y)));
        if (!best || d < best_d) best = mob, best_d = d;
    }
    return best;
}

// Rests the virtual pointer on a tile of the current area, at its centre.
void point_at(tw::Game& game, int tx, int ty) {
    std::optional<tw::Camera> cam = tw::world_view_camera(game.services());
    if (!cam) return;
    SDL_Point o = cam->tile_origin(tx, ty);
    game.set_virtual_pointer(SDL_Point{o.x + cam->tile / 2, o.y + cam->tile / 2});
}

}  // namespace

const std::vector<Scene>& all_scenes() {
    static const std::vector<Scene> scenes{Scene::ordinary, Scene::fight, Scene::menu};
    return scenes;
}

std::string scene_name(Scene scene) {
    switch (scene) {
    case Scene::ordinary: return "ordinary";
    case Scene::fight: return "fight";
    case Scene::menu: return "menu";
    }
    return "?";
}

void unstage(tw::Game& game) {
    if (tw::CombatManager* combat = game.combat_manager(); combat && combat->in_combat) {
        for (const tw::RecordPtr& mob : combat->combatants)
            if (mob && mob->is_object()) mob->erase("in_combat");
        combat->combatants.clear();
        combat->target = nullptr;
        combat->attacker = nullptr;
        combat->in_combat = false;
    }
    if (game.ui() && game.ui()->skill_menu_visible()) game.ui()->toggle_skill_menu();
    game.set_virtual_pointer(std::nullopt);
}

void stage(tw::Game& game, Scene scene) {
    unstage(game);
    // Drawn once, so sight is current for the choice of foe and the hover card's wait starts.
    game.render();
    if (scene == Scene::menu) {
        if (game.ui() && !game.ui()->skill_menu_visible()) game.ui()->toggle_skill_menu();
        return;
    }
    if (scene != Scene::fight) return;
    tw::RecordPtr foe = nearest_in_sight(game);
    int fx = foe ? static_cast<int>(tw::get_int(*foe, "grid_x")) : static_cast<int>(game.player().x) + 1;
    int fy = foe ? static_cast<int>(tw::get_int(*foe, "grid_y")) : static_cast<int>(game.player().y);
    point_at(game, fx, fy);
    game.render();
    // The card shows once the pointer has rested: the clock moves on with the inventory open, where the
    // world stands still.
    if (game.ui()) {
        game.ui()->toggle_inventory();
        game.update(game.now_ms() + 600);
        game.ui()->toggle_inventory();
    }
    if (tw::CombatManager* combat = game.combat_manager(); combat && foe) {
        combat->in_combat = true;
        combat->attacker = &game.player();
        combat->combatants.push_back(foe);
        combat->target = foe;
        (*foe)["in_combat"] = true;
    }
}

}  // namespace bench
