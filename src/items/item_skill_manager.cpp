/*
 * Fires the skills attached to held items, spends their charges and grants the traits of worn
 * passives. A use passes one list of refusals, then target choice, then hands a cost-free copy of
 * the skill to the fire hook; only after that reports success are the turn, the category cooldown
 * and the charge spent. Live charges sit on the item record under CHARGES_KEY, while cooldowns and
 * trait grants are kept in the manager. Each granting of worn traits is meant to be paired with
 * one removal, and restoring needs the player's pack and equipment in place, since it writes into
 * them.
 */
#include "items/item_skill_manager.hpp"

#include <algorithm>
#include <iostream>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "rules/item_skill_types.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr const char* CANT_USE = "You can't use that.";
constexpr const char* NOT_HELD = "You don't have that item.";
// Numbers read from data are kept inside these ranges.
constexpr int64_t MAX_CHARGES = 1'000'000;
constexpr int64_t MAX_COOLDOWN_TICKS = 100'000;

// Skills are addressed by their position in the item's list. A negative index, one past the end
// and an empty entry all give nullopt, so callers have a single check to make.
std::optional<ItemSkill> skill_at(const Json& item, int index) {
    if (index < 0) return std::nullopt;
    std::vector<std::optional<ItemSkill>> skills = item_skills_of(item);
    if (static_cast<size_t>(index) >= skills.size()) return std::nullopt;
    return skills[static_cast<size_t>(index)];
}

// A use spends charges only from an attachment that has them: never a duration or a worn passive.
bool spends_charges(const ItemSkill& skill) {
    return skill.charges.has_value() && skill.target_type != SkillTargetType::PASSIVE;
}

// A missing count reads as 0 and a huge one is cut down: 5,000,000 in the data becomes 1,000,000.
int64_t authored_charges(const ItemSkill& skill) { return std::clamp<int64_t>(skill.charges.value_or(0), 0, MAX_CHARGES); }

std::string cooldown_refusal(const std::string& category) {
    if (category == "POTION") return "You just drank a potion -- give it a moment to settle before the next!";
    if (category == "SCROLL") return "You're still focused from the last scroll -- wait a moment before reading another.";
    return "Give it a moment before using another of those.";
}

// Null and non-array values give an empty list, so callers can pass a failed find_key result
// straight in.
std::vector<std::string> string_list(const Json* value) {
    std::vector<std::string> out;
    if (value && value->is_array())
        for (const Json& v : *value)
            if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

}  // namespace

// The default hooks capture this manager's address, so they may be called only while it lives at
// that address.
ItemSkillManager::ItemSkillManager(GameServices& services) : services_(services) {
    hooks.in_combat = [this] { return services_.player_in_combat(); };
    hooks.acted_this_round = [this] { return services_.player_acted_this_round(); };
    hooks.mark_acted = [this] { services_.set_player_acted_this_round(); };
    hooks.fire = [this](const ItemCast& cast) { return fire_through_skills(cast); };
}

// A temporary skill built from the free copy, used by the player on the target. The skill manager
// knows which item delivers it for as long as it fires (item-delivered casts skip the casting gates
// that only bind spells from memory), and forgets it even when the skill system throws.
bool ItemSkillManager::fire_through_skills(const ItemCast& cast) {
    Player* player = services_.player();
    if (!player) return false;
    Skill skill(cast.skill);
    // The item's spell tier wins over the skill's own level: with tier 3 on a skill that asks for
    // 7, this is 3. Without a tier the skill's required_level is used, held to at least 1.
    skill.required_level = cast.learn_level.value_or(std::max<int64_t>(1, get_int(cast.skill, "required_level", 1)));
    skill.delivery_level = cast.level;
    skill.ticks_remaining = 0;
    SkillManager* skills = services_.skill_manager();
    // The destructor runs after use() has produced its result, and also while an exception unwinds
    // to the catch in use_item_skill. A plain reset after the call would be skipped by a throw and
    // leave later casts marked as item-delivered.
    struct DeliveryScope {
        SkillManager* skills;
        DeliveryScope(SkillManager* s, const RecordPtr& item) : skills(s) {
            if (skills) skills->_delivery_item = item;
        }
        ~DeliveryScope() {
            if (skills) skills->_delivery_item = nullptr;
        }
    } scope(skills, cast.item);
    return skill.use(Entity(*player), cast.target, services_);
}

// ---------------------------------------------------------------------------------------------------
// Using an item

RecordPtr ItemSkillManager::held_item_record(const std::string& item_id) {
    Player* p = services_.player();
    if (!p || item_id.empty()) return nullptr;
    // An entry may be a bare id instead of a full object; its record is then looked up by id.
    auto record_of = [&](const RecordPtr& entry) -> RecordPtr {
        if (entry && entry->is_object()) return entry;
        return services_.get_item_data(item_id);
    };
    if (RecordPtr entry = p->get_inventory_item(item_id)) return record_of(entry);
    // The pack was searched first, so a carried copy wins over a worn one with the same id.
    // Two-handed lock entries only block a slot and do not count as held items.
    for (const auto& [slot, entry] : p->equipment)
        if (entry && !is_two_handed_lock(entry) && get_item_id(entry) == item_id) return record_of(entry);
    return nullptr;
}

// Returns the first refusal that applies, or nullopt when the use may go ahead; it posts nothing
// itself. The order decides what the player reads: an empty potion tried during the potion
// cooldown reports the cooldown, not the charges.
std::optional<std::string> ItemSkillManager::use_block_reason(const std::string& item_id, int skill_index) {
    RecordPtr data = held_item_record(item_id);
    if (!data) return NOT_HELD;
    if (!data->contains("skills")) return CANT_USE;
    std::string type = item_type_of(*data);
    if (std::optional<DeviceRestriction> rule = device_restriction(type)) {
        Player* p = services_.player();
        if (p && p->has_trait(rule->trait)) return std::string(rule->refusal);
    }
    // The one-action limit holds only in combat, and leaving either hook unset lifts it.
    if (hooks.in_combat && hooks.in_combat() && hooks.acted_this_round && hooks.acted_this_round())
        return "You've already acted this round -- wait for the next.";
    if (std::optional<std::string> category = consumable_category(type); category && category_on_cooldown(*data))
        return cooldown_refusal(*category);
    std::optional<ItemSkill> skill = skill_at(*data, skill_index);
    // Passives and attachments without a charge count cannot be used actively. A count of 0 passes
    // this test and is judged by the live count below.
    if (!skill || !spends_charges(*skill)) return CANT_USE;
    if (live_charges(*data, skill_index, authored_charges(*skill)) <= 0)
        return item_name(*data, "That item") + " has no charges left.";
    return std::nullopt;
}

bool ItemSkillManager::can_use_item_skill(const std::string& item_id, int skill_index) {
    return !use_block_reason(item_id, skill_index).has_value();
}

// Returns true only when the skill fired. Each false return comes before the turn, cooldown or
// charge is touched.
bool ItemSkillManager::use_item_skill(const std::string& item_id, int skill_index,
                                      std::optional<std::pair<int64_t, int64_t>> target_tile) {
    if (std::optional<std::string> reason = use_block_reason(item_id, skill_index)) {
        services_.add_message(*reason);
        return false;
    }
    // The refusal check has just passed, so the item is held, the index names a real attachment
    // and the player exists; the dereferences here and below rely on that.
    RecordPtr item = held_item_record(item_id);
    ItemSkill skill = *skill_at(*item, skill_index);
    AssetManager* assets = services_.assets();
    // The refusal check does not look the skill id up, so can_use_item_skill may say yes to an id
    // that is turned down here.
    const Json* record = assets ? assets->get_skill(skill.skill_id) : nullptr;
    if (!record) {
        services_.add_message("Unknown skill: " + skill.skill_id);
        return false;
    }
    Player& player = *services_.player();

    // Skills that need no aiming act on the player. Aimed ones start again from a null entity, so
    // that finding nobody on the tile can be recognised below.
    Entity target(player);
    if (skill.target_type == SkillTargetType::TARGET) {
        target = Entity();
        World* world = services_.world();
        Area* area = world ? world->current_area() : nullptr;
        // The player's own tile is tested first and needs no loaded area.
        if (target_tile && target_tile->first == player.x && target_tile->second == player.y) {
            target = Entity(player);
        } else if (target_tile && area) {
            // The first living mob on the tile is taken. A missing coordinate reads as INT64_MIN
            // and so matches no ordinary tile, while a missing hp reads as 1 and counts as alive.
            for (const RecordPtr& mob : area->mobs)
                if (mob && get_int(*mob, "grid_x", INT64_MIN) == target_tile->first &&
                    get_int(*mob, "grid_y", INT64_MIN) == target_tile->second && get_int(*mob, "hp", 1) > 0) {
                    target = Entity(mob);
                    break;
                }
        }
        if (target.is_null()) {
            services_.add_message("Invalid target for this skill.");
            return false;
        }
    }

    // A free copy of the skill: no cost, no cooldown, scaling from the spell's own tier.
    ItemCast cast;
    // This copies the record, so the zeroed cost and cooldown below do not reach the shared skill
    // data.
    cast.skill = *record;
    cast.skill["resource_cost"] = 0;
    cast.skill["resource_type"] = nullptr;
    cast.skill["cooldown_ticks"] = 0;
    // A missing or non-numeric tier leaves learn_level unset, and fire_through_skills then falls
    // back to the skill's required_level.
    if (const Json* tier = find_key(*item, "spell_tier"); tier && tier->is_number()) cast.learn_level = as_int(*tier, 1);
    cast.level = std::max<int64_t>(1, skill.skill_level);
    cast.target = target;
    cast.item = item;
    bool fired = false;
    // Nothing has been spent at this point, so a throw leaves the charges, cooldown and turn as
    // they were. An unset hook counts as not fired.
    try {
        fired = hooks.fire && hooks.fire(cast);
    } catch (const std::exception& e) {
        std::cerr << "Error using item " << item_id << " (skill " << skill.skill_id << "): " << e.what() << std::endl;
        services_.add_message("Something went wrong using that item -- it was not used up. (Details are in the log.)");
        return false;
    }
    if (!fired) return false;

    // Using a disguised consumable tells the player what it is.
    std::string appearance = get_str(*item, "appearance");
    // The name shown is identified_name, else the item's name, else its id. The message appears
    // only when identify_appearance returns true.
    if (!appearance.empty()) {
        std::string reveal = get_str(*item, "identified_name");
        if (reveal.empty()) reveal = item_name(*item, item_id);
        if (player.identify_appearance(get_str(*item, "item_type"), appearance))
            services_.add_message("You learn this is " + reveal + "!");
    }
    if (hooks.in_combat && hooks.in_combat() && hooks.mark_acted) hooks.mark_acted();
    // The item's own cooldown_ticks overrides the default. A value of 250,000 is held to 100,000,
    // and a negative one becomes 0, which blocks nothing.
    if (std::optional<std::string> category = consumable_category(item_type_of(*item)))
        cooldowns_[*category] = std::clamp<int64_t>(get_int(*item, "cooldown_ticks", DEFAULT_CONSUMABLE_COOLDOWN_TICKS), 0,
                                                   MAX_COOLDOWN_TICKS);
    // This comes last because it may take the item out of the pack; the steps above still read its
    // fields.
    spend_charge(item, skill_index, authored_charges(skill));
    return true;
}

// Live counts are keyed by the skill's index as text, and the authored number stands until one is
// written. An item authored with 5 charges and no entry reads 5; after one use of skill 0 its
// entry "0" holds 4.
int64_t ItemSkillManager::live_charges(const Json& item, int skill_index, int64_t authored) const {
    const Json* live = find_key(item, CHARGES_KEY);
    const Json* count = live ? find_key(*live, std::to_string(skill_index)) : nullptr;
    if (!count || !count->is_number()) return authored;
    return std::clamp<int64_t>(as_int(*count), 0, MAX_CHARGES);
}

// An unknown item, a bad index and an attachment without charges all give 0, so 0 alone does not
// mean the item was used up.
int64_t ItemSkillManager::get_current_charges(const std::string& item_id, int skill_index) {
    RecordPtr data = services_.get_item_data(item_id);
    if (!data) return 0;
    std::optional<ItemSkill> skill = skill_at(*data, skill_index);
    if (!skill || !skill->charges) return 0;
    return live_charges(*data, skill_index, authored_charges(*skill));
}

void ItemSkillManager::spend_charge(const RecordPtr& item, int skill_index, int64_t authored) {
    Player& player = *services_.player();
    // This compares the record itself, not its id. A worn item is therefore not in the pack and
    // takes the counting path below, even with a single authored charge.
    bool in_pack = std::find(player.inventory.begin(), player.inventory.end(), item) != player.inventory.end();
    if (authored == 1 && in_pack) {
        // A one-use item simply goes, without a word.
        remove_used_up(item);
        return;
    }
    int64_t left = std::max<int64_t>(0, live_charges(*item, skill_index, authored) - 1);
    // Indexing a missing key creates a null, which the next line turns into an object before the
    // count is stored.
    Json& live = (*item)[CHARGES_KEY];
    if (!live.is_object()) live = Json::object();
    live[std::to_string(skill_index)] = left;
    if (left > 0) return;

    std::string type = item_type_of(*item);
    std::string name = item_name(*item, "The item");
    // Only a crumbling type lying in the pack is removed. Anything else stays with a stored count
    // of 0, which use_block_reason refuses from then on.
    if (crumbles_when_depleted(type) && in_pack) {
        remove_used_up(item);
        services_.add_message(type == "WAND" || type == "STAFF" ? name + " crumbles to dust, all charges exhausted."
                                                                 : name + " crumbles to dust.");
    } else {
        services_.add_message(name + " has no charges remaining.");
    }
}

// The item manager also clears the skill bar and returns the item to the respawn pool. Without
// one, the very record is simply erased from the pack.
void ItemSkillManager::remove_used_up(const RecordPtr& item) {
    if (ItemManager* items = services_.item_manager()) {
        items->release_to_pool(item);
        return;
    }
    Player& player = *services_.player();
    auto it = std::find(player.inventory.begin(), player.inventory.end(), item);
    if (it != player.inventory.end()) player.inventory.erase(it);
}

// ---------------------------------------------------------------------------------------------------
// Category cooldowns

bool ItemSkillManager::category_on_cooldown(const Json& item_data) const {
    return category_cooldown_remaining(item_data) > 0;
}

// One clock serves a whole category, so drinking any potion holds back every other potion. Types
// outside the categories, and categories with no running clock, give 0.
int64_t ItemSkillManager::category_cooldown_remaining(const Json& item_data) const {
    std::optional<std::string> category = consumable_category(item_type_of(item_data));
    if (!category) return 0;
    auto it = cooldowns_.find(*category);
    return it == cooldowns_.end() ? 0 : std::max<int64_t>(0, it->second);
}

// One call takes one tick from each clock and drops those that reach 0: a clock set to 3 is gone
// on the third call. Erasing already yields the next iterator, so the loop steps forward only in
// the other branch.
void ItemSkillManager::on_tick(int64_t) {
    for (auto it = cooldowns_.begin(); it != cooldowns_.end();) {
        if (--it->second <= 0) it = cooldowns_.erase(it);
        else ++it;
    }
}

// ---------------------------------------------------------------------------------------------------
// Worn passives

std::vector<std::string> ItemSkillManager::granted_traits(const Json& item) const {
    std::vector<std::string> out;
    AssetManager* assets = services_.assets();
    if (!assets) return out;
    // A trait granted by two passives of one item is listed once, and a skill id the assets lack
    // adds nothing.
    for (const std::optional<ItemSkill>& skill : item_skills_of(item)) {
        if (!skill || skill->target_type != SkillTargetType::PASSIVE) continue;
        const Json* record = assets->get_skill(skill->skill_id);
        for (const std::string& t : string_list(record ? find_key(*record, "grants_traits") : nullptr))
            if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
}

// Adds the traits and remembers which item gave them, for the removal to consult. Call it once per
// equip: each call stores another grant, and a removal takes away just one.
void ItemSkillManager::apply_passive_item_skills(const RecordPtr& item) {
    if (!item) return;
    std::string id = get_item_id(item);
    if (id.empty()) return;
    std::vector<std::string> traits = granted_traits(*item);
    if (traits.empty()) return;
    Player& player = *services_.player();
    for (const std::string& t : traits) player.add_trait(t);
    grants_.push_back({id, item, traits});
}

// Tells whether the player has a claim to the trait apart from worn items: through race, class or
// a known passive skill. Without assets the answer is false.
bool ItemSkillManager::innate_trait(const std::string& trait) const {
    Player& player = *services_.player();
    AssetManager* assets = services_.assets();
    if (!assets) return false;
    for (const Json* rec : {assets->get_race(player.race), assets->get_class(player.char_class)}) {
        std::vector<std::string> own = string_list(rec ? find_key(*rec, "traits") : nullptr);
        if (std::find(own.begin(), own.end(), trait) != own.end()) return true;
    }
    for (const std::string& id : player.known_skill_ids(*assets)) {
        const Json* skill = assets->get_skill(id);
        if (!skill || get_str(*skill, "skill_type") != "passive") continue;
        std::vector<std::string> granted = string_list(find_key(*skill, "grants_traits"));
        if (std::find(granted.begin(), granted.end(), trait) != granted.end()) return true;
    }
    return false;
}

void ItemSkillManager::remove_passive_item_skills(const RecordPtr& item) {
    if (!item) return;
    // That very item's list; an item restored from a save is known by its id.
    auto it = std::find_if(grants_.begin(), grants_.end(), [&](const Grant& g) { return g.item.lock() == item; });
    std::string id = get_item_id(item);
    // The search by id accepts only grants whose record is gone. Without that condition, taking
    // off one item could drop the grant of another still-worn copy with the same id.
    if (it == grants_.end())
        it = std::find_if(grants_.begin(), grants_.end(), [&](const Grant& g) { return g.item.expired() && g.item_id == id; });
    if (it == grants_.end()) return;
    std::vector<std::string> traits = it->traits;
    // The entry goes first, so the search below sees only other items' grants. If a ring and a
    // helm both grant detect_hidden, taking off the ring leaves the trait in place; taking off the
    // helm then removes it, unless it is innate.
    grants_.erase(it);
    Player& player = *services_.player();
    for (const std::string& t : traits) {
        bool still_granted = std::any_of(grants_.begin(), grants_.end(), [&](const Grant& g) {
            return std::find(g.traits.begin(), g.traits.end(), t) != g.traits.end();
        });
        if (!still_granted && !innate_trait(t)) player.remove_trait(t);
    }
    if (AssetManager* assets = services_.assets()) player.refresh_traits(*assets);
}

// The result is keyed by item id, so grants of items sharing an id are merged into one list
// without repeats.
Json ItemSkillManager::passive_grants() const {
    Json out = Json::object();
    for (const Grant& g : grants_) {
        Json& list = out[g.item_id];
        if (!list.is_array()) list = Json::array();
        for (const std::string& t : g.traits)
            if (std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Saved state

Json ItemSkillManager::save_state() const {
    Json states = Json::object();
    Player* player = services_.player();
    auto note = [&states](const RecordPtr& item) {
        if (!item || !item->is_object()) return;
        const Json* live = find_key(*item, CHARGES_KEY);
        std::string id = get_item_id(item);
        // The first record found with an id supplies its charges, with the pack read before the
        // equipment. Items that carry no live counts are left out and keep their authored number
        // after loading.
        if (!live || !live->is_object() || id.empty() || states.contains(id)) return;
        Json per_skill = Json::object();
        // Each count is wrapped in an object: a live {"0": 4} is saved as {"0": {"charges": 4}},
        // the shape restore_state reads.
        for (auto it = live->begin(); it != live->end(); ++it) per_skill[it.key()] = {{"charges", *it}};
        states[id] = per_skill;
    };
    if (player) {
        for (const RecordPtr& item : player->inventory) note(item);
        for (const auto& [slot, entry] : player->equipment) note(entry);
    }
    Json cooldowns = Json::object();
    for (const auto& [category, left] : cooldowns_) cooldowns[category] = left;
    return Json{{"item_skill_states", states}, {"consumable_cooldowns", cooldowns}, {"passive_grants", passive_grants()}};
}

// Cooldowns are restored even without a player; charges and grants need one. Only the grant list
// is rebuilt here, and no trait is added to the player.
void ItemSkillManager::restore_state(const Json& state) {
    cooldowns_.clear();
    if (const Json* cooldowns = find_key(state, "consumable_cooldowns"); cooldowns && cooldowns->is_object())
        for (auto it = cooldowns->begin(); it != cooldowns->end(); ++it)
            if (consumable_category(it.key()) && it->is_number())
                cooldowns_[to_upper(it.key())] = std::clamp<int64_t>(as_int(*it), 0, MAX_COOLDOWN_TICKS);

    Player* player = services_.player();
    if (!player) return;
    const Json* states = find_key(state, "item_skill_states");
    // A record that already carries live counts keeps them; saved counts only fill in where there
    // are none. They are held to the range 0 to MAX_CHARGES.
    auto restore_charges = [states](const RecordPtr& item) {
        if (!item || !item->is_object() || item->contains(CHARGES_KEY) || !states) return;
        const Json* saved = find_key(*states, get_item_id(item));
        if (!saved || !saved->is_object()) return;
        Json live = Json::object();
        for (auto it = saved->begin(); it != saved->end(); ++it)
            if (const Json* n = find_key(*it, "charges"); n && n->is_number())
                live[it.key()] = std::clamp<int64_t>(as_int(*n), 0, MAX_CHARGES);
        (*item)[CHARGES_KEY] = live;
    };
    for (const RecordPtr& item : player->inventory) restore_charges(item);
    for (const auto& [slot, entry] : player->equipment) restore_charges(entry);

    grants_.clear();
    if (const Json* grants = find_key(state, "passive_grants"); grants && grants->is_object()) {
        for (auto it = grants->begin(); it != grants->end(); ++it) {
            Grant g;
            g.item_id = it.key();
            // The grant is then linked to a worn entry with the same id. If none is found the weak
            // pointer stays empty and reads as expired, so remove_passive_item_skills can still
            // match the grant by id.
            g.traits = string_list(&*it);
            for (const auto& [slot, entry] : player->equipment)
                if (entry && !is_two_handed_lock(entry) && get_item_id(entry) == g.item_id) g.item = entry;
            // A grant whose saved list holds no usable trait is dropped, as in
            // apply_passive_item_skills.
            if (!g.traits.empty()) grants_.push_back(std::move(g));
        }
    }
}

}  // namespace tw
