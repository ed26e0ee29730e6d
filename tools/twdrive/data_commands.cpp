// Driver commands for the loaded data and the player: table sizes with any load problems, and the
// player's stats, pools, traits, pack and worn gear.
#include "driver.hpp"

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "rules/combat_formulas.hpp"

namespace twdrive {

namespace {

// A null record becomes JSON null, so a pack place or slot holding nothing still shows up in the
// answer. The lock test comes before the id and name are read, because a two-handed lock answers
// with its own value alone.
Answer item_summary(const tw::RecordPtr& item) {
    if (!item) return nullptr;
    Answer a;
    if (tw::is_two_handed_lock(item)) {
        a["two_handed_lock"] = (*item)["_two_handed_lock"];
        return a;
    }
    a["id"] = tw::get_item_id(item);
    a["name"] = item->value("name", "");
    return a;
}

// The answer keeps "ok" true even when files failed to load, so a script has to look at
// failed_files and problems to learn about trouble. Each size is the count the container reports
// for itself, which means top-level entries.
Answer assets_answer(Driver& d) {
    tw::AssetManager& assets = d.game().assets();
    Answer a;
    a["ok"] = true;
    a["data_dir"] = assets.data_dir.string();
    Answer sizes;
    sizes["terrain_types"] = assets.terrain_types.size();
    sizes["classes"] = assets.classes.size();
    sizes["races"] = assets.races.size();
    sizes["skills"] = assets.skills.size();
    sizes["combat_config"] = assets.combat_config.size();
    sizes["game_constants"] = assets.game_constants.size();
    sizes["mob_behaviors"] = assets.mob_behaviors.size();
    sizes["movement_types"] = assets.movement_types.size();
    sizes["stat_definitions"] = assets.stat_definitions.size();
    sizes["leveling_config"] = assets.leveling_config.size();
    sizes["equipment_slots"] = assets.equipment_slots_config.size();
    sizes["items"] = assets.items.size();
    a["sizes"] = sizes;
    a["failed_files"] = assets.load_failures();
    a["problems"] = assets.problems();
    return a;
}

}  // namespace

Answer player_answer(Driver& d) {
    tw::Player& p = d.game().player();
    tw::AssetManager& assets = d.game().assets();
    Answer a;
    a["ok"] = true;
    a["name"] = p.name;
    a["race"] = p.race;
    a["class"] = p.char_class;
    a["level"] = p.level;
    a["experience"] = p.experience;
    a["money"] = p.money;
    // A braced list of pairs that each start with a string becomes a JSON object here, not an
    // array of arrays.
    a["position"] = {{"area_id", p.area_id}, {"x", p.x}, {"y", p.y}};
    Answer stats;
    // Each stat goes through effective_stat instead of being copied from a player field as the
    // level and money are.
    for (std::string_view stat : tw::STAT_NAMES)
        stats[std::string(stat)] = assets.effective_stat(tw::Entity(p), stat);
    a["stats"] = stats;
    a["hp"] = {{"current", p.current_hp}, {"max", p.max_hp}};
    a["mp"] = {{"current", p.current_mp}, {"max", p.max_mp}};
    a["traits"] = p.get_all_traits();
    // Starting from an explicit array makes an empty pack print as [] where an untouched Answer
    // would print null; the worn object below starts as {} for the same reason.
    Answer pack = Answer::array();
    for (const tw::RecordPtr& item : p.inventory) pack.push_back(item_summary(item));
    a["pack"] = pack;
    Answer worn = Answer::object();
    for (const auto& [slot, item] : p.equipment) worn[slot] = item_summary(item);
    a["worn"] = worn;
    return a;
}


void add_data_commands(Driver& driver) {
    driver.add("assets", "assets", [](Driver& d, const Args&) { return assets_answer(d); });
    driver.add("player", "player", [](Driver& d, const Args&) { return player_answer(d); });
}

}  // namespace twdrive
