// The automated player reading the game: where things are, what it may fight, its pools and its pack.
#include "watch/watch_bot.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/combat_ai.hpp"
#include "combat/combat_manager.hpp"
#include "commands/attack_command.hpp"
#include "commands/open_command.hpp"
#include "commands/talk_command.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"
#include "shell/game.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_targeting.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/renderer.hpp"
#include "ui/skill_bar.hpp"
#include "ui/ui.hpp"
#include "world/consider.hpp"
#include "world/los.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"
#include "watch/watch_types.hpp"

namespace tw {

using namespace watch_tuning;

namespace watch_tuning {

// Looks up each of the item's skills and accepts a match on either the skill type or the effect.
// Items without a skill list, and skill ids the assets do not know, count as no match.
bool is_potion_of_healing(const AssetManager& assets, const Json& item) {
    const Json* skills = find_key(item, "skills");
    if (!skills || !skills->is_array()) return false;
    for (const Json& s : *skills) {
        std::string id = get_str(s, "skill_id");
        const Json* record = assets.get_skill(id);
        if (record && (get_str(*record, "skill_type") == SKILL_TYPE_HEALING || get_str(*record, "effect") == EFFECT_HEAL))
            return true;
    }
    return false;
}

// The wanted effect is compared with both the effect and the type field of each skill record, so a
// record that names it in either place is found.
bool has_skill_effect(const AssetManager& assets, const Json& item, std::string_view effect) {
    const Json* skills = find_key(item, "skills");
    if (!skills || !skills->is_array()) return false;
    for (const Json& s : *skills) {
        const Json* record = assets.get_skill(get_str(s, "skill_id"));
        if (record && (get_str(*record, "effect") == effect || get_str(*record, "skill_type") == effect)) return true;
    }
    return false;
}

}  // namespace watch_tuning


// ---------------------------------------------------------------------------------------------------
// Reading the game

std::optional<std::pair<int64_t, int64_t>> WatchBot::global_tile(const std::string& area, int x, int y) const {
    // Puts tiles of different areas on one scale: grid cell times area size plus the tile. With a
    // size of 50, tile (3, 4) in cell (2, -1) becomes (103, -46). None when the area is not live.
    World& world = game_.world();
    Area* a = world.get_live_area(area);
    if (!a) return std::nullopt;
    std::optional<Cell> cell = world.grid_position_of(area);
    Cell c = cell ? *cell : Cell{0, 0};
    // Areas outside the game world and limbo have no shared grid, so they are placed at the
    // origin. Their results must not be compared with those of other areas; relative_tile() guards
    // against that.
    if (!world.is_game_world_area(area) && !world.is_limbo_area(area)) c = Cell{0, 0};
    return std::pair<int64_t, int64_t>{c.first * a->grid_size + x, c.second * a->grid_size + y};
}

std::optional<std::pair<int, int>> WatchBot::relative_tile(const std::string& area, int x, int y) const {
    World& world = game_.world();
    const Player& p = game_.player();
    // Inside the player's own area the tile is already right, and no live area is needed to say
    // so.
    if (area == p.area_id) return std::pair<int, int>{x, y};
    auto there = global_tile(area, x, y);
    auto here = global_tile(p.area_id, 0, 0);
    if (!there || !here) return std::nullopt;
    // Both areas must lie on the same grid, game world or limbo, since equal numbers on different
    // grids do not mean nearness.
    bool same = (world.is_game_world_area(area) && world.is_game_world_area(p.area_id)) ||
                (world.is_limbo_area(area) && world.is_limbo_area(p.area_id));
    if (!same) return std::nullopt;
    // The result can be negative or beyond the area's edge. With a size of 50, tile (48, 10) of
    // the area just west of the player's comes out as (-2, 10).
    return std::pair<int, int>{static_cast<int>(there->first - here->first), static_cast<int>(there->second - here->second)};
}

int64_t WatchBot::distance_to(const std::string& area, int x, int y) const {
    const Player& p = game_.player();
    auto rel = relative_tile(area, x, y);
    // Stands for "no common ground" and sorts behind real distances in nearest-first searches.
    if (!rel) return std::numeric_limits<int32_t>::max();
    // The larger of the two offsets, so a diagonal step counts as one: 3 across and 5 down is a
    // distance of 5.
    return std::max(std::abs(rel->first - p.x), std::abs(rel->second - p.y));
}

// The creature's own area id is used when it names a live area. Otherwise the live lists are
// searched by address, so the caller must pass the record itself, not a copy. Empty when it is
// found nowhere.
std::string WatchBot::area_of(const Json& mob) const {
    std::string id = get_str(mob, "area_id");
    if (!id.empty() && game_.world().get_live_area(id)) return id;
    for (const auto& [aid, area] : game_.world().areas())
        if (area)
            for (const RecordPtr& m : area->mobs)
                if (m.get() == &mob) return aid;
    return {};
}

// The creatures the bot may fight: not townsfolk under the watch's eye, not the watch, not a service.
bool WatchBot::may_fight(const Json& mob) const {
    std::string behavior = get_str(mob, "behavior");
    const Json* record = game_.assets().get_behavior(behavior);
    // A behavior without a record is treated as "general": fair game outside towns, left alone
    // inside them. The "hostile" category may be fought in towns too.
    std::string category = record ? get_str(*record, "category") : "general";
    if (category != "hostile" && category != "general") return false;
    if (category == "general" && area_is_town(area_of(mob))) return false;
    // A creature with no hp field counts as alive.
    return get_int(mob, "hp", 1) > 0;
}

bool WatchBot::band_acceptable(const Json& mob) const {
    const Player& p = game_.player();
    int64_t gap = get_int(mob, "level", 1) - p.level;
    std::string_view band = consider(gap).key;
    // What it learned at this level: a band it keeps losing in is left alone until it levels up.
    if (auto it = band_record_.find(std::string(band)); it != band_record_.end() && band != "easy" && band != "edge") {
        // The record holds wins first, losses second. The "easy" and "edge" bands skip this check,
        // so a bad run there does not shut them off.
        int64_t fights = it->second.first + it->second.second;
        // Multiplying instead of dividing keeps the percentage exact in integers. With 3 losses in
        // 4 fights the test is 300 > 4 * BAND_MAX_LOSS_PCT, so the band is dropped if the limit is
        // under 75 and the trial count has been reached.
        if (fights >= BAND_TRIAL_FIGHTS && it->second.second * 100 > fights * BAND_MAX_LOSS_PCT) return false;
    }
    // Trivial fights pay nothing; a real fight wants full health and a potion; rough and worse are left alone.
    if (band == "trivial") return false;
    if (band == "easy" || band == "edge" || band == "fair") return true;
    if (band == "real") return hp_fraction() >= 0.95 && potion_count() > 0;
    return false;
}

// One creature of the "watch" category makes the area a town. An area that is not live gives
// false, whatever it holds.
bool WatchBot::area_is_town(const std::string& area_id) const {
    Area* area = game_.world().get_live_area(area_id);
    if (!area) return false;
    for (const RecordPtr& mob : area->mobs) {
        if (!mob || !mob->is_object()) continue;
        const Json* record = game_.assets().get_behavior(get_str(*mob, "behavior"));
        if (record && get_str(*record, "category") == "watch") return true;
    }
    return false;
}

bool WatchBot::area_fits_level(const std::string& area_id) const {
    // Preloading lets the bot judge areas that are not live yet, unlike the other area checks
    // here.
    Area* area = game_.world().preload_area(area_id);
    if (!area) return false;
    int64_t level = game_.player().level;
    int64_t lo = get_int(area->level_range, "min_level", 1), hi = get_int(area->level_range, "max_level", lo);
    // An area without a level range fits just when it is the hub; the defaults read above do not
    // matter then.
    if (area->level_range.is_null()) return area_id == HUB_ID;
    // Allows a start one level above the character and an end up to three below. At level 5, a 6-9
    // area fits, while 7-9 starts too high and 1-1 ends too low.
    return lo <= level + 1 && hi >= level - 3;
}

bool WatchBot::in_danger() const {
    Area* area = game_.world().current_area();
    if (!area || area->level_range.is_null() || area_is_town(area->id)) return false;
    return get_int(area->level_range, "min_level", 1) >= game_.player().level + DANGER_LEVELS;
}

// The creatures of an area it would fight, as a player who has been there knows where the game is.
int64_t WatchBot::quarry_in(const std::string& area_id) const {
    Area* area = game_.world().get_live_area(area_id);
    if (!area) return 0;
    // The count moves with the bot's state as well as the area's, since band_acceptable() looks at
    // health, potions and past losses.
    int64_t n = 0;
    for (const RecordPtr& mob : area->mobs)
        if (mob && mob->is_object() && may_fight(*mob) && band_acceptable(*mob) && !given_up_mobs_.count(mob.get())) ++n;
    return n;
}

double WatchBot::hp_fraction() const {
    const Player& p = game_.player();
    // A zero maximum reads as full, which avoids dividing by zero and keeps such a character from
    // seeming hurt.
    return p.max_hp > 0 ? static_cast<double>(p.current_hp) / static_cast<double>(p.max_hp) : 1.0;
}

double WatchBot::mp_fraction() const {
    const Player& p = game_.player();
    return p.max_mp > 0 ? static_cast<double>(p.current_mp) / static_cast<double>(p.max_mp) : 1.0;
}

std::vector<RecordPtr> WatchBot::visible_foes(int64_t radius) const {
    std::vector<RecordPtr> out;
    const Player& p = game_.player();
    World& world = game_.world();
    Area* here = world.current_area();
    if (!here) return out;
    Renderer* r = game_.renderer();
    auto look = [&](Area& area) {
        for (const RecordPtr& mob : area.mobs) {
            if (!mob || !mob->is_object() || !may_fight(*mob)) continue;
            // A creature without a position gets -1000, which puts it far out of range instead of
            // at tile (0, 0).
            int x = static_cast<int>(get_int(*mob, "grid_x", -1000)), y = static_cast<int>(get_int(*mob, "grid_y", -1000));
            auto rel = relative_tile(area.id, x, y);
            if (!rel || std::max(std::abs(rel->first - p.x), std::abs(rel->second - p.y)) > radius) continue;
            // Sight is asked with the area's own coordinates, while the range check above uses the
            // converted ones; mixing them up would break sight across borders. Without a renderer
            // this test is skipped.
            if (r && !r->fov().is_seen(area, x, y)) continue;
            if (!mob_racially_visible(p, mob, game_.assets())) continue;
            out.push_back(mob);
        }
    };
    look(*here);
    // In the game world the eight surrounding areas are searched too, so a foe just over the
    // border is noticed. Grid cells with no area, or whose area is not live, are passed over.
    if (world.is_game_world_area(here->id)) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                auto it = world.world_grid().find(Cell{here->world_x + dx, here->world_y + dy});
                if (it == world.world_grid().end()) continue;
                if (Area* a = world.get_live_area(it->second)) look(*a);
            }
    }
    return out;
}

std::optional<std::string> WatchBot::healing_potion() const {
    for (const RecordPtr& item : game_.player().inventory) {
        if (!item || !item->is_object() || refused_items_.count(get_str(*item, "id"))) continue;
        if (!is_potion_of_healing(game_.assets(), *item)) continue;
        std::string id = get_str(*item, "id");
        // Any reason not to use the item now rules it out, so the caller gets an id worth trying
        // or none.
        if (ItemSkillManager* skills = game_.item_skill_manager(); skills && skills->use_block_reason(id)) continue;
        return id;
    }
    return std::nullopt;
}

std::optional<std::string> WatchBot::recall_item() const {
    for (const RecordPtr& item : game_.player().inventory) {
        if (!item || !item->is_object() || refused_items_.count(get_str(*item, "id"))) continue;
        if (!has_skill_effect(game_.assets(), *item, EFFECT_RECALL)) continue;
        std::string id = get_str(*item, "id");
        if (ItemSkillManager* skills = game_.item_skill_manager(); skills && skills->use_block_reason(id)) continue;
        return id;
    }
    return std::nullopt;
}

// Counts what is carried, including items refused or blocked at the moment, so it can be above
// zero while recall_item() returns none.
int64_t WatchBot::recall_count() const {
    int64_t n = 0;
    for (const RecordPtr& item : game_.player().inventory)
        if (item && item->is_object() && has_skill_effect(game_.assets(), *item, EFFECT_RECALL)) ++n;
    return n;
}

int64_t WatchBot::potion_count() const {
    int64_t n = 0;
    for (const RecordPtr& item : game_.player().inventory)
        if (item && item->is_object() && is_potion_of_healing(game_.assets(), *item)) ++n;
    return n;
}

std::set<std::string> WatchBot::known_active_skills() const {
    std::set<std::string> out;
    Player& p = game_.player();
    // A skill can be marked passive by its target type, its effect or its skill type, and any of
    // the three excludes it. The search at position 0 is a starts-with test.
    for (const SkillPtr& s : game_.skill_manager()->entity_skill_instances(Entity(&p)))
        if (s && s->target_type != TARGET_PASSIVE && s->effect.rfind(PASSIVE_PREFIX, 0) != 0 &&
            s->skill_type.rfind(PASSIVE_PREFIX, 0) != 0)
            out.insert(s->skill_id);
    return out;
}

}  // namespace tw
