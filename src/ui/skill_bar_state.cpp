// The skill bar as a saved record, and back.
#include <set>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "rules/item_skill_types.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "ui/skill_bar.hpp"

namespace tw {

Json SkillBar::save_state() const {
    Json out = Json::object();
    for (const auto& [slot, entry] : assigned_skills) {
        if (entry.item && !entry.item_id.empty()) out[std::to_string(slot)] = Json{{"type", "item"}, {"item_id", entry.item_id}};
        else if (entry.skill && !entry.skill->skill_id.empty())
            out[std::to_string(slot)] = Json{{"type", "skill"}, {"skill_id", entry.skill->skill_id}};
    }
    // Whether the player has arranged the bar: an untouched one still takes newly learned skills.
    out["arranged"] = manual_mode;
    return out;
}

void SkillBar::restore_state(const Json& saved) {
    assigned_skills.clear();
    SkillManager* skills = services_.skill_manager();
    Player* player = services_.player();
    if (skills && player && saved.is_object()) {
        std::set<std::string> known;
        for (const SkillPtr& s : skills->entity_skill_instances(Entity(player)))
            if (s) known.insert(s->skill_id);
        for (auto it = saved.begin(); it != saved.end(); ++it) {
            const std::string& key = it.key();
            if (key.empty() || key.size() > 3 || key.find_first_not_of("0123456789") != std::string::npos) continue;
            int slot = std::stoi(key);
            if (slot < 0 || slot >= MAX_SKILLS || !it->is_object()) continue;
            std::string type = get_str(*it, "type");
            if (type == "skill") {
                std::string id = get_str(*it, "skill_id");
                if (!known.count(id)) continue;
                if (SkillPtr s = skills->entity_skill_instance(Entity(player), id)) assigned_skills[slot] = BarEntry::of_skill(s);
            } else if (type == "item") {
                std::string id = get_str(*it, "item_id");
                RecordPtr data = id.empty() ? nullptr : services_.get_item_data(id);
                if (!data || !data->is_object()) continue;
                std::vector<std::optional<ItemSkill>> attached = item_skills_of(*data);
                if (attached.empty() || !attached.front()) continue;
                assigned_skills[slot] = BarEntry::of_item(id, data);
            }
        }
    }
    // A bar that came from a save is the player's own unless the save says the player never arranged it
    // (saves from before the flag was kept count as arranged).
    const Json* arranged = saved.is_object() ? find_key(saved, "arranged") : nullptr;
    manual_mode = !(arranged && arranged->is_boolean() && !arranged->get<bool>());
    update_skills();
}

}  // namespace tw
