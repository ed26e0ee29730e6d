#pragma once
// Skills carried by items: using potions, scrolls, wands, staves and orbs (the reason a use is refused,
// firing a free copy of the skill at the item's power, charges, one-charge items, crumbling, the
// category cooldown, learning a disguise), and the traits worn passives grant while they are worn.
// The effect of a skill is the skill system's: this manager only decides whether a use happens and
// what it costs. Live charge counts travel with each item record (key `_skill_charges`), so two
// copies of one ware never share them and a dropped wand keeps its count.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/entity_resources.hpp"
#include "data/json_types.hpp"
#include "shell/tick_manager.hpp"

namespace tw {

class GameServices;

// One use an item fires: a free copy of the skill, at the item's power, on one target.
struct ItemCast {
    Json skill;                             // the skill record with no cost and no cooldown
    std::optional<int64_t> learn_level;     // the item's spell tier, when it has one: scaling starts there
    int64_t level = 1;                      // the level the skill is delivered at
    Entity target;
    RecordPtr item;                         // the item delivering it
};

class ItemSkillManager : public TickListener {
public:
    // The record key holding an item's live charges: skill index (as text) -> uses left.
    static constexpr const char* CHARGES_KEY = "_skill_charges";

    explicit ItemSkillManager(GameServices& services);

    // The fight's one-action-per-round rule and the skill system, as this manager sees them. By
    // default they go through the services facade; tests replace them.
    struct Hooks {
        std::function<bool()> in_combat;
        std::function<bool()> acted_this_round;
        std::function<void()> mark_acted;
        // Runs the skill; true when it fired. A thrown error is a fault of the skill system, and the
        // use then spends nothing.
        std::function<bool(const ItemCast&)> fire;
    };
    Hooks hooks;

    // Why the item cannot be used now (the one text every caller shows), or none.
    std::optional<std::string> use_block_reason(const std::string& item_id, int skill_index = 0);
    bool can_use_item_skill(const std::string& item_id, int skill_index = 0);
    // Fires one use; a "TARGET" skill needs a tile of the current area. True when the skill fired.
    bool use_item_skill(const std::string& item_id, int skill_index = 0,
                        std::optional<std::pair<int64_t, int64_t>> target_tile = std::nullopt);
    // Uses left (0 for an item without that skill).
    int64_t get_current_charges(const std::string& item_id, int skill_index = 0);

    // The shared cooldown of consumables of one type (potions, scrolls, wands, staves).
    bool category_on_cooldown(const Json& item_data) const;
    int64_t category_cooldown_remaining(const Json& item_data) const;
    const std::map<std::string, int64_t>& consumable_cooldowns() const { return cooldowns_; }

    void on_tick(int64_t tick) override;
    std::string listener_name() const override { return "ItemSkillManager"; }

    // Worn passives: grant their skills' traits on equip, withdraw them on unequip unless something
    // else still grants them. Each worn item keeps its own list, even two of one id.
    void apply_passive_item_skills(const RecordPtr& item);
    void remove_passive_item_skills(const RecordPtr& item);
    // Item id -> every trait its passives grant, for each worn item that grants any.
    Json passive_grants() const;

    // The saved state: {item_skill_states, consumable_cooldowns, passive_grants}. Restoring after the
    // pack and gear are back gives each held item its charges and each worn item its grants.
    Json save_state() const;
    void restore_state(const Json& state);

private:
    // The record of the item as the player holds it (in the pack or worn), or null when not held: a
    // used-up item must not fire again from a cached copy.
    RecordPtr held_item_record(const std::string& item_id);
    struct Grant {
        std::string item_id;
        std::weak_ptr<Json> item;
        std::vector<std::string> traits;
    };

    // The live count of one skill of an item, created from the authored count when absent.
    bool fire_through_skills(const ItemCast& cast);
    int64_t live_charges(const Json& item, int skill_index, int64_t authored) const;
    void spend_charge(const RecordPtr& item, int skill_index, int64_t authored);
    void remove_used_up(const RecordPtr& item);
    std::vector<std::string> granted_traits(const Json& item) const;
    bool innate_trait(const std::string& trait) const;

    GameServices& services_;
    std::map<std::string, int64_t> cooldowns_;
    std::vector<Grant> grants_;
};

}  // namespace tw
