/*
 * Turns loosely written skill records into checked attachments and back, and answers table
 * questions about item types. Reading goes record, from_record, ItemSkill, to_record, so one
 * normalising pass yields a fixed set of keys. Reading a whole item goes through the same check,
 * but a bad entry becomes an empty slot instead of an exception. The item type lookups upper-case
 * their argument first, so callers may pass any case. Nothing is remembered between calls.
 */
#include "rules/item_skill_types.hpp"

#include <iostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"

namespace tw {

std::string_view target_type_name(SkillTargetType type) {
    switch (type) {
        case SkillTargetType::TARGET: return "TARGET";
        case SkillTargetType::PASSIVE: return "PASSIVE";
        default: return "SELF";
    }
}

std::string_view usage_type_name(SkillUsageType type) {
    return type == SkillUsageType::DURATION ? "DURATION" : "CHARGES";
}

ItemSkill ItemSkill::from_record(const Json& record) {
    if (!record.is_object()) throw std::invalid_argument("item skill is not a record");
    ItemSkill s;
    std::string unknown;
    // Unknown keys are gathered into one warning and otherwise dropped, since the result is built
    // from known fields only. The list of accepted names has to cover every key to_record writes,
    // or normalised records would start to warn.
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string& k = it.key();
        if (k != "skill_id" && k != "skill_level" && k != "charges" && k != "duration" && k != "target_type") {
            unknown += (unknown.empty() ? "" : ", ") + k;
        }
    }
    if (!unknown.empty()) std::cout << "Warning: item skill has unknown keys: " << unknown << std::endl;

    const Json* id = find_key(record, "skill_id");
    // A numeric id becomes its text, so 24 turns into "24" without leading zeros. A missing id or
    // one of another type leaves skill_id empty and does not throw.
    if (id && id->is_string()) s.skill_id = id->get<std::string>();
    else if (id && id->is_number()) s.skill_id = id->dump();
    s.skill_level = get_int(record, "skill_level", 1);
    const Json* charges = find_key(record, "charges");
    const Json* duration = find_key(record, "duration");
    // An explicit null counts as not set, so a record with null charges and a duration of 50 is
    // accepted as a duration skill.
    bool has_charges = charges && !charges->is_null();
    bool has_duration = duration && !duration->is_null();
    if (has_charges && has_duration) throw std::invalid_argument("item skill sets both charges and duration");
    if (has_charges) s.charges = as_int(*charges, 1);
    if (has_duration) s.duration = as_int(*duration, 0);
    // A record that names neither still has to be spendable, so it gets a single use. At most one
    // of the two fields is therefore set when this returns.
    if (!has_charges && !has_duration) s.charges = 1;
    std::string target = get_str(record, "target_type", "SELF");
    // The comparison is exact: "target" in lower case is refused, not read as TARGET.
    if (target == "SELF") s.target_type = SkillTargetType::SELF;
    else if (target == "TARGET") s.target_type = SkillTargetType::TARGET;
    else if (target == "PASSIVE") s.target_type = SkillTargetType::PASSIVE;
    else throw std::invalid_argument("unknown item skill target type '" + target + "'");
    return s;
}

// Exactly the keys from_record knows are written, and an unset amount is left out, so reading the
// result back gives the same attachment.
Json ItemSkill::to_record() const {
    Json out = Json::object();
    out["skill_id"] = skill_id;
    out["skill_level"] = skill_level;
    if (charges) out["charges"] = *charges;
    if (duration) out["duration"] = *duration;
    out["target_type"] = std::string(target_type_name(target_type));
    return out;
}

Json normalize_item_skill(const Json& record) { return ItemSkill::from_record(record).to_record(); }

std::vector<std::optional<ItemSkill>> item_skills_of(const Json& item) {
    std::vector<std::optional<ItemSkill>> out;
    const Json* list = find_key(item, "skills");
    if (!list || !list->is_array()) return out;
    // A failed entry still takes its place, so position 2 here is position 2 in the item's list
    // and callers can match the two by index.
    for (const Json& entry : *list) {
        try {
            out.emplace_back(ItemSkill::from_record(entry));
        } catch (const std::exception&) {
            out.emplace_back(std::nullopt);
        }
    }
    return out;
}

ItemSkillDefaults get_skill_defaults_for_item_type(std::string_view item_type) {
    using U = SkillUsageType;
    using T = SkillTargetType;
    struct Row {
        std::string_view type;
        ItemSkillDefaults defaults;
    };
    // The last number is charges or rounds, depending on the usage beside it: WAND gets 10
    // charges, ARMOR 600 rounds. JEWELRY carries -1 as its duration. The type names must be upper
    // case to match the converted argument.
    static const Row rows[] = {
        {"POTION", {U::CHARGES, T::SELF, 1}},       {"SCROLL", {U::CHARGES, T::TARGET, 1}},
        {"WAND", {U::CHARGES, T::TARGET, 10}},      {"STAFF", {U::CHARGES, T::SELF, 10}},
        {"WEAPON", {U::DURATION, T::TARGET, 300}},  {"ARMOR", {U::DURATION, T::SELF, 600}},
        {"JEWELRY", {U::DURATION, T::PASSIVE, -1}},
    };
    std::string type = to_upper(item_type);
    for (const Row& r : rows)
        if (r.type == type) return r.defaults;
    return {U::CHARGES, T::SELF, 1};
}

ItemSkill create_default_skill_for_item_type(std::string_view item_type, std::string_view skill_id, int64_t skill_level) {
    ItemSkillDefaults d = get_skill_defaults_for_item_type(item_type);
    ItemSkill s;
    s.skill_id = std::string(skill_id);
    s.skill_level = skill_level;
    s.target_type = d.target;
    // Only the field that fits the usage is filled, which keeps the result acceptable to
    // from_record. "armor" gives duration 600 aimed at self with charges unset.
    if (d.usage == SkillUsageType::CHARGES) s.charges = d.amount.value_or(1);
    else s.duration = d.amount.value_or(DEFAULT_SKILL_DURATION_TICKS);
    return s;
}

std::optional<std::string> consumable_category(std::string_view item_type) {
    std::string type = to_upper(item_type);
    // The upper-cased type is returned, so "wand" and "Wand" end in the same category.
    if (type == "WAND" || type == "STAFF" || type == "POTION" || type == "SCROLL") return type;
    return std::nullopt;
}

bool crumbles_when_depleted(std::string_view item_type) {
    std::string type = to_upper(item_type);
    // ORB appears here but not in consumable_category: an orb falls apart when spent yet has no
    // cooldown category.
    return type == "POTION" || type == "SCROLL" || type == "WAND" || type == "STAFF" || type == "ORB";
}

// Staves answer to the same "no_wand" trait as wands and differ only in the refusal text. Both
// members are views, so they must point at text that outlives the call, as these string literals
// do.
std::optional<DeviceRestriction> device_restriction(std::string_view item_type) {
    std::string type = to_upper(item_type);
    if (type == "SCROLL")
        return DeviceRestriction{"no_scroll",
                                 "You can't make sense of the arcane script -- scrolls aren't for the likes of you."};
    if (type == "WAND")
        return DeviceRestriction{"no_wand", "You can't channel a wand -- such magic devices aren't for the likes of you."};
    if (type == "STAFF")
        return DeviceRestriction{"no_wand",
                                 "You can't channel a staff -- such magic devices aren't for the likes of you."};
    return std::nullopt;
}

}  // namespace tw
