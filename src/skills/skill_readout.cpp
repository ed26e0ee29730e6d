/*
 * Turns a skill into an ordered list of strings, taking the current player from GameServices for
 * the parts that depend on who is looking. format_skill_lines adds the general lines, picks the
 * middle ones by the skill's effect, and ends with area, range, cost and cooldown. Damage and
 * healing share magnitude_lines, which sets the authored range beside the player's own. Without a
 * player a null Entity is passed along and the personal parts drop out.
 */
#include "skills/skill_readout.hpp"

#include <cmath>
#include <sstream>

#include "actors/player.hpp"
#include "combat/ranges.hpp"
#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"

namespace tw {

namespace {

// A magnitude as the player reads it: whole numbers without a decimal point.
std::string number(double v) {
    // 12.0 reads "12" and 2.5 reads "2.5". The finite check comes first because infinity equals
    // its own trunc and must not reach the integer cast.
    if (std::isfinite(v) && v == std::trunc(v)) return std::to_string(static_cast<int64_t>(v));
    std::ostringstream out;
    out << v;
    return out.str();
}

bool is_stat(std::string_view id) {
    for (std::string_view s : STAT_NAMES)
        if (s == id) return true;
    return false;
}

std::string scaling_line(const Skill& skill, GameServices& game) {
    // The weapon strike is tested first, so it hides any scaling_stat the skill also has.
    if (skill.weapon_strike_multiplier != 0.0) return "Scales off: your weapon's stat";
    if (skill.scaling_stat) return "Scales off: " + cap_first(*skill.scaling_stat);
    if (skill.effect == EFFECT_HEAL || skill.effect == EFFECT_HOT) return "Scales off: Sense";
    return "Scales off: " + cap_first(skill.damage_stat(game));
}

// "  (total {low}-{high})" in the short form when the player's own range differs from the authored one.
std::string total_suffix(const Skill& skill, const Entity& user, GameServices& game, bool full) {
    if (full || user.is_null()) return "";
    std::optional<SkillValueRange> r = skill.effective_value_range(user, game);
    // Says nothing when the player's range equals the authored one. A skill of 10-20 that comes to
    // 14-26 for this player gets "  (total 14-26)".
    if (!r || (r->low == r->base_low && r->high == r->base_high)) return "";
    return "  (total " + std::to_string(r->low) + "-" + std::to_string(r->high) + ")";
}

void magnitude_lines(std::vector<std::string>& lines, const Skill& skill, const Entity& user, GameServices& game,
                     bool full, const std::string& label, bool over_time) {
    std::string head = label + ": " + number(skill.min_value) + "-" + number(skill.max_value);
    // The label also steers the content: only "Damage" names a damage type, and an empty type
    // reads as physical. A short line can come out as "Damage: 5-10 fire  (total 7-13)  over 3
    // rounds".
    if (label == "Damage") head += " " + (skill.damage_type.empty() ? std::string("physical") : skill.damage_type);
    head += total_suffix(skill, user, game, full);
    if (over_time && skill.duration_ticks > 0) head += "  over " + std::to_string(skill.duration_ticks) + " rounds";
    lines.push_back(head);
    if (full) lines.push_back(scaling_line(skill, game));
    if (!user.is_null())
        for (const std::string& l : skill.scaling_breakdown(user, game, !full)) lines.push_back(l);
}

std::string area_line(const Skill& skill) {
    const std::string& shape = skill.aoe_shape;
    if (shape == AOE_CHAIN) {
        std::string line = "Area: chains between foes";
        // Without a positive max_targets the line gives no number.
        if (skill.max_targets > 0) line += " (up to " + std::to_string(skill.max_targets) + ")";
        return line;
    }
    if (shape == AOE_WHIRLWIND) return "Area: 3x3 around you";
    if (shape == AOE_BURST) return "Area: 3x3 blast (target a spot)";
    if (shape == AOE_LINE) return "Area: pierces in a line";
    // A shape not handled above is shown by its raw id.
    return "Area: " + shape;
}

}  // namespace

std::vector<std::string> format_skill_lines(const Skill& skill, GameServices& game, bool full) {
    std::vector<std::string> lines;
    Player* player = game.player();
    Entity user = player ? Entity(player) : Entity();
    lines.push_back(skill.name);
    lines.push_back("");
    if (!skill.description.empty()) {
        // Width is counted in bytes, so text with multi-byte UTF-8 letters wraps a little earlier
        // than its visible length.
        TextMeasure chars = [](std::string_view s) { return static_cast<int>(s.size()); };
        for (const std::string& l : wrap_text(skill.description, chars, SKILL_DESCRIPTION_WRAP)) lines.push_back(l);
        lines.push_back("");
    }
    std::string type = "Type: " + cap_first(skill.category);
    if (!skill.effect.empty() && skill.effect != EFFECT_BASIC) type += " (" + skill.effect + ")";
    lines.push_back(type);
    lines.push_back("Required Level: " + std::to_string(skill.required_level));

    // The line appears only for a skill the player has an entry for. Asking is_object first keeps
    // the lookup off a store that is not a key map.
    if (player && player->skill_proficiency.is_object() && player->skill_proficiency.contains(skill.skill_id)) {
        // Truncated, not rounded: 79.9 shows as 79.
        int64_t p = truncate_to_int(get_double(player->skill_proficiency, skill.skill_id));
        // rfind with position 0 can match only at the start, so this is a prefix test.
        bool passive = skill.effect.rfind(PASSIVE_PREFIX, 0) == 0;
        if (full)
            lines.push_back("Learned: " + std::to_string(p) + (passive ? "% chance to fire" : "% chance to cast successfully"));
        else
            lines.push_back("Learned: " + std::to_string(p) + (passive ? "% (fire)" : "% (cast successfully)"));
    }

    const std::string& effect = skill.effect;
    // An effect that fits no branch adds nothing here, and the shared lines further down still
    // follow.
    if (effect == EFFECT_DAMAGE || effect == EFFECT_DOT) {
        magnitude_lines(lines, skill, user, game, full, "Damage", effect == EFFECT_DOT);
    } else if (effect == EFFECT_HEAL || effect == EFFECT_HOT) {
        magnitude_lines(lines, skill, user, game, full, "Healing", effect == EFFECT_HOT);
    } else if ((effect == EFFECT_BUFF || effect == EFFECT_DEBUFF) && skill.effect_type) {
        const std::string& kind = *skill.effect_type;
        // Only min_value is shown for buffs and debuffs. A stat buff of 3 reads like "Buff: +3
        // Sense", while other kinds put the name first and leave out a zero value.
        if (effect == EFFECT_BUFF && is_stat(kind) && skill.min_value != 0.0) {
            lines.push_back("Buff: +" + number(skill.min_value) + " " + cap_first(kind));
        } else {
            std::string line = std::string(effect == EFFECT_BUFF ? "Buff" : "Debuff") + ": " + kind;
            if (skill.min_value != 0.0) line += " " + number(skill.min_value);
            lines.push_back(line);
        }
        if (skill.duration_ticks > 0) lines.push_back("Duration: " + std::to_string(skill.duration_ticks) + " rounds");
    } else if (effect == EFFECT_CONTROL) {
        lines.push_back(skill.control ? "Control: " + *skill.control : "Control");
        // Printed even when it is 0 rounds, unlike the duration of a buff or debuff.
        lines.push_back("Duration: " + std::to_string(skill.duration_ticks) + " rounds");
    } else if (effect == EFFECT_CURE) {
        std::vector<std::string> cures = skill.cures;
        // An empty list means the cure is not limited to certain conditions.
        lines.push_back(cures.empty() ? "Cures: all conditions" : "Cures: " + join_with_and(cures));
    } else if (effect == EFFECT_PASSIVE_MODIFIER && skill.modifier) {
        std::string line = "Passive: " + *skill.modifier;
        if (skill.min_value != 0.0) line += " +" + number(skill.min_value);
        lines.push_back(line);
    }

    if (!skill.aoe_shape.empty() && skill.aoe_shape != AOE_SINGLE) lines.push_back(area_line(skill));
    if (skill.range > 0) lines.push_back("Range: " + std::to_string(skill.range));
    // A cost without a resource type is shown as mp.
    if (skill.resource_cost != 0)
        lines.push_back("Cost: " + std::to_string(skill.resource_cost) + " " + skill.resource_type.value_or("mp"));
    if (skill.cooldown_ticks != 0) lines.push_back("Cooldown: " + std::to_string(skill.cooldown_ticks) + " rounds");
    return lines;
}

}  // namespace tw
