#pragma once
// A skill carried by an item (potions, scrolls, wands, worn passives): which skill, at what level,
// with how many charges or rounds, aimed at whom. Items keep these as normalised records in their
// `skills` list; `from_record` checks a data record and `to_record` writes the normal form. Also the
// small tables every item-use rule shares: the default attachment per item type, the consumable
// categories that share a cooldown, and the class traits that forbid a kind of device. No state and
// no messages beyond the refusal texts themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

enum class SkillTargetType { SELF, TARGET, PASSIVE };
// How an attachment is spent: by uses or by rounds.
enum class SkillUsageType { CHARGES, DURATION };

std::string_view target_type_name(SkillTargetType type);
std::string_view usage_type_name(SkillUsageType type);

struct ItemSkill {
    std::string skill_id;
    int64_t skill_level = 1;
    std::optional<int64_t> charges;   // uses when new; 1 when neither this nor `duration` is set
    std::optional<int64_t> duration;  // rounds, the alternative to charges
    SkillTargetType target_type = SkillTargetType::SELF;

    // Reads a data record. Throws std::invalid_argument with the reason when the record is not a
    // record, sets both charges and duration, or names an unknown target type. Unknown keys print a
    // console warning naming them.
    static ItemSkill from_record(const Json& record);
    // The normal form (null charges and duration omitted).
    Json to_record() const;
};

// A record converted to the normal form (throws as `from_record`); converting twice changes nothing.
Json normalize_item_skill(const Json& record);

// The attachments of an item's `skills` list, in order; an entry that cannot be read is empty.
std::vector<std::optional<ItemSkill>> item_skills_of(const Json& item);

// Rounds a consumable category rests after a use when the item names no `cooldown_ticks`.
inline constexpr int64_t DEFAULT_CONSUMABLE_COOLDOWN_TICKS = 3;
// Rounds of a duration attachment when its type's default gives none.
inline constexpr int64_t DEFAULT_SKILL_DURATION_TICKS = 300;

// The attachment offered by default for a new skill on an item of a type.
struct ItemSkillDefaults {
    SkillUsageType usage = SkillUsageType::CHARGES;
    SkillTargetType target = SkillTargetType::SELF;
    std::optional<int64_t> amount;  // charges or rounds
};
// By item type (any case); an unknown type gets charges, self, 1 charge.
ItemSkillDefaults get_skill_defaults_for_item_type(std::string_view item_type);
ItemSkill create_default_skill_for_item_type(std::string_view item_type, std::string_view skill_id,
                                             int64_t skill_level = 1);

// The cooldown category of a consumable: its type for "WAND", "STAFF", "POTION" and "SCROLL", none for
// any other type (orbs included).
std::optional<std::string> consumable_category(std::string_view item_type);
// Whether a used-up item of this type falls apart (potions, scrolls, wands, staves, orbs).
bool crumbles_when_depleted(std::string_view item_type);

// A class or race trait that forbids using a kind of device, and what the player is told.
struct DeviceRestriction {
    std::string_view trait;
    std::string_view refusal;
};
std::optional<DeviceRestriction> device_restriction(std::string_view item_type);

}  // namespace tw
