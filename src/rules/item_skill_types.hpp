#pragma once
// A skill carried by an item (potions, scrolls, wands, worn passives): which skill, at what level,
// with how many charges or rounds, aimed at whom. Items keep these as normalised records in their
// `skills` list; `from_record` checks a data record and `to_record` writes the normal form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/json_types.hpp"

namespace tw {

enum class SkillTargetType { SELF, TARGET, PASSIVE };

std::string_view target_type_name(SkillTargetType type);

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

}  // namespace tw
