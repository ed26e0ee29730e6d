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

ItemSkill ItemSkill::from_record(const Json& record) {
    if (!record.is_object()) throw std::invalid_argument("item skill is not a record");
    ItemSkill s;
    std::string unknown;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string& k = it.key();
        if (k != "skill_id" && k != "skill_level" && k != "charges" && k != "duration" && k != "target_type") {
            unknown += (unknown.empty() ? "" : ", ") + k;
        }
    }
    if (!unknown.empty()) std::cout << "Warning: item skill has unknown keys: " << unknown << std::endl;

    const Json* id = find_key(record, "skill_id");
    if (id && id->is_string()) s.skill_id = id->get<std::string>();
    else if (id && id->is_number()) s.skill_id = id->dump();
    s.skill_level = get_int(record, "skill_level", 1);
    const Json* charges = find_key(record, "charges");
    const Json* duration = find_key(record, "duration");
    bool has_charges = charges && !charges->is_null();
    bool has_duration = duration && !duration->is_null();
    if (has_charges && has_duration) throw std::invalid_argument("item skill sets both charges and duration");
    if (has_charges) s.charges = as_int(*charges, 1);
    if (has_duration) s.duration = as_int(*duration, 0);
    if (!has_charges && !has_duration) s.charges = 1;
    std::string target = get_str(record, "target_type", "SELF");
    if (target == "SELF") s.target_type = SkillTargetType::SELF;
    else if (target == "TARGET") s.target_type = SkillTargetType::TARGET;
    else if (target == "PASSIVE") s.target_type = SkillTargetType::PASSIVE;
    else throw std::invalid_argument("unknown item skill target type '" + target + "'");
    return s;
}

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

}  // namespace tw
