/*
 * Picks a starting set of skills for a character out of a list. Skills with an unhandled effect or
 * a learn level above the character's are dropped first. The rest are grouped by effect: damage
 * skills are ranked and spread over damage types, and the other groups give their best-scoring
 * skill each. The result is a set of skill ids, so it carries no ranking or slot order.
 */
#include "skills/hotbar_loadout.hpp"

#include <algorithm>
#include <functional>

#include "shell/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"

namespace tw {

namespace {

// Puts weapon strikes on the same scale as low plus high: a multiplier of 1.5 counts as 30, like a
// skill that hits for 10 to 20.
constexpr double STRIKE_MAGNITUDE_PER_MULTIPLIER = 20.0;

bool castable(const Skill& skill) {
    return std::find(HANDLED_EFFECTS.begin(), HANDLED_EFFECTS.end(), skill.effect) != HANDLED_EFFECTS.end();
}

// The first skill of `pool` with the highest score (none when the pool is empty).
SkillPtr best_of(const std::vector<SkillPtr>& pool, const std::function<double(const Skill&)>& score) {
    SkillPtr best;
    double best_score = 0.0;
    for (const SkillPtr& s : pool) {
        double v = score(*s);
        // The strict comparison keeps the earlier skill on a tie, and the test for an empty best
        // lets the first one in even with a score of zero or less.
        if (!best || v > best_score) {
            best = s;
            best_score = v;
        }
    }
    return best;
}

}  // namespace

// A score for comparing skills, not a damage figure: it adds both ends of the range instead of
// averaging them. The effective range for this user comes first, then the weapon multiplier, then
// the skill's raw values.
double landed_magnitude(const Skill& skill, const Entity& user, GameServices& game) {
    double value = 0.0;
    if (std::optional<SkillValueRange> r = skill.effective_value_range(user, game))
        value = static_cast<double>(r->low + r->high);
    else if (skill.weapon_strike_multiplier != 0.0)
        value = skill.weapon_strike_multiplier * STRIKE_MAGNITUDE_PER_MULTIPLIER;
    else
        value = skill.min_value + skill.max_value;
    // Damage over time counts its whole run: 3 to 5 over 4 ticks scores (3 + 5) * 4 = 32. A
    // duration of zero counts as one tick.
    if (skill.effect == EFFECT_DOT) value *= static_cast<double>(std::max<int64_t>(1, skill.duration_ticks));
    return value;
}

std::set<std::string> recommend_loadout(const std::vector<SkillPtr>& skills, const Entity& user, GameServices& game,
                                        int max_nukes) {
    SkillManager* manager = game.skill_manager();
    int64_t level = get_level(user);
    std::vector<SkillPtr> candidates;
    for (const SkillPtr& s : skills) {
        if (!s || !castable(*s)) continue;
        // Without a skill manager the skill's own required level decides.
        int64_t learn = manager ? manager->learn_level(user, *s) : s->required_level;
        if (learn <= level) candidates.push_back(s);
    }
    auto of_effect = [&](std::initializer_list<std::string_view> effects) {
        std::vector<SkillPtr> out;
        for (const SkillPtr& s : candidates)
            if (std::find(effects.begin(), effects.end(), s->effect) != effects.end()) out.push_back(s);
        return out;
    };
    auto landed = [&](const Skill& s) { return landed_magnitude(s, user, game); };
    // Used for buffs and debuffs, where duration simply adds to the values: 5, 10 and 6 ticks give
    // 21.
    auto spread = [](const Skill& s) { return s.min_value + s.max_value + static_cast<double>(s.duration_ticks); };

    std::set<std::string> chosen;
    std::vector<SkillPtr> nukes = of_effect({EFFECT_DAMAGE});
    std::vector<std::pair<double, SkillPtr>> ranked;
    for (const SkillPtr& s : nukes) ranked.emplace_back(landed(*s), s);
    // Stable, so skills with equal scores keep the order of the input list.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::set<std::string> types;
    for (const auto& [value, s] : ranked) {
        // Takes the strongest skill of each new damage type. With max_nukes 2 and scores of 40 and
        // 35 in one type and 30 in another, the 40 and the 30 are chosen. The strongest skill
        // overall is taken even when max_nukes is 0.
        if (types.empty() || (!types.count(s->damage_type) && static_cast<int>(types.size()) < max_nukes)) {
            types.insert(s->damage_type);
            chosen.insert(s->skill_id);
        }
    }
    // Maintained buffs and those with the "invisible" effect type are not recommended.
    std::vector<SkillPtr> buffs;
    for (const SkillPtr& s : of_effect({EFFECT_BUFF}))
        if (!s->maintained && s->effect_type.value_or("") != "invisible") buffs.push_back(s);
    // Up to five more picks, one per group; healing at once and over time compete for a single
    // place. An empty group yields a null pick, which is passed over.
    for (const SkillPtr& pick : {best_of(of_effect({EFFECT_DOT}), landed), best_of(of_effect({EFFECT_HEAL, EFFECT_HOT}), landed),
                                 best_of(buffs, spread),
                                 best_of(of_effect({EFFECT_CONTROL}), [](const Skill& s) { return static_cast<double>(s.duration_ticks); }),
                                 best_of(of_effect({EFFECT_DEBUFF}), spread)})
        if (pick) chosen.insert(pick->skill_id);
    return chosen;
}

}  // namespace tw
