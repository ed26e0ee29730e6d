// Writing the state record: one description of what a save holds, run either into a built record
// (serialize_state, for checks and hashes) or straight into the save's text (write_state with a text
// writer), which reads the live item and creature records where they lie instead of copying the
// whole world first.
#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/record_sink.hpp"
#include "items/item_generator.hpp"
#include "items/item_skill_manager.hpp"
#include "persistence/save_manager.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"
#include "services/game_services.hpp"
#include "shell/tick_manager.hpp"
#include "shell/version.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "world/respawn_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Local time without a zone offset. The fraction is left out when it is zero and otherwise padded
// to six digits: 5000 microseconds become ".005000".
std::string iso_local_now() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The remainder drops the whole seconds, which the formatted time already carries:
    // 1700000000250000 leaves 250000.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm local{};
    localtime_r(&t, &local);
    std::ostringstream out;
    out << std::put_time(&local, "%Y-%m-%dT%H:%M:%S");
    if (micros) out << '.' << std::setw(6) << std::setfill('0') << micros;
    return out.str();
}

Json shrine_spot(const ShrineSpot& s) { return Json{{"area", s.area}, {"x", s.x}, {"y", s.y}}; }

// A list of live records, each written where it lies.
void record_list(RecordSink& out, const std::vector<RecordPtr>& records) {
    // Null pointers are skipped, so the written list can be shorter than the live one and
    // positions need not match.
    out.begin_array();
    for (const RecordPtr& r : records)
        if (r) out.value(*r);
    out.end();
}

}  // namespace

// Runs the same write_state as the text path, so both forms hold the same members. The metadata
// takes the clock at each call, so two records of an unchanged game can still differ in saved_at.
Json SaveManager::serialize_state() {
    RecordBuilder built;
    write_state(built);
    return std::move(built.result());
}

// Writes exactly one object, the value for the "player" key that write_state has just opened.
// There must be a live player: the pointer is used without a check.
void SaveManager::write_player(RecordSink& out) const {
    const Player& p = *services_.player();
    out.begin_object();
    out.member("name", p.name);
    out.member("race", p.race);
    out.member("class_type", p.char_class);
    out.member("hardcore", p.hardcore);
    out.member("level", p.level);
    out.member("experience", p.experience);
    out.member("hp", p.current_hp);
    out.member("max_hp", p.max_hp);
    out.member("mp", p.current_mp);
    out.member("max_mp", p.max_mp);
    out.member("money", p.money);
    out.member("area_id", p.area_id);
    out.member("x", p.x);
    out.member("y", p.y);
    out.key("stats");
    out.begin_object();
    for (const auto& [stat, value] : p.stats) out.member(stat, value);
    out.end();
    out.key("inventory");
    record_list(out, p.inventory);
    out.key("equipment");
    out.begin_object();
    // An empty slot is written as null rather than left out, so its name stays in the save.
    for (const auto& [slot, entry] : p.equipment) out.member(slot, entry ? *entry : Json(nullptr));
    out.end();
    out.member("traits", p.traits);
    out.member("identified_items", std::vector<std::string>(p.identified_items.begin(), p.identified_items.end()));
    out.member("identified_appearances",
               std::vector<std::string>(p.identified_appearances.begin(), p.identified_appearances.end()));
    out.member("learned_skills", p.learned_skills);
    out.member("auto_use_skills", std::vector<std::string>(p.auto_use_skills.begin(), p.auto_use_skills.end()));
    out.member("buffs", p.buffs);
    out.member("debuffs", p.debuffs);
    out.member("skill_proficiency", p.skill_proficiency);
    out.member("active_effects", p.active_effects);
    out.member("bound_shrine", shrine_spot(p.bound_shrine));
    out.key("discovered_shrines");
    out.begin_array();
    for (const DiscoveredShrine& s : p.discovered_shrines)
        out.value(Json{{"area", s.area}, {"name", s.name}, {"x", s.x}, {"y", s.y}});
    out.end();
    out.member("grave", p.grave);
    // Fractions the rules carry from round to round (regeneration), immunity rounds and the like: kept
    // so a loaded game goes on exactly as the saved one would have.
    out.key("side_fields");
    // Keys listed in TRANSIENT_PLAYER_KEYS are left out of the save; a new side field is saved
    // unless it is added there.
    out.value_without(p.side_fields(), TRANSIENT_PLAYER_KEYS);
    out.end();
}

// The sink is fed in order: each key() must be followed by exactly one value, and each begin by
// its own end, also on the paths where a manager is absent. An early return between them would
// leave the record unclosed.
void SaveManager::write_state(RecordSink& out) {
    out.begin_object();
    out.member("version", SAVE_VERSION);
    out.member("metadata", Json{{"saved_at", iso_local_now()},
                                {"playtime_seconds", services_.playtime_seconds()},
                                {"game_version", display_version()}});
    out.member("rng_state", rng_to_saved(services_.rng().get_state()));
    // Stays null when there is no item generator or it has no seed.
    Json seed = nullptr;
    if (ItemGenerator* gen = services_.item_generator(); gen && gen->color_seed()) {
        const std::string& text = *gen->color_seed();
        char* end = nullptr;
        long long n = std::strtoll(text.c_str(), &end, 10);
        // Text that is a number to its last character is saved as an integer, anything else as
        // text: "1234" becomes 1234, while "12ab" stops at the "a" and stays a string. The empty
        // check is needed because parsing empty text also ends on the terminator and would pass as
        // 0.
        seed = (!text.empty() && end && *end == '\0') ? Json(static_cast<int64_t>(n)) : Json(text);
    }
    out.member("potion_color_seed", seed);
    out.key("player");
    write_player(out);

    out.key("world");
    out.begin_object();
    World* world = services_.world();
    // Null covers both no world and a world with no current area.
    out.member("current_area", world && world->current_area() ? Json(world->current_area_id()) : Json(nullptr));
    out.key("modified_areas");
    out.begin_object();
    if (world) {
        // Despite the key's name, no test for changes is made: every area present in the world is
        // written with its items and mobs.
        for (const auto& [id, area] : world->areas()) {
            if (!area) continue;
            out.key(id);
            out.begin_object();
            out.member("id", id);
            out.key("items");
            record_list(out, area->items);
            out.key("mobs");
            out.begin_array();
            for (const RecordPtr& mob : area->mobs)
                if (mob) out.value_without(*mob, TRANSIENT_MOB_KEYS);
            out.end();
            out.end();
        }
    }
    // These two ends close modified_areas and world. They stand outside the world check because
    // both objects were opened before it, so a game without a world still saves an empty
    // modified_areas.
    out.end();
    out.end();

    ItemSkillManager* ism = services_.item_skill_manager();
    // An absent manager is saved as an empty object, so the key is there either way.
    out.member("item_skill_manager", ism ? ism->save_state() : Json::object());
    out.key("respawn_manager");
    // The respawn manager writes into the same sink and has to supply the one value this key is
    // waiting for.
    if (RespawnManager* respawn = services_.respawn_manager()) respawn->write_state(out);
    else out.value(Json::object());

    out.key("shopkeeper_manager");
    out.begin_object();
    // Without a shopkeeper manager the object stays empty, with none of the inner keys below.
    if (ShopkeeperManager* sm = services_.shopkeeper_manager()) {
        out.key("shopkeeper_inventories");
        out.begin_object();
        for (const auto& [shop, items] : sm->shopkeeper_inventories) {
            out.key(shop);
            record_list(out, items);
        }
        out.end();
        out.key("recent_sales");
        out.begin_object();
        // The key is a pair, but a JSON member name is one string, so the halves are joined by a
        // bar: ("smith", "ring") becomes "smith|ring".
        for (const auto& [key, rec] : sm->recent_sales)
            out.member(key.first + "|" + key.second,
                       Json{{"sell_tick", rec.sell_tick}, {"buyback_price", rec.buyback_price}, {"quantity", rec.quantity}});
        out.end();
        out.key("last_restock");
        out.begin_object();
        for (const auto& [shop, tick] : sm->last_restock) out.member(shop, tick);
        out.end();
        out.member("restock_counters", sm->restock_counters());
    }
    out.end();

    TickManager* ticks = services_.tick_manager();
    // Tick and heartbeat fall back to 0 without a tick manager. The last_tick_time is the game
    // clock at the moment of saving, not a time the tick manager holds.
    out.member("tick_manager", Json{{"current_tick", ticks ? ticks->get_current_tick() : 0},
                                    {"current_heartbeat", ticks ? ticks->get_current_heartbeat() : 0},
                                    {"last_tick_time", services_.now_ms()}});
    out.member("skill_bar", services_.skill_bar_state());

    out.key("skill_cooldowns");
    out.begin_object();
    // Only skills still cooling down are listed, so a missing id means no ticks were left.
    if (SkillManager* skills = services_.skill_manager())
        for (const auto& [id, skill] : skills->all_skills())
            if (skill && skill->ticks_remaining > 0) out.member(id, skill->ticks_remaining);
    out.end();

    out.key("explored");
    out.begin_object();
    // An area is listed only when at least one of its cells is explored; one whose flags are all
    // false is skipped. The grid size goes to the packing along with the flags.
    if (world)
        for (const auto& [id, area] : world->areas())
            if (area && std::find(area->explored.begin(), area->explored.end(), true) != area->explored.end())
                out.member(id, pack_explored(area->explored, area->grid_size));
    out.end();

    Journal* journal = services_.journal();
    out.member("journal", journal ? journal->to_dict() : Json::object());
    // The game's other generators (the quest givers' draw, generated item ids, cosmetic lines) are
    // saved too, so a loaded game goes on exactly as the saved one would have.
    out.key("generators");
    // Here a missing manager leaves its key out altogether, instead of writing an empty value. The
    // main generator is not among these; it was saved above as rng_state.
    out.begin_object();
    if (QuestManager* quests = services_.quest_manager()) out.member("quests", rng_to_saved(quests->rng().get_state()));
    if (AssetManager* assets = services_.assets()) out.member("item_ids", rng_to_saved(assets->item_id_source().get_state()));
    if (SkillManager* skills = services_.skill_manager())
        out.member("cosmetic", rng_to_saved(skills->cosmetic_rng().get_state()));
    // Closes the generators; the end after it closes the whole state record, so new members must
    // be written before that one.
    out.end();
    out.end();
}

}  // namespace tw
