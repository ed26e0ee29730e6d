/*
 * Gives the rest of the game one way to read and write two kinds of entity: a player with typed
 * members and a creature kept as a JSON record. The functions ask for the player first and the
 * record second; when an entity has neither, reads give a default or empty result and writes are
 * dropped. Most reads hand back copies, so changing the result leaves the entity alone. The
 * exceptions are ensure_list, for_each_worn and worn_entry, which reach into live data and depend
 * on the entity staying in place while they are used.
 */
#include "data/entity_resources.hpp"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"

namespace tw {

namespace {

// A creature value that counts as absent when missing or null.
const Json* present(const Json& rec, std::string_view key) {
    const Json* v = find_key(rec, key);
    return v && !v->is_null() ? v : nullptr;
}

// Keeps first-seen order, so the order in which sources are added decides the order of the result.
void append_unique(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

bool is_mob(const Entity& entity) { return entity.record() != nullptr; }
bool is_player(const Entity& entity) { return entity.player() != nullptr; }

// A null stored in a creature record comes back as null, not as `def`: the lookup is find_key, not
// present(). Callers that want a type must still check it.
Json get_field(const Entity& entity, std::string_view key, const Json& def) {
    if (Player* p = entity.player()) return p->get_field(key).value_or(def);
    if (Json* rec = entity.record()) {
        if (const Json* v = find_key(*rec, key)) return *v;
    }
    return def;
}

void set_field(const Entity& entity, std::string_view key, const Json& value) {
    if (Player* p = entity.player()) p->set_field(key, value);
    else if (Json* rec = entity.record()) (*rec)[std::string(key)] = value;
}

Json pop_field(const Entity& entity, std::string_view key, const Json& def) {
    if (Player* p = entity.player()) return p->pop_field(key, def);
    if (Json* rec = entity.record()) {
        auto it = rec->find(key);
        if (it == rec->end()) return def;
        // Copied before the erase, which destroys the value the iterator points to.
        Json old = *it;
        rec->erase(it);
        return old;
    }
    return def;
}

Json get_list(const Entity& entity, std::string_view key) {
    Json v = get_field(entity, key);
    return v.is_array() ? v : Json::array();
}

// The handle points into the entity instead of holding a copy, so it must not outlive it, and
// popping the same key from a record leaves it dangling. A creature's missing or non-array value
// is replaced by an empty array here, even if nothing is pushed afterwards.
EntityList ensure_list(const Entity& entity, std::string_view key) {
    EntityList list;
    list.key_ = std::string(key);
    if (Player* p = entity.player()) {
        // Typed lists have no JSON array to point at, so the handle keeps the player and the key
        // and passes pushes and reads through the player's own methods.
        if (Player::is_typed_list(key)) list.player_ = p;
        else list.json_ = &p->list_field(key);
    } else if (Json* rec = entity.record()) {
        Json& slot = (*rec)[std::string(key)];
        if (!slot.is_array()) slot = Json::array();
        list.json_ = &slot;
    } else {
        // Gives pushes somewhere to land when there is no entity. It is shared by the whole thread
        // and emptied on each such call, so nothing put here lasts.
        static thread_local Json scratch;
        scratch = Json::array();
        list.json_ = &scratch;
    }
    return list;
}

void EntityList::push_back(const Json& value) {
    if (json_) json_->push_back(value);
    else if (player_) player_->append_to_list(key_, value);
}

void EntityList::push_back(const RecordPtr& item) {
    if (!item) return;
    // Inventory receives the shared record itself through add_item; other lists get the item's
    // JSON value.
    if (player_ && key_ == "inventory") player_->add_item(item);
    else push_back(*item);
}

// For a typed list this builds a full snapshot just to count it, so avoid calling it in a tight
// loop.
size_t EntityList::size() const { return json_ ? json_->size() : snapshot().size(); }

Json EntityList::snapshot() const {
    if (json_) return *json_;
    if (!player_) return Json::array();
    return player_->typed_list(key_);
}

void set_list(const Entity& entity, std::string_view key, const Json& values) {
    set_field(entity, key, values.is_array() ? values : Json::array());
}

std::string get_name(const Entity& entity, std::string_view def) {
    Json v = get_field(entity, "name");
    if (v.is_string() && !v.get_ref<const std::string&>().empty()) return v.get<std::string>();
    return std::string(def);
}

// Level 0 counts as no level: with `def` 5, a stored 0 gives 5 while a stored 3 gives 3.
int64_t get_level(const Entity& entity, int64_t def) {
    int64_t level = as_int(get_field(entity, "level"), 0);
    return level == 0 ? def : level;
}

std::optional<std::string> get_race(const Entity& entity) {
    Json v = get_field(entity, "race");
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

std::optional<std::string> get_class_id(const Entity& entity) {
    if (Player* p = entity.player()) return p->char_class;
    if (Json* rec = entity.record()) return record_class_id(*rec);
    return std::nullopt;
}

StatMap get_stats(const Entity& entity) {
    if (Player* p = entity.player()) return p->stats;
    if (Json* rec = entity.record()) {
        if (const Json* s = present(*rec, "stats")) return stats_from_json(*s);
    }
    return {};
}

void set_stat(const Entity& entity, std::string_view stat, int64_t value) {
    if (Player* p = entity.player()) {
        p->stats[std::string(stat)] = value;
    } else if (Json* rec = entity.record()) {
        Json& stats = (*rec)["stats"];
        // Indexing a number, string or array by name would throw, so anything but an object is
        // replaced first.
        if (!stats.is_object()) stats = Json::object();
        stats[std::string(stat)] = value;
    }
}

Json get_equipment(const Entity& entity) {
    if (Player* p = entity.player()) {
        Json out = Json::object();
        for (const auto& [slot, item] : p->equipment) out[slot] = item ? *item : Json(nullptr);
        return out;
    }
    if (Json* rec = entity.record()) {
        if (const Json* e = present(*rec, "equipment"); e && e->is_object()) return *e;
    }
    return Json::object();
}

// Visits entries without copying them, and passes a player's empty slots as null. The callback
// must not add or remove slots, since the container is being iterated.
void for_each_worn(const Entity& entity, const std::function<void(std::string_view slot, const Json& entry)>& visit) {
    static const Json empty_slot = nullptr;
    if (Player* p = entity.player()) {
        for (const auto& [slot, item] : p->equipment) visit(slot, item ? *item : empty_slot);
        return;
    }
    if (Json* rec = entity.record())
        if (const Json* e = present(*rec, "equipment"); e && e->is_object())
            for (const auto& [slot, entry] : e->items()) visit(slot, entry);
}

// Two kinds of nothing: nullptr means the slot does not exist, while a pointer to a JSON null
// means a player's slot exists but is empty. Callers must test both before reading an item.
const Json* worn_entry(const Entity& entity, std::string_view slot) {
    static const Json empty_slot = nullptr;
    if (Player* p = entity.player()) {
        auto it = p->equipment.find(std::string(slot));
        if (it == p->equipment.end()) return nullptr;
        return it->second ? it->second.get() : &empty_slot;
    }
    if (Json* rec = entity.record())
        if (const Json* e = present(*rec, "equipment"); e && e->is_object()) return find_key(*e, slot);
    return nullptr;
}

// For a creature this is only its own list, in its original letter case; full_mob_traits also adds
// race and movement.
std::vector<std::string> get_traits(const Entity& entity) {
    if (Player* p = entity.player()) return p->get_all_traits();
    std::vector<std::string> out;
    if (Json* rec = entity.record()) {
        if (const Json* t = find_key(*rec, "traits"); t && t->is_array()) {
            for (const Json& v : *t)
                if (v.is_string()) out.push_back(v.get<std::string>());
        }
    }
    return out;
}

bool has_trait(const Entity& entity, std::string_view trait) {
    if (entity.is_null()) return false;
    std::string want = to_lower(trait);
    for (const std::string& t : get_traits(entity))
        if (to_lower(t) == want) return true;
    return false;
}

// Merges lower-cased traits without duplicates: own ["Keen", "keen"], race ["Tough"] and movement
// "AQUATIC" give keen, tough, swimming, waterbreath.
std::vector<std::string> full_mob_traits(const AssetManager& assets, const Json& mob) {
    std::vector<std::string> out;
    if (const Json* t = find_key(mob, "traits"); t && t->is_array()) {
        for (const Json& v : *t)
            if (v.is_string()) append_unique(out, to_lower(v.get<std::string>()));
    }
    if (const Json* race = assets.get_race(get_str(mob, "race"))) {
        if (const Json* t = find_key(*race, "traits"); t && t->is_array()) {
            for (const Json& v : *t)
                if (v.is_string()) append_unique(out, to_lower(v.get<std::string>()));
        }
    }
    // Either key is enough, so a creature whose `movement` now holds another value still counts
    // through `original_movement`. The match is case-sensitive.
    for (const char* key : {"movement", "original_movement"}) {
        std::string movement = get_str(mob, key);
        if (movement == "SWIMMER" || movement == "AQUATIC") {
            append_unique(out, "swimming");
            append_unique(out, "waterbreath");
            break;
        }
    }
    return out;
}

// Both coordinates must be numbers, otherwise there is no position at all, never half of one.
std::optional<std::pair<int64_t, int64_t>> get_xy(const Entity& entity) {
    if (Player* p = entity.player()) return std::make_pair(p->x, p->y);
    if (Json* rec = entity.record()) {
        const Json* gx = present(*rec, "grid_x");
        const Json* gy = present(*rec, "grid_y");
        if (gx && gy && gx->is_number() && gy->is_number()) return std::make_pair(as_int(*gx), as_int(*gy));
    }
    return std::nullopt;
}

void set_xy(const Entity& entity, int64_t x, int64_t y) {
    if (Player* p = entity.player()) {
        p->x = x;
        p->y = y;
    } else if (Json* rec = entity.record()) {
        (*rec)["grid_x"] = x;
        (*rec)["grid_y"] = y;
    }
}

int64_t get_hp(const Entity& entity) {
    if (Player* p = entity.player()) return p->current_hp;
    if (Json* rec = entity.record()) return get_int(*rec, "hp", 0);
    return 0;
}

int64_t get_max_hp(const Entity& entity) {
    if (Player* p = entity.player()) return p->max_hp;
    if (Json* rec = entity.record()) {
        // Without a stored max_hp the maximum follows current hp: a record with hp 12 reports 12,
        // and 5 once hp is set to 5. Store max_hp before lowering hp if the two must differ.
        if (const Json* v = present(*rec, "max_hp")) return as_int(*v);
        return get_int(*rec, "hp", 0);
    }
    return 0;
}

void set_hp(const Entity& entity, int64_t hp) {
    if (Player* p = entity.player()) p->current_hp = hp;
    else if (Json* rec = entity.record()) (*rec)["hp"] = hp;
}

// A creature record with no hp reads as 0 and so counts as dead.
bool is_alive(const Entity& entity) { return get_hp(entity) > 0; }

int64_t get_mp(const Entity& entity) {
    if (Player* p = entity.player()) return p->current_mp;
    if (Json* rec = entity.record()) return get_int(*rec, "mp", 0);
    return 0;
}

int64_t get_max_mp(const Entity& entity) {
    if (Player* p = entity.player()) return p->max_mp;
    // Unlike max_hp, a missing max_mp gives 0 and does not fall back to the current value.
    if (Json* rec = entity.record()) return get_int(*rec, "max_mp", 0);
    return 0;
}

void set_mp(const Entity& entity, int64_t mp) {
    if (Player* p = entity.player()) p->current_mp = mp;
    else if (Json* rec = entity.record()) (*rec)["mp"] = mp;
}

// Does not refuse a cost that is too high: 3 mp less a cost of 5 leaves 0. Callers that need the
// full price paid must compare with get_mp first.
int64_t spend_mp(const Entity& entity, int64_t cost) {
    int64_t left = std::max<int64_t>(0, get_mp(entity) - cost);
    set_mp(entity, left);
    return left;
}

}  // namespace tw
