// The item manager's lockables: containers, keys, lock picking, doors and battering, and the Open
// command's work on a tile.
#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "rules/lock_formulas.hpp"
#include "services/game_services.hpp"
#include "skills/skill_manager.hpp"
#include "world/doors.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Handed to the witness hook after a failed pick. It begins with a verb and carries no subject of
// its own.
constexpr const char* THIEF_CRY = "catches you at the lock -- \"Thief! Step away from there!\"";
// Lock levels read from data are kept in this range.
constexpr int64_t MAX_LOCK_LEVEL = 1000;

bool is_container(const Json& item) { return item_type_of(item) == "CONTAINER"; }
bool is_lockable(const Json& item) { return is_container(item) || is_door(item); }

// Falls back to a plain "door" or "container" when the record has no name, so messages still read
// properly.
std::string lock_name(const Json& lockable) { return item_name(lockable, is_door(lockable) ? "door" : "container"); }

// A level that is missing or not a number counts as no level, and attempt_pick then refuses the
// lock.
bool has_lock_level(const Json& lockable) {
    const Json* level = find_key(lockable, "lock_level");
    return level && level->is_number();
}

// The default lies outside the range of int, so an item without coordinates matches no tile.
bool on_tile(const Json& item, int x, int y) {
    return get_int(item, "grid_x", INT64_MIN) == x && get_int(item, "grid_y", INT64_MIN) == y;
}

// Returns the first item that has both the id and the right kind, so a door's id passed to a
// container method finds nothing. An empty id is refused at once, or it could match a record that
// has no id.
RecordPtr find_in_area(const Area* area, const std::string& id, bool (*kind)(const Json&)) {
    if (!area || id.empty()) return nullptr;
    for (const RecordPtr& item : area->items)
        if (item && kind(*item) && get_item_id(item) == id) return item;
    return nullptr;
}

}  // namespace

// Reports that a lockable has been changed, through an optional hook, with an empty area id when
// no area is loaded. Opening, picking, jamming and battering call it; closing and unlocking with a
// key do not.
void ItemManager::start_reset_clock(const std::string& lockable_id) {
    Area* area = current_area();
    if (hooks.note_container_opened) hooks.note_container_opened(lockable_id, area ? area->id : std::string());
}

// ---------------------------------------------------------------------------------------------------
// Containers

RecordPtr ItemManager::get_container(const std::string& container_id) const {
    // Only the current area's items are searched, so a container anywhere else counts as not
    // found.
    return find_in_area(current_area(), container_id, is_container);
}

// Does not try to unlock: a locked box is refused, and open_at calls try_unlock beforehand. The
// record is shared with the area, so setting the flag here changes the area's own item.
bool ItemManager::open_container(const std::string& container_id) {
    RecordPtr box = get_container(container_id);
    if (!box) {
        say("Container not found.");
        return false;
    }
    std::string name = lock_name(*box);
    if (get_bool(*box, "is_locked")) {
        say("The " + name + " is locked.");
        return false;
    }
    if (get_bool(*box, "is_open")) {
        say("The " + name + " is already open.");
        return false;
    }
    (*box)["is_open"] = true;
    start_reset_clock(container_id);
    say("You open the " + name + ".");
    return true;
}

// Clears only the open flag. The box is not locked again, so it can be reopened without a key.
bool ItemManager::close_container(const std::string& container_id) {
    RecordPtr box = get_container(container_id);
    if (!box) {
        say("Container not found.");
        return false;
    }
    std::string name = lock_name(*box);
    if (!get_bool(*box, "is_open")) {
        say("The " + name + " is already closed.");
        return false;
    }
    (*box)["is_open"] = false;
    say("You close the " + name + ".");
    return true;
}

// A missing container also goes to open_container, which is where the "not found" message comes
// from.
bool ItemManager::toggle_container(const std::string& container_id) {
    RecordPtr box = get_container(container_id);
    if (box && get_bool(*box, "is_open")) return close_container(container_id);
    return open_container(container_id);
}

// Contents are not nested inside the container's record. They are ordinary items of the area whose
// container_id names the box, so this scans the area's list and returns the shared records in that
// order.
std::vector<RecordPtr> ItemManager::get_container_contents(const std::string& container_id) const {
    std::vector<RecordPtr> out;
    Area* area = current_area();
    // Loose items read as having an empty container_id, so an empty id would otherwise return
    // everything lying about.
    if (!area || container_id.empty()) return out;
    for (const RecordPtr& item : area->items)
        if (item && get_str(*item, "container_id") == container_id) out.push_back(item);
    return out;
}

// The silent counterpart of reachable_container. A loose item is always accessible, while one
// whose box cannot be found is not.
bool ItemManager::can_access_container_item(const Json& item) const {
    std::string container_id = get_str(item, "container_id");
    if (container_id.empty()) return true;
    RecordPtr box = get_container(container_id);
    return box && !get_bool(*box, "is_locked") && get_bool(*box, "is_open");
}

// Shared gate for taking out and putting in: the box must exist, be unlocked and be open. It tells
// the player which of these failed, so callers just return on null.
RecordPtr ItemManager::reachable_container(const std::string& container_id) {
    RecordPtr box = get_container(container_id);
    if (!box) {
        say("Container not found.");
        return nullptr;
    }
    if (get_bool(*box, "is_locked")) {
        say("The " + lock_name(*box) + " is locked.");
        return nullptr;
    }
    if (!get_bool(*box, "is_open")) {
        say("The " + lock_name(*box) + " is closed.");
        return nullptr;
    }
    return box;
}

bool ItemManager::get_item_from_container(const std::string& container_id, const std::string& item_id) {
    RecordPtr box = reachable_container(container_id);
    if (!box) return false;
    // The loop runs over a separate list of pointers, so picking up the item may change the area's
    // list without disturbing it.
    for (const RecordPtr& item : get_container_contents(container_id))
        if (get_item_id(item) == item_id) return pick_up_item(item);
    say("Item not found in container.");
    return false;
}

// Both checks, box and pack, come before any change, so a refusal leaves pack and area as they
// were.
bool ItemManager::put_item_in_container(const std::string& item_id, const std::string& container_id) {
    RecordPtr box = reachable_container(container_id);
    if (!box) return false;
    RecordPtr item = pack_record(item_id);
    if (!item) {
        say("You don't have that item.");
        return false;
    }
    // The area gets its own copy, so these edits do not touch the pack's record, which is still
    // needed for the removal below. The tile is cleared because the item's place is now given by
    // container_id.
    auto copy = std::make_shared<Json>(*item);
    (*copy)["container_id"] = container_id;
    (*copy)["home_container"] = container_id;
    (*copy)["grid_x"] = nullptr;
    (*copy)["grid_y"] = nullptr;
    (*copy)["status"] = "in_container";
    // An area is sure to be loaded here, since the box was just found in it.
    current_area()->items.push_back(copy);
    remove_from_pack(item);
    if (hooks.remove_from_skill_bar) hooks.remove_from_skill_bar(item_id);
    // The registry hears of it too, or it would go on believing the player holds the item.
    if (hooks.track_item) hooks.track_item(item_id, *copy);
    say("You put " + item_name(*copy, item_id) + " in the " + lock_name(*box) + ".");
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Keys

RecordPtr ItemManager::fitting_key(const std::string& lock_id, const std::string& key_id) const {
    // A key without a container_parent reads as an empty string, so an empty lock id would be
    // opened by any such key.
    if (lock_id.empty()) return nullptr;
    for (const RecordPtr& item : player().inventory) {
        if (!item) continue;
        std::string id = get_item_id(item);
        // An empty key_id means any key in the pack will do; otherwise only the named one is
        // considered.
        if (!key_id.empty() && id != key_id) continue;
        // The pack entry's own keys win over the cache's.
        RecordPtr cached = services_.assets() ? [&] {
            auto it = services_.assets()->items.find(id);
            return it == services_.assets()->items.end() ? RecordPtr() : it->second;
        }() : RecordPtr();
        // Looks up each field on its own: the pack entry first, then the cached item, then an
        // empty string. An entry holding little more than its id can still fit lock "chest_7" if
        // the cached item says KEY with that container_parent.
        auto read = [&](const char* key) {
            if (item->contains(key)) return get_str(*item, key);
            return cached ? get_str(*cached, key) : std::string();
        };
        // The type is compared without regard to case, but the parent id must match exactly.
        if (to_upper(read("item_type")) == "KEY" && read("container_parent") == lock_id) return item;
    }
    return nullptr;
}

// Common end of all key unlocking. It clears the lock, gives up the key and speaks, but does not
// open anything. The suffix finishes the sentence, so each caller chooses its own ending.
void ItemManager::unlock_with_key(const RecordPtr& lockable, const RecordPtr& key, std::string_view suffix) {
    (*lockable)["is_locked"] = false;
    // The key goes back to where it was authored.
    std::string key_name = item_name(*key, "key");
    // The name was read before this call, so the message does not depend on what the release does
    // to the key's record.
    release_to_pool(key);
    say("You unlock the " + lock_name(*lockable) + " with the " + key_name + std::string(suffix));
}

// An already unlocked box counts as a failure with a message, whereas unlock_door returns true
// silently in the same case.
bool ItemManager::unlock_container(const std::string& container_id, const std::string& key_id) {
    RecordPtr box = get_container(container_id);
    if (!box) {
        say("Container not found.");
        return false;
    }
    if (!get_bool(*box, "is_locked")) {
        say("The " + lock_name(*box) + " is not locked.");
        return false;
    }
    RecordPtr key = fitting_key(container_id, key_id);
    if (!key) {
        say("The " + lock_name(*box) + " is locked, and you don't have the key.");
        return false;
    }
    unlock_with_key(box, key, " -- the key stays behind in the lock.");
    return true;
}

// True means the door is unlocked now, whether or not a key was spent. The door itself stays
// closed.
bool ItemManager::unlock_door(const std::string& door_id, const std::string& key_id) {
    RecordPtr door = get_door(door_id);
    if (!door) {
        say("Door not found.");
        return false;
    }
    if (!get_bool(*door, "is_locked")) return true;
    RecordPtr key = fitting_key(door_id, key_id);
    if (!key) {
        say("The " + lock_name(*door) + " is locked, and you don't have the key.");
        return false;
    }
    unlock_with_key(door, key, ".");
    return true;
}

// Used by the Open command: true means the way is clear to open. It tries any fitting key in the
// pack but never picks the lock, and on failure it has already told the player why.
bool ItemManager::try_unlock(const RecordPtr& lockable, const std::string& lockable_id) {
    if (!lockable) return false;
    if (!get_bool(*lockable, "is_locked")) return true;
    if (RecordPtr key = fitting_key(lockable_id, {})) {
        unlock_with_key(lockable, key, "");
        return true;
    }
    std::string name = lock_name(*lockable);
    // The hint at the skill is given only if the player has it and the lock has a level and is not
    // marked unpickable.
    if (knows_lock_picking() && has_lock_level(*lockable) && !get_bool(*lockable, "unpickable"))
        say("The " + name + " is locked. Use your Pick Lock skill, or find the key.");
    else
        say("The " + name + " is locked, and you don't have the key.");
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Lock picking

bool ItemManager::knows_lock_picking() const {
    // Without the hook, or when it names no skill, the player counts as not knowing how.
    return hooks.pick_lock_skill_name && hooks.pick_lock_skill_name(player()).has_value();
}

// Refusals come first and cost nothing: a jammed or unpickable lock gives no practice, makes no
// roll and draws no witness. After that each attempt trains the skill and then rolls, and only a
// failure can jam the lock or be seen.
bool ItemManager::attempt_pick(const RecordPtr& lockable, const std::string& lockable_id) {
    if (!lockable) return false;
    std::string name = lock_name(*lockable);
    if (get_bool(*lockable, "jammed")) {
        say("The " + name + "'s lock is jammed from a botched pick -- force it, or come back later.");
        return false;
    }
    // A lock without a level was never meant to be picked.
    if (get_bool(*lockable, "unpickable") || !has_lock_level(*lockable)) {
        say("This lock is magical and cannot be picked.");
        return false;
    }
    Player& p = player();
    // Clamped to 1..MAX_LOCK_LEVEL, so a level of 0 in the data counts as 1 and 5000 counts as
    // 1000.
    int64_t lock_level = std::clamp<int64_t>(get_int(*lockable, "lock_level", 1), 1, MAX_LOCK_LEVEL);
    int64_t agility = services_.assets()->effective_stat(Entity(p), "agility");
    SkillManager* skills = services_.skill_manager();
    // The skill manager is the preferred source. Without one the value comes from the player's own
    // proficiency record.
    double known = skills ? skills->get_proficiency(Entity(p), PICK_LOCK_SKILL_ID)
                          : static_cast<double>(get_int(p.skill_proficiency, PICK_LOCK_SKILL_ID, 0));
    int64_t proficiency = std::clamp<int64_t>(truncate_to_int(known), 0, PICK_LOCK_PROFICIENCY_CAP);
    // Worked out before the practice below is added, so an attempt does not profit from its own
    // lesson.
    int64_t chance = lock_pick_chance(lock_level, p.level, agility, proficiency);

    say("You work at the " + name + "'s lock with your picks...");
    // Every attempt teaches, success or not; the skill manager keeps the one ceiling for the skill.
    if (skills) {
        skills->raise_proficiency(p, PICK_LOCK_SKILL_ID, static_cast<double>(PICK_LOCK_PRACTICE));
    } else {
        // The record may not be an object yet, and storing under a string key needs one.
        if (!p.skill_proficiency.is_object()) p.skill_proficiency = Json::object();
        p.skill_proficiency[PICK_LOCK_SKILL_ID] = std::min(PICK_LOCK_PROFICIENCY_CAP, proficiency + PICK_LOCK_PRACTICE);
    }

    int roll = random().roll_pct();
    // A roll equal to the chance still succeeds.
    if (roll <= chance) {
        (*lockable)["is_locked"] = false;
        start_reset_clock(lockable_id);
        say("...the lock on the " + name + " clicks open!");
        return true;
    }
    // The jam has its own draw, made only after a failed pick. With a jam chance of 0.25, a draw
    // of 0.2 jams the lock and one of 0.25 does not.
    double jam = lock_jam_chance(lock_level, p.level);
    double draw = random().uniform01();
    if (draw < jam) {
        (*lockable)["jammed"] = true;
        // A jam also starts the clock, as a successful pick does; a plain failure leaves the lock
        // untouched and does not.
        start_reset_clock(lockable_id);
        say("...your pick slips and snaps -- the lock is jammed now.");
    } else {
        say("...no luck; the " + name + " stays shut. (try again)");
    }
    // A failed pick is a crime the watch may see.
    if (hooks.witness_crime) hooks.witness_crime(THIEF_CRY);
    return false;
}

// Lists locked doors and boxes on the player's tile or the eight around it that have a level and
// are not unpickable. Jammed ones are kept, so attempt_pick can explain the jam.
std::vector<RecordPtr> ItemManager::adjacent_lockables() const {
    std::vector<RecordPtr> out;
    Area* area = current_area();
    if (!area) return out;
    const Player& p = player();
    for (const RecordPtr& item : area->items) {
        if (!item || !is_lockable(*item) || is_truthy(*item, "container_id")) continue;
        const Json& it = *item;
        if (!get_bool(it, "is_locked") || !has_lock_level(it) || get_bool(it, "unpickable")) continue;
        // Half of INT64_MIN puts an item without coordinates far out of reach while leaving room
        // to subtract the player's position without overflow. For a player at (5,5), a lock at
        // (6,4) gives 1 and counts, one at (7,5) gives 2 and does not.
        int64_t dx = get_int(it, "grid_x", INT64_MIN / 2) - p.x, dy = get_int(it, "grid_y", INT64_MIN / 2) - p.y;
        if (std::max(std::abs(dx), std::abs(dy)) <= 1) out.push_back(item);
    }
    return out;
}

// Two passes over the items, doors and then containers, so the order of the area's list cannot put
// a chest ahead of a door. With locked_only, an unlocked door is skipped and does not hide a
// locked chest on its tile.
RecordPtr ItemManager::lockable_at(int grid_x, int grid_y, bool locked_only) const {
    Area* area = current_area();
    if (!area) return nullptr;
    // A door first: it fills its tile.
    for (bool doors : {true, false})
        for (const RecordPtr& item : area->items) {
            if (!item || is_truthy(*item, "container_id") || !on_tile(*item, grid_x, grid_y)) continue;
            if (doors ? !is_door(*item) : !is_container(*item)) continue;
            if (locked_only && !get_bool(*item, "is_locked")) continue;
            return item;
        }
    return nullptr;
}

// The tile is searched before the distance is checked, so a far tile without a lock gets the first
// message. Unlike the adjacent list, this lets unpickable locks through to attempt_pick, which
// explains the refusal.
bool ItemManager::pick_lock_at(int grid_x, int grid_y) {
    RecordPtr lock = lockable_at(grid_x, grid_y, true);
    if (!lock) {
        say("There's no locked door or chest there.");
        return false;
    }
    const Player& p = player();
    // The larger of the two offsets is the distance, so diagonal neighbours are within reach.
    if (std::max(std::abs(grid_x - p.x), std::abs(grid_y - p.y)) > 1) {
        say("That's too far away to reach.");
        return false;
    }
    return attempt_pick(lock, get_item_id(lock));
}

// With one lock in reach it is picked at once and the result is that attempt's. With several the
// player is asked to choose, and true then means only that aiming has begun.
bool ItemManager::activate_pick_lock_skill(const std::string& skill_name) {
    if (!knows_lock_picking()) {
        say("You don't know how to pick locks.");
        return false;
    }
    std::vector<RecordPtr> locks = adjacent_lockables();
    if (locks.empty()) {
        say("There's no lock within reach to pick.");
        return false;
    }
    if (locks.size() == 1) return attempt_pick(locks.front(), get_item_id(locks.front()));
    say("Click the lock to pick with " + skill_name + ".");
    if (hooks.aim_lock_pick) hooks.aim_lock_pick(skill_name);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Doors

RecordPtr ItemManager::get_door(const std::string& door_id) const { return find_in_area(current_area(), door_id, is_door); }

// A missing or locked door fails without a message, so the caller must unlock first and do the
// talking, as open_at does through try_unlock.
bool ItemManager::open_door(const std::string& door_id) {
    RecordPtr door = get_door(door_id);
    if (!door) return false;
    if (get_bool(*door, "is_open")) {
        say("The " + lock_name(*door) + " is already open.");
        return false;
    }
    if (get_bool(*door, "is_locked")) return false;  // the caller unlocks first
    (*door)["is_open"] = true;
    say("You open the " + lock_name(*door) + ".");
    start_reset_clock(door_id);
    // Called once the flag is set, so the view is redrawn from the door's new state.
    services_.refresh_view();
    return true;
}

// A door that is missing or already shut fails silently. Being smashed or having someone in the
// doorway is explained to the player.
bool ItemManager::close_door(const std::string& door_id) {
    RecordPtr door = get_door(door_id);
    if (!door || !get_bool(*door, "is_open")) return false;
    // damage_door leaves a broken door open with current_hp at 0, and this keeps it that way. A
    // door that was never struck may have no current_hp and closes normally.
    if (const Json* hp = find_key(*door, "current_hp"); hp && hp->is_number() && as_int(*hp) <= 0) {
        say("The " + lock_name(*door) + " is smashed off its hinges -- it won't close.");
        return false;
    }
    // A door never shuts on someone standing in the doorway (it would leave them on a tile they may
    // not stand on).
    const int64_t x = get_int(*door, "grid_x", INT64_MIN), y = get_int(*door, "grid_y", INT64_MIN);
    if (Area* area = current_area()) {
        if (RecordPtr mob = area->creature_on(x, y)) {
            say(The_mob(Entity(mob)) + " stands in the doorway; the " + lock_name(*door) + " will not close.");
            return false;
        }
    }
    // The player's position is tested separately from the area's creatures.
    if (player().x == x && player().y == y) {
        say("You are standing in the doorway; the " + lock_name(*door) + " will not close.");
        return false;
    }
    (*door)["is_open"] = false;
    say("You close the " + lock_name(*door) + ".");
    services_.refresh_view();
    return true;
}

// Returns true only for the blow that breaks the door. False covers a door still standing, one
// that is unbreakable and one already open, so a smashed door takes no further blows.
bool ItemManager::damage_door(const RecordPtr& door, int64_t amount) {
    if (!door || get_bool(*door, "is_open")) return false;
    if (get_bool(*door, "unbreakable")) {
        say("This door somehow resists your attacks!");
        return false;
    }
    const Json* current = find_key(*door, "current_hp");
    if (!current || !current->is_number()) {
        // The first blow sets up the pool: an authored toughness, else the door formula.
        const Json* authored = find_key(*door, "max_hp");
        // An authored max_hp of 0 or less is ignored in favour of the formula. With 40 authored, a
        // first blow of 15 stores 40 as the maximum and leaves 25; a later blow of 30 stops at 0
        // and breaks the door.
        int64_t max_hp = authored && authored->is_number() && as_int(*authored) > 0
                             ? as_int(*authored)
                             : services_.assets()->door_max_hp(get_str(*door, "material"),
                                                               std::clamp<int64_t>(get_int(*door, "level", 1), 1, MAX_LOCK_LEVEL));
        (*door)["max_hp"] = max_hp;
        (*door)["current_hp"] = max_hp;
    }
    // Read afresh, because the block above may only just have created the value. A negative amount
    // counts as 0, so a blow cannot mend the door.
    int64_t hp = std::max<int64_t>(0, get_int(*door, "current_hp", 0) - std::max<int64_t>(0, amount));
    (*door)["current_hp"] = hp;
    // Every blow that gets this far starts the clock, even if the door holds.
    start_reset_clock(get_item_id(door));
    // Breaking works by setting the open flag; is_locked is left as it was.
    if (hp > 0) return false;
    (*door)["is_open"] = true;
    services_.refresh_view();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The Open command

void ItemManager::announce_contents(const std::string& container_id) {
    // Only items the player can perceive are named, so "It is empty." may also be said of a box
    // holding something unnoticed.
    std::vector<std::string> names;
    for (const RecordPtr& item : get_container_contents(container_id))
        if (perceives_item(player(), *item)) names.push_back(item_with_article(*item, item_name(*item, "something")));
    say(names.empty() ? "It is empty." : "Inside you find " + join_with_and(names) + ".");
}

// Works as a toggle on one tile: what is open gets closed, what is closed is unlocked if a key
// fits and then opened. A door takes precedence over a container.
bool ItemManager::open_at(int grid_x, int grid_y) {
    Area* area = current_area();
    if (!area) {
        say("No area loaded.");
        return false;
    }
    if (!area->in_bounds(grid_x, grid_y)) {
        say("That position is outside the area.");
        return false;
    }
    const Player& p = player();
    if (std::max(std::abs(grid_x - p.x), std::abs(grid_y - p.y)) > 1) {
        say("That's too far away to reach.");
        return false;
    }
    // Unlike the container search below, this one makes no perception check.
    RecordPtr door;
    for (const RecordPtr& item : area->items)
        if (item && is_door(*item) && !is_truthy(*item, "container_id") && on_tile(*item, grid_x, grid_y)) {
            door = item;
            break;
        }
    // Each path through this block returns, so a box on the same tile as a door is not reached by
    // this command.
    if (door) {
        std::string id = get_item_id(door);
        if (get_bool(*door, "is_open")) return close_door(id);
        if (!try_unlock(door, id)) return false;
        return open_door(id);
    }
    RecordPtr box;
    // A box the player cannot perceive is passed over, and the message is the same as for a bare
    // tile, which does not give it away.
    for (const RecordPtr& item : area->items)
        if (item && is_container(*item) && !is_truthy(*item, "container_id") && on_tile(*item, grid_x, grid_y) &&
            perceives_item(p, *item)) {
            box = item;
            break;
        }
    if (!box) {
        say("There's nothing there to open.");
        return false;
    }
    std::string id = get_item_id(box);
    if (get_bool(*box, "is_open")) return close_container(id);
    // try_unlock has already spoken if it fails, so nothing is added here.
    if (!try_unlock(box, id)) return false;
    if (!open_container(id)) return false;
    // Comes last, so the contents are revealed only after the box has really opened.
    announce_contents(id);
    return true;
}

}  // namespace tw
