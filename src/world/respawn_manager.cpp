/*
 * Keeps one record per tracked item id, one per dead creature and one clock per changed container
 * or door, each stamped with a tick. Areas fill these maps through register_area, and game events
 * through track_item, update_item_status, handle_mob_defeat and note_container_opened; on_tick
 * then moves on whatever has waited long enough. A dropped or sold item goes to limbo through
 * leave_world, and from there home through return_home or to a creature through claim_for_mob. A
 * record's state, tick and the `status` word in its item copy must change together. Work that
 * cannot finish yet stays in its map and is tried again on the next pass.
 */
#include "world/respawn_manager.hpp"

#include <algorithm>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_records.hpp"
#include "rules/door_formulas.hpp"
#include "shell/game_config.hpp"
#include "services/game_services.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr const char* DEAD_DEFEATED = "defeated";
constexpr const char* DEAD_POOL = "pool";
// The description a drop stub carries when combat found no record for a creature's item.
constexpr std::string_view DROP_STUB_LEAD = "An item dropped by";
// Levels read from an area's band are kept inside this range before the door formula sees them.
constexpr int64_t MAX_DOOR_LEVEL = 1000;

// With position 0, rfind can match only at the very start, so this is a prefix test: "An item
// dropped by a rat" passes, "Note: An item dropped by" does not.
bool is_drop_stub(const Json& item) {
    return item_type_of(item) == "MISC" && get_str(item, "description").rfind(DROP_STUB_LEAD, 0) == 0;
}

bool is_lockable(const Json& item) {
    std::string type = item_type_of(item);
    return type == "CONTAINER" || type == "DOOR";
}

// A map copy of an item: it lies on a tile or in a container. Records without either (a creature's
// gear placeholders, a shop's ware templates) are definitions, not copies.
bool is_placed(const Json& item) {
    // Both coordinates must be present and numeric; a record with only one of them, or with nulls,
    // counts as placed only if it names a container.
    const Json* x = find_key(item, "grid_x");
    const Json* y = find_key(item, "grid_y");
    return (x && y && x->is_number() && y->is_number()) || is_truthy(item, "container_id");
}

// Whether a lockable stands as authored.
bool at_home_state(const Json& lockable) {
    // The mere presence of current_hp counts as a change, whatever its value, so a door is back
    // home only once the key is erased, as reset_lockable does.
    return get_bool(lockable, "is_open") == get_bool(lockable, "home_is_open") &&
           get_bool(lockable, "is_locked") == get_bool(lockable, "home_is_locked") && !get_bool(lockable, "jammed") &&
           !lockable.contains("current_hp");
}

// The id of an equipment or inventory entry: an item id, or a record's `id`.
std::string entry_id(const Json& entry) {
    // An empty result means the entry names no item; reclaim_gear drops such entries.
    if (entry.is_string()) return entry.get<std::string>();
    return get_str(entry, "id");
}

// A missing coordinate is kept as null, not 0, because 0 would read as a real tile. return_home
// checks for a number and lets an item without one wait.
Json int_or_null(const Json& value) { return value.is_number() ? Json(as_int(value)) : Json(nullptr); }

}  // namespace

std::string_view item_state_word(ItemState state) {
    switch (state) {
        case ItemState::in_world: return "in_world";
        case ItemState::with_mob: return "with_mob";
        case ItemState::player: return "player";
        case ItemState::dropped: return "dropped";
        case ItemState::shop: return "shop";
        case ItemState::limbo: return "limbo";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "in_world";
}

// Several record words fold into one state: "equipped" gives player, "sold" gives shop,
// "respawn_pool" gives limbo. The registry writes the state's own word back into its copy, so an
// item tracked as "equipped" is stored as "player". Each word of item_state_word must therefore
// parse back to its own state here; "in_world" does so through the last line.
ItemState item_state_for_status(std::string_view status) {
    if (status == "with_mob") return ItemState::with_mob;
    if (status == "inventory" || status == "equipped" || status == "player") return ItemState::player;
    if (status == "dropped") return ItemState::dropped;
    if (status == "sold" || status == "shop") return ItemState::shop;
    if (status == "respawn_pool" || status == "limbo") return ItemState::limbo;
    return ItemState::in_world;
}

// The values are copied once, so a later change of the configuration does not reach timers that
// are already built.
RespawnTimers RespawnTimers::from_config(const GameConfig& config) {
    RespawnTimers t;
    t.item_despawn_ticks = config.item_despawn_ticks();
    t.item_despawn_ticks_in_area = config.item_despawn_ticks_in_area();
    t.item_respawn_ticks = config.item_respawn_ticks();
    t.buyback_window_ticks = config.shopkeeper_buyback_ticks();
    t.mob_defeated_ticks = config.mob_defeated_ticks();
    t.mob_respawn_ticks = config.mob_respawn_ticks();
    t.mob_respawn_ticks_in_area = config.mob_respawn_ticks_in_area();
    t.container_respawn_ticks = config.container_respawn_ticks();
    return t;
}

// Only a reference is stored, so the services must outlive the manager. `timers` holds the
// defaults of RespawnTimers until somebody assigns other values.
RespawnManager::RespawnManager(GameServices& services) : services_(services) {}

// One mark is enough. The answer decides whether a new record gets an origin, and with it whether
// the item is deleted or sent to limbo when it leaves play.
bool RespawnManager::is_ephemeral_item(const Json& item, std::string_view item_id) {
    return is_truthy(item, "bought_from_shop") || is_truthy(item, "from_shopkeeper") || get_bool(item, "random") ||
           AssetManager::is_random_item_id(item_id);
}

// Without a player the result is empty, which equals no named area, so the waits for a player
// elsewhere apply.
std::string RespawnManager::player_area() const {
    const Player* p = const_cast<GameServices&>(services_).player();
    return p ? p->area_id : std::string();
}

std::string RespawnManager::current_area() const {
    World* world = const_cast<GameServices&>(services_).world();
    if (world && world->current_area()) return world->current_area()->id;
    return player_area();
}

// Null means no world, an empty id or a failed load. return_home, respawn_creature and
// reset_lockable all keep their entry on null and ask again on a later pass, so without the set of
// reported ids the warning would repeat every round.
Area* RespawnManager::home_area(const std::string& area_id) {
    World* world = services_.world();
    if (!world || area_id.empty()) return nullptr;
    Area* area = world->preload_area(area_id);
    // The world reports its own load failure; the registry says once what waits because of it.
    if (!area && unloadable_areas_.insert(area_id).second)
        std::cout << "Warning: the home area '" << area_id << "' cannot be loaded; what belongs there waits in limbo"
                  << std::endl;
    return area;
}

// ---------------------------------------------------------------------------------------------------
// Registering areas and tracking hand-overs

void RespawnManager::register_area(Area& area) {
    int64_t now = services_.get_current_tick();
    // Ghosts: a map copy of an instance the player or a shop holds goes (the registry decides who holds it).
    std::erase_if(area.items, [this](const RecordPtr& item) {
        // Only placed copies can be ghosts: a record without a tile or container is a definition
        // and stays, even if the player holds that id. An id the registry does not know stays too
        // and is registered below.
        if (!item || !item->is_object() || !is_placed(*item)) return false;
        const RegistryRecord* rec = record(get_str(*item, "id"));
        return rec && (rec->state == ItemState::player || rec->state == ItemState::shop);
    });
    AssetManager* assets = services_.assets();
    for (const RecordPtr& item : area.items) {
        if (!item || !item->is_object()) continue;
        Json& it = *item;
        std::string id = get_str(it, "id");
        if (id.empty()) continue;
        if (is_lockable(it)) {
            // Written only when missing, so the first registration fixes the home state.
            // Overwriting it later would make a door the player left open count as open by design,
            // and it would never be closed again.
            if (!it.contains("home_is_open")) it["home_is_open"] = get_bool(it, "is_open");
            if (!it.contains("home_is_locked")) it["home_is_locked"] = get_bool(it, "is_locked");
            if (item_type_of(it) == "DOOR") {
                // The level has to be set before max_hp, which is computed from it. The clamp
                // affects only that computation: a stored level of 5000 counts as 1000 and a level
                // of 0 as 1, but the stored level stays as it is.
                if (!it.contains("level")) it["level"] = door_level_for_band(area.level_range);
                if (!it.contains("max_hp") && assets)
                    it["max_hp"] = assets->door_max_hp(get_str(it, "material"),
                                                       std::clamp<int64_t>(get_int(it, "level", 1), 1, MAX_DOOR_LEVEL));
            }
            // A running clock is kept, so registering the area again does not postpone the reset.
            if (!at_home_state(it) && !clocks_.count(id)) clocks_[id] = LockableClock{area.id, now};
        }
        // A shop's ware templates are not instances; but a ware id that also names an item lying on the
        // map (a clash the content check reports) must not cost that item its place in the registry.
        if (items_.count(id) || (get_str(it, "source_type") == "shopkeeper" && !is_placed(it))) continue;
        // Only ids new to the registry get this far, so registering an area twice leaves the
        // state, tick and home of its known items alone.
        RegistryRecord rec;
        rec.item = it;
        rec.tick = now;
        if (is_ephemeral_item(it, id)) {
            // Origin and home stay empty here, which is what ephemeral() tests. The state comes
            // from the record's own status, while the authored items below start in a fixed state.
            rec.state = item_state_for_status(get_str(it, "status", "in_world"));
        } else if (get_str(it, "source_type") == "mob") {
            rec.origin = ORIGIN_MOB;
            rec.home = Json{{"area", area.id}, {"mob_id", get_str(it, "source_mob")}};
            rec.state = ItemState::with_mob;
        } else {
            rec.origin = ORIGIN_WORLD;
            // An authored home wins over the present position: home_x 4 with grid_x 9 gives x 4.
            // Each axis falls back on its own, and the container does the same from home_container
            // to container_id.
            const Json* hx = find_key(it, "home_x");
            const Json* hy = find_key(it, "home_y");
            std::string container = get_str(it, "home_container");
            if (container.empty()) container = get_str(it, "container_id");
            rec.home = Json{{"area", area.id},
                            {"x", int_or_null(hx && hx->is_number() ? *hx : it.value("grid_x", Json()))},
                            {"y", int_or_null(hy && hy->is_number() ? *hy : it.value("grid_y", Json()))},
                            {"container", container.empty() ? Json(nullptr) : Json(container)}};
            rec.state = ItemState::in_world;
        }
        // This marks the registry's copy only; the record in the area keeps the status it came
        // with.
        rec.item["status"] = std::string(item_state_word(rec.state));
        items_.emplace(id, std::move(rec));
    }
}

// Fills in origin and home only; track_item adds the item, state and tick. An item first seen at a
// hand-over takes its home from its home_* fields or, failing these, from where it is now. One
// with `dropped_by_mob` belongs to that creature instead and has no home tile.
RegistryRecord RespawnManager::new_record(const Json& item, std::string_view item_id) const {
    RegistryRecord rec;
    if (is_ephemeral_item(item, item_id)) return rec;
    std::string area = get_str(item, "home_area");
    if (area.empty()) area = current_area();
    if (is_truthy(item, "dropped_by_mob")) {
        rec.origin = ORIGIN_MOB;
        rec.home = Json{{"area", area}, {"mob_id", get_str(item, "dropped_by_mob")}};
        return rec;
    }
    rec.origin = ORIGIN_WORLD;
    const Json* hx = find_key(item, "home_x");
    const Json* hy = find_key(item, "home_y");
    std::string container = get_str(item, "home_container");
    if (container.empty()) container = get_str(item, "container_id");
    rec.home = Json{{"area", area},
                    {"x", int_or_null(hx && hx->is_number() ? *hx : item.value("grid_x", Json()))},
                    {"y", int_or_null(hy && hy->is_number() ? *hy : item.value("grid_y", Json()))},
                    {"container", container.empty() ? Json(nullptr) : Json(container)}};
    return rec;
}

// For a known id only the item copy, state and tick change. Origin, home and the two once-only
// flags survive, so an item's home is settled the first time it is seen, however far it is carried
// afterwards.
void RespawnManager::track_item(const std::string& item_id, const Json& item) {
    if (item_id.empty() || !item.is_object()) return;
    int64_t now = services_.get_current_tick();
    ItemState state = item_state_for_status(get_str(item, "status", "in_world"));
    auto it = items_.find(item_id);
    if (it == items_.end()) {
        RegistryRecord rec = new_record(item, item_id);
        rec.item = item;
        it = items_.emplace(item_id, std::move(rec)).first;
    } else if (is_drop_stub(item) && !is_drop_stub(it->second.item)) {
        // A stand-in record for a drop: the registry's own copy is the better one.
    } else {
        it->second.item = item;
    }
    // A drop stub also updates state, tick and status; only its item data is turned down. The
    // reference dangles once forget has erased the record, so that call has to stay last.
    RegistryRecord& rec = it->second;
    rec.state = state;
    rec.tick = now;
    rec.item["status"] = std::string(item_state_word(state));
    // A copy that never respawns has no limbo to wait in: used up, sacrificed or handed in, it is gone.
    if (state == ItemState::limbo && rec.ephemeral()) forget(item_id);
}

// True means the item was tracked when the call came. Moving an ephemeral copy to limbo deletes
// its record and still returns true.
bool RespawnManager::update_item_status(const std::string& item_id, std::string_view status) {
    auto it = items_.find(item_id);
    if (it == items_.end()) return false;
    it->second.state = item_state_for_status(status);
    it->second.tick = services_.get_current_tick();
    it->second.item["status"] = std::string(item_state_word(it->second.state));
    if (it->second.state == ItemState::limbo && it->second.ephemeral()) forget(item_id);
    return true;
}

// The pointer leads into the map. It stays valid while other ids are added or erased, but not once
// this id is forgotten.
const RegistryRecord* RespawnManager::record(std::string_view item_id) const {
    auto it = items_.find(item_id);
    return it == items_.end() ? nullptr : &it->second;
}

const Json* RespawnManager::get_item_data(std::string_view item_id) const {
    const RegistryRecord* rec = record(item_id);
    return rec ? &rec->item : nullptr;
}

void RespawnManager::forget(const std::string& item_id) {
    items_.erase(item_id);
    // A generated item has no template to keep: its cache entry goes with it.
    if (AssetManager* assets = services_.assets()) assets->release_item(item_id);
}

// ---------------------------------------------------------------------------------------------------
// Releasing and sacrificing

std::optional<Json> RespawnManager::release_held_item(const std::string& item_id) {
    Player* p = services_.player();
    RecordPtr entry = p ? p->get_inventory_item(item_id) : nullptr;
    if (!entry) {
        services_.add_message("You don't have that item.");
        return std::nullopt;
    }
    // The data is taken from the pack entry if that is a full record, then from the registry, then
    // from the services. It is copied before the release because the release can delete the
    // registry record it came from.
    Json data;
    if (entry->is_object()) {
        data = *entry;
    } else if (const Json* known = get_item_data(item_id)) {
        data = *known;
    } else if (RecordPtr cached = services_.get_item_data(item_id); cached && cached->is_object()) {
        data = *cached;
    } else {
        services_.add_message("Error: Item data not found.");
        return std::nullopt;
    }
    if (services_.item_manager()) {
        services_.release_to_pool(entry, &data);
    } else {
        // The player cannot be null here, since the entry came from their pack. "respawn_pool"
        // parses to limbo, so track_item starts the wait for the way home, or forgets an ephemeral
        // copy. The returned data keeps its old status because only `pooled` is changed.
        p->remove_item(item_id);
        services_.remove_item_from_skill_bar(item_id);
        Json pooled = data;
        pooled["status"] = "respawn_pool";
        track_item(item_id, pooled);
    }
    return data;
}

bool RespawnManager::sacrifice_item(const std::string& item_id) {
    return services_.sacrifice_item(item_id);
}

// This both asks and claims: the first call for an authored item sets the flag and returns true,
// the next returns false. Call it once per sacrifice, and not merely to preview the reward.
bool RespawnManager::claim_sacrifice_reward(const std::string& item_id, const Json& item) {
    if (item_id.empty() || is_ephemeral_item(item, item_id)) return true;
    auto it = items_.find(item_id);
    if (it == items_.end()) {
        track_item(item_id, item);
        it = items_.find(item_id);
        // track_item adds nothing when the item is not an object; with no record to mark, the
        // reward is granted.
        if (it == items_.end()) return true;
    }
    if (it->second.ephemeral()) return true;
    if (it->second.sacrifice_paid) return false;
    it->second.sacrifice_paid = true;
    return true;
}

// Creature gear and untracked ids answer false however often they were sold, because note_sold
// marks world items only.
bool RespawnManager::already_sold_once(std::string_view item_id) const {
    const RegistryRecord* rec = record(item_id);
    return rec && rec->origin == ORIGIN_WORLD && rec->sold_once;
}

void RespawnManager::note_sold(const std::string& item_id) {
    auto it = items_.find(item_id);
    if (it != items_.end() && it->second.origin == ORIGIN_WORLD) it->second.sold_once = true;
}

// ---------------------------------------------------------------------------------------------------
// Creatures and lockables

void RespawnManager::note_container_opened(const std::string& lockable_id, const std::string& area_id) {
    if (lockable_id.empty()) return;
    // Assigning replaces a running clock. Opened at round 100 and again at 250, with a wait of
    // 300, a chest is due at 550 instead of 400.
    clocks_[lockable_id] = LockableClock{area_id.empty() ? current_area() : area_id, services_.get_current_tick()};
}

void RespawnManager::handle_mob_defeat(const std::string& mob_id, const Json& mob) {
    if (mob_id.empty()) return;
    // The original area comes first because respawn_creature looks the creature up in that area's
    // definitions; one that died elsewhere still has to return from its own area.
    std::string area = get_str(mob, "original_area");
    if (area.empty()) area = get_str(mob, "area_id");
    if (area.empty()) area = current_area();
    dead_mobs_[mob_id] = DeadMob{area, DEAD_DEFEATED, services_.get_current_tick()};
}

// ---------------------------------------------------------------------------------------------------
// The round pass

void RespawnManager::on_tick(int64_t tick_number) {
    // The order matters for items: a world item that gets home in this pass is in_world by the
    // time creatures respawn, and claim_for_mob then refuses it.
    items_pass(tick_number);
    creatures_pass(tick_number);
    lockables_pass(tick_number);
}

// Repeats the deadlines of items_pass, so change both together. An item dropped at round 100 with
// a wait of 300 shows 250 at round 150; an overdue one shows 0, not a negative number. Creature
// gear in limbo has no answer because no timer moves it, only its creature's respawn.
std::optional<int64_t> RespawnManager::rounds_until_next_change(std::string_view item_id) const {
    const RegistryRecord* rec = record(item_id);
    if (!rec) return std::nullopt;
    int64_t elapsed = services_.get_current_tick() - rec->tick;
    int64_t wait = 0;
    switch (rec->state) {
        case ItemState::dropped: {
            bool here = rec->home.is_object() && get_str(rec->home, "area") == player_area();
            wait = here ? timers.item_despawn_ticks_in_area : timers.item_despawn_ticks;
            break;
        }
        case ItemState::shop: wait = timers.buyback_window_ticks; break;
        case ItemState::limbo:
            if (rec->origin != ORIGIN_WORLD) return std::nullopt;
            wait = timers.item_respawn_ticks;
            break;
        default: return std::nullopt;
    }
    return std::max<int64_t>(0, wait - elapsed);
}

void RespawnManager::items_pass(int64_t now) {
    // The ids are copied first because leave_world can erase records, which would break a loop
    // over the map itself. Each id is then looked up again.
    std::vector<std::string> ids;
    ids.reserve(items_.size());
    for (const auto& [id, rec] : items_) ids.push_back(id);
    for (const std::string& id : ids) {
        auto it = items_.find(id);
        if (it == items_.end()) continue;
        RegistryRecord& rec = it->second;
        int64_t elapsed = now - rec.tick;
        switch (rec.state) {
            case ItemState::dropped: {
                // `here` compares the player's area with the item's home, not with the place where
                // it lies. An ephemeral copy has a null home and uses the general wait.
                bool here = rec.home.is_object() && get_str(rec.home, "area") == player_area();
                if (elapsed >= (here ? timers.item_despawn_ticks_in_area : timers.item_despawn_ticks)) leave_world(id, now);
                break;
            }
            case ItemState::shop:
                if (elapsed >= timers.buyback_window_ticks) {
                    services_.cleanup_buyback_for_item(id);
                    leave_world(id, now);
                }
                break;
            case ItemState::limbo:
                // A failed return changes neither state nor tick, so the item is tried again every
                // round until its home can take it.
                if (rec.origin == ORIGIN_WORLD && elapsed >= timers.item_respawn_ticks) return_home(id, rec, now);
                break;
            default: break;
        }
    }
}

// Only placed copies go; a ware template with the same id stays in its area.
void RespawnManager::remove_world_copies(const std::string& item_id) {
    if (World* world = services_.world())
        for (const auto& [area_id, area] : world->areas())
            std::erase_if(area->items, [&](const RecordPtr& item) {
                return item && item->is_object() && get_str(*item, "id") == item_id && is_placed(*item);
            });
    services_.remove_sold_copies(item_id);
}

// The new tick starts the limbo wait. By the default timers a world item dropped at round 100
// leaves the ground at 400 and is due home at 405.
void RespawnManager::leave_world(const std::string& item_id, int64_t now) {
    remove_world_copies(item_id);
    auto it = items_.find(item_id);
    if (it == items_.end()) return;
    if (it->second.ephemeral()) {
        forget(item_id);
        return;
    }
    it->second.state = ItemState::limbo;
    it->second.tick = now;
    it->second.item["status"] = std::string(item_state_word(ItemState::limbo));
}

bool RespawnManager::return_home(const std::string& item_id, RegistryRecord& rec, int64_t now) {
    const Json& home = rec.home;
    if (!home.is_object()) return false;
    Area* area = home_area(get_str(home, "area"));
    if (!area) return false;
    // A separate copy is built, so every early return below leaves the registry record untouched.
    // The marks of its last journey are erased so that it comes back without them.
    auto copy = std::make_shared<Json>(rec.item);
    Json& c = *copy;
    c["status"] = "in_world";
    c.erase("dropped_by_mob");
    c.erase("sold_to");
    RecordPtr box;
    if (std::string container = get_str(home, "container"); !container.empty())
        for (const RecordPtr& item : area->items)
            if (item && item_type_of(*item) == "CONTAINER" && get_str(*item, "id") == container) box = item;
    if (box) {
        // An item in a container carries the container's present tile as its own. The container
        // also returns to its authored open and locked state, while any reset clock it has runs
        // on.
        c["container_id"] = get_str(*box, "id");
        c["grid_x"] = get_int(*box, "grid_x", 0);
        c["grid_y"] = get_int(*box, "grid_y", 0);
        (*box)["is_open"] = get_bool(*box, "home_is_open");
        (*box)["is_locked"] = get_bool(*box, "home_is_locked");
    } else {
        // Also reached when the home container is no longer in the area; the item then lies on its
        // home tile instead.
        const Json* x = find_key(home, "x");
        const Json* y = find_key(home, "y");
        if (!x || !y || !x->is_number() || !y->is_number()) return false;  // nowhere to lie: it waits
        c.erase("container_id");
        c["grid_x"] = as_int(*x);
        c["grid_y"] = as_int(*y);
    }
    // One instance: whatever copy might still lie about goes before the returning one is placed.
    remove_world_copies(item_id);
    // Placing it before the removal above would delete it as well, since it has the same id and a
    // position. The registry then stores its own copy, separate from the one in the area.
    area->items.push_back(copy);
    rec.item = c;
    rec.state = ItemState::in_world;
    rec.tick = now;
    return true;
}

void RespawnManager::creatures_pass(int64_t now) {
    std::vector<std::string> ids;
    for (const auto& [id, dead] : dead_mobs_) ids.push_back(id);
    for (const std::string& id : ids) {
        auto it = dead_mobs_.find(id);
        if (it == dead_mobs_.end()) continue;
        DeadMob& dead = it->second;
        int64_t elapsed = now - dead.tick;
        // The pool wait starts when the creature enters the pool, not at its death. By the default
        // timers one that died at round 100 is pooled at 105 and may return from 555.
        if (dead.state == DEAD_DEFEATED) {
            if (elapsed >= timers.mob_defeated_ticks) {
                dead.state = DEAD_POOL;
                dead.tick = now;
            }
            continue;
        }
        int64_t wait = dead.area == player_area() ? timers.mob_respawn_ticks_in_area : timers.mob_respawn_ticks;
        if (elapsed >= wait && respawn_creature(id, dead, now)) dead_mobs_.erase(id);
    }
}

// True tells creatures_pass to drop the entry, even when nothing was spawned because the
// definition is gone or the creature is alive. False keeps the entry for another try next round.
bool RespawnManager::respawn_creature(const std::string& mob_id, const DeadMob& dead, int64_t now) {
    World* world = services_.world();
    Area* area = home_area(dead.area);
    if (!world || !area) return false;
    const Json* definition = find_key(area->mob_definitions, mob_id);
    if (!definition || !definition->is_object()) return true;  // nothing to bring back: forgotten
    // A creature of that id already alive (it never really left) is not doubled.
    for (const auto& [area_id, live] : world->areas())
        for (const RecordPtr& mob : live->mobs)
            if (mob && get_str(*mob, "id") == mob_id) return true;
    // The defaults differ on purpose of comparison: -1 here and INT64_MIN for living creatures, so
    // two records without coordinates do not count as sharing a tile.
    int64_t x = get_int(*definition, "grid_x", -1);
    int64_t y = get_int(*definition, "grid_y", -1);
    const Player* p = services_.player();
    if (p && p->area_id == area->id && p->x == x && p->y == y) return false;
    for (const RecordPtr& mob : area->mobs)
        if (mob && get_int(*mob, "grid_x", INT64_MIN) == x && get_int(*mob, "grid_y", INT64_MIN) == y) return false;
    // Gear is claimed from a copy, so the area's definition keeps its full list for the next
    // respawn. This must come after the checks that make the creature wait, because claiming
    // already takes items off the ground.
    Json fresh = *definition;
    reclaim_gear(fresh, area->id, mob_id, now);
    RecordPtr mob = world->spawn_from_definition(fresh, area->id);
    (*mob)["in_combat"] = false;
    area->mobs.push_back(mob);
    return true;
}

bool RespawnManager::claim_for_mob(const std::string& item_id, const std::string& area_id, const std::string& mob_id,
                                   int64_t now) {
    auto it = items_.find(item_id);
    if (it == items_.end()) {
        RegistryRecord rec;
        rec.origin = ORIGIN_MOB;
        rec.home = Json{{"area", area_id}, {"mob_id", mob_id}};
        if (RecordPtr data = services_.get_item_data(item_id); data && data->is_object()) rec.item = *data;
        else rec.item = Json{{"id", item_id}};
        it = items_.emplace(item_id, std::move(rec)).first;
    } else {
        RegistryRecord& rec = it->second;
        // Gear already recorded as with this same creature may be claimed again. Otherwise only
        // dropped or limbo items are free; one at home in the world, with the player, in a shop or
        // with another creature is refused.
        bool own = rec.state == ItemState::with_mob && rec.home.is_object() && get_str(rec.home, "mob_id") == mob_id;
        if (rec.state != ItemState::dropped && rec.state != ItemState::limbo && !own) return false;
        remove_world_copies(item_id);
    }
    RegistryRecord& rec = it->second;
    rec.state = ItemState::with_mob;
    rec.tick = now;
    rec.item["status"] = std::string(item_state_word(ItemState::with_mob));
    // The creature's gear is read through the item cache (its bonuses are folded in at spawn).
    if (AssetManager* assets = services_.assets(); assets && rec.item.is_object() && rec.item.contains("name")) {
        // The status says where this instance is, so it is left out of the cached entry. A record
        // known only by its id has no name and is not put in the cache at all.
        Json cached = rec.item;
        cached.erase("status");
        assets->register_item(cached, false);
    }
    return true;
}

// Both lists are rebuilt from the claims that succeed, and full records shrink to plain ids. A
// refused item simply leaves its slot empty, so a creature can come back with less than its
// authored gear.
void RespawnManager::reclaim_gear(Json& definition, const std::string& area_id, const std::string& mob_id, int64_t now) {
    if (Json* equipment = definition.contains("equipment") ? &definition["equipment"] : nullptr; equipment && equipment->is_object()) {
        Json kept = Json::object();
        for (auto& [slot, entry] : equipment->items()) {
            std::string id = entry_id(entry);
            if (!id.empty() && claim_for_mob(id, area_id, mob_id, now)) kept[slot] = id;
        }
        *equipment = kept;
    }
    if (Json* inventory = definition.contains("inventory") ? &definition["inventory"] : nullptr; inventory && inventory->is_array()) {
        Json kept = Json::array();
        for (const Json& entry : *inventory) {
            std::string id = entry_id(entry);
            if (!id.empty() && claim_for_mob(id, area_id, mob_id, now)) kept.push_back(id);
        }
        *inventory = kept;
    }
}

void RespawnManager::lockables_pass(int64_t now) {
    std::vector<std::string> ids;
    for (const auto& [id, clock] : clocks_) ids.push_back(id);
    std::string here = player_area();
    for (const std::string& id : ids) {
        auto it = clocks_.find(id);
        if (it == clocks_.end()) continue;
        // Taken by value because reset_lockable erases the map entry and may need the same clock
        // to put back.
        LockableClock clock = it->second;
        // The clock runs on while the player is in the area; an overdue reset happens on the first
        // pass after they have left.
        if (now - clock.tick < timers.container_respawn_ticks || clock.area == here) continue;
        reset_lockable(id, clock);
    }
}

void RespawnManager::reset_lockable(const std::string& lockable_id, const LockableClock& clock) {
    Area* area = home_area(clock.area);
    if (!area) return;  // waits for its area
    // Erased before the search, so a clock whose container or door is no longer in the area is
    // dropped for good.
    clocks_.erase(lockable_id);
    RecordPtr lockable;
    for (const RecordPtr& item : area->items)
        if (item && is_lockable(*item) && get_str(*item, "id") == lockable_id) lockable = item;
    if (!lockable) return;
    Json& l = *lockable;
    // A door that would swing shut on a creature in its doorway waits for it to move on.
    if (item_type_of(l) == "DOOR" && get_bool(l, "is_open") && !get_bool(l, "home_is_open") &&
        area->creature_on(get_int(l, "grid_x", INT64_MIN), get_int(l, "grid_y", INT64_MIN))) {
        // The old tick goes back with the clock, so the door is tried again on the next pass
        // instead of after a full new wait.
        clocks_[lockable_id] = clock;
        return;
    }
    l["is_open"] = get_bool(l, "home_is_open");
    l["is_locked"] = get_bool(l, "home_is_locked");
    l.erase("jammed");
    if (item_type_of(l) == "DOOR") {
        l.erase("current_hp");
        services_.refresh_view();
        return;
    }
    if (!get_bool(l, "random_treasure")) return;
    // A single item left inside prevents new loot, and an authored item that came home to this
    // container counts as well.
    bool empty = std::none_of(area->items.begin(), area->items.end(), [&](const RecordPtr& item) {
        return item && get_str(*item, "container_id") == lockable_id;
    });
    if (!empty || !services_.item_generator() || !services_.assets()) return;
    for (const RecordPtr& loot : services_.roll_container_loot(l, *area))
        if (loot) track_item(get_str(*loot, "id"), *loot);
}

}  // namespace tw
