// The item-state registry as a saved record, and back.
#include <nlohmann/json.hpp>

#include "data/record_sink.hpp"
#include "data/utilities.hpp"
#include "world/respawn_manager.hpp"

namespace tw {

// Builds the record in memory by running write_state into a builder, so a save written through
// another sink has the same layout. The result is moved out because the builder ends with this
// call.
Json RespawnManager::save_state() const {
    RecordBuilder built;
    write_state(built);
    return std::move(built.result());
}

// Writes three sections in a fixed nesting: an `end` closes the innermost open object, so every
// begin_object here needs its own `end`, and a `key` must come right before the value it names.
void RespawnManager::write_state(RecordSink& out) const {
    // The registry holds a copy of every item of the world: written where it lies, never copied again.
    out.begin_object();
    out.key("items");
    out.begin_object();
    for (const auto& [id, rec] : items_) {
        out.key(id);
        out.begin_object();
        out.member("item", rec.item);
        out.member("origin", rec.origin);
        out.member("home", rec.home);
        out.member("state", std::string(item_state_word(rec.state)));
        out.member("tick", rec.tick);
        out.member("sacrifice_paid", rec.sacrifice_paid);
        out.end();
    }
    out.end();
    out.key("dead_mobs");
    out.begin_object();
    for (const auto& [id, mob] : dead_mobs_) out.member(id, Json{{"area", mob.area}, {"state", mob.state}, {"tick", mob.tick}});
    out.end();
    out.key("opened_containers");
    out.begin_object();
    for (const auto& [id, clock] : clocks_) out.member(id, Json{{"area", clock.area}, {"tick", clock.tick}});
    out.end();
    out.end();
}

// A state that is not an object leaves the registry as it was. Otherwise the three maps are
// emptied first, so a section missing from the save ends up empty instead of keeping entries from
// the game before.
void RespawnManager::restore_state(const Json& state, int64_t now) {
    if (!state.is_object()) return;
    items_.clear();
    dead_mobs_.clear();
    clocks_.clear();
    if (const Json* items = find_key(state, "items"); items && items->is_object()) {
        for (auto it = items->begin(); it != items->end(); ++it) {
            const Json& r = it.value();
            if (!r.is_object() || it.key().empty()) continue;
            RegistryRecord rec;
            if (const Json* item = find_key(r, "item"); item && item->is_object()) rec.item = *item;
            else continue;
            rec.origin = get_str(r, "origin");
            // An origin other than the two known words is blanked, not refused; the item itself is
            // kept.
            if (rec.origin != ORIGIN_WORLD && rec.origin != ORIGIN_MOB) rec.origin.clear();
            if (const Json* home = find_key(r, "home"); home && home->is_object()) rec.home = *home;
            // The state falls back in steps: the entry's own word, then the item's status, then
            // "in_world".
            rec.state = item_state_for_status(get_str(r, "state", get_str(rec.item, "status", "in_world")));
            rec.sacrifice_paid = get_bool(r, "sacrifice_paid");
            // The saved tick is not read back: clocks restart at `now`, here and in the two
            // sections below.
            rec.tick = now;
            items_[it.key()] = std::move(rec);
        }
    }
    if (const Json* dead = find_key(state, "dead_mobs"); dead && dead->is_object()) {
        for (auto it = dead->begin(); it != dead->end(); ++it) {
            if (!it.value().is_object() || it.key().empty()) continue;
            DeadMob mob{get_str(it.value(), "area"), get_str(it.value(), "state", "pool"), now};
            // Whatever is not "defeated" counts as "pool", so no third word gets into the map.
            if (mob.state != "defeated") mob.state = "pool";
            dead_mobs_[it.key()] = std::move(mob);
        }
    }
    if (const Json* clocks = find_key(state, "opened_containers"); clocks && clocks->is_object()) {
        for (auto it = clocks->begin(); it != clocks->end(); ++it) {
            if (!it.value().is_object() || it.key().empty()) continue;
            clocks_[it.key()] = LockableClock{get_str(it.value(), "area"), now};
        }
    }
}

}  // namespace tw
