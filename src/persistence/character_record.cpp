/*
 * Builds the whole sheet in one pass and returns it as a string. Each section reads the live
 * player or a manager reached through the services, so the text shows the moment of the call and
 * nothing is kept between calls. Without a player or the asset tables there is no sheet, only a
 * one-line notice. The resolver, skill manager, journal and combat manager may each be absent, and
 * their sections then shrink or use a fallback.
 */
#include "persistence/character_record.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "quests/journal.hpp"
#include "quests/quest.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"

namespace tw {

namespace {

// Sets the print order. Each entry is both the key for the stat breakdown and, with its first
// letter raised, the label.
const char* STAT_ORDER[] = {"brawn", "agility", "fitness", "smarts", "sense", "presence", "fortune"};

std::string heading(const std::string& title) { return "\n" + title + "\n" + std::string(title.size(), '-') + "\n"; }

// Bonuses are collected first, then damage and then armour are put in front, so armour leads when
// an item has everything: "armour 3, 2-5 slash, +1 brawn". An empty result tells the caller to
// leave out the brackets.
std::string bonus_text(const Json& item) {
    std::vector<std::string> parts;
    if (const Json* bonus = find_key(item, "bonus"); bonus && bonus->is_object())
        for (const auto& [key, value] : bonus->items())
            if (value.is_number()) {
                double v = value.get<double>();
                char buf[64];
                // %g drops trailing zeros, so 2.0 prints as "+2" and 0.5 as "+0.5". Negative
                // numbers bring their own sign. A very long key is cut to fit the buffer.
                std::snprintf(buf, sizeof buf, "%s%g %s", v >= 0 ? "+" : "", v, key.c_str());
                parts.push_back(buf);
            }
    if (get_str(item, "item_type") == "WEAPON")
        parts.insert(parts.begin(), std::to_string(get_int(item, "min_damage", 0)) + "-" +
                                        std::to_string(get_int(item, "max_damage", 0)) + " " + get_str(item, "damage_type"));
    if (int64_t armour = get_int(item, "armor_value", 0)) parts.insert(parts.begin(), "armour " + std::to_string(armour));
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

// Hours are not wrapped into days, while minutes and seconds are padded to two digits: 3725 gives
// "1:02:05".
std::string play_time(int64_t seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

}  // namespace

std::string character_record_text(GameServices& services) {
    std::ostringstream o;
    Player* p = services.player();
    AssetManager* assets = services.assets();
    if (!p || !assets) return "No character.\n";
    // Falls back to the raw id when the tables have no such record or the record has no name, so
    // the heading line is never left with a gap for an unknown id.
    auto name_of = [](const Json* rec, const std::string& id) { return rec ? get_str(*rec, "name", id) : id; };
    std::string race = name_of(assets->get_race(p->race), p->race);
    std::string cls = name_of(assets->get_class(p->char_class), p->char_class);

    o << p->name << ", level " << p->level << " " << race << " " << cls << (p->hardcore ? " (hardcore)" : "") << "\n";
    o << "Experience " << p->experience << "; gold " << p->money << "; play time " << play_time(services.playtime_seconds())
      << "\n";
    o << "Hit points " << p->current_hp << " / " << p->max_hp;
    if (p->max_mp > 0) o << "; mana " << p->current_mp << " / " << p->max_mp;
    o << "\n";

    o << heading("Stats");
    for (const char* stat : STAT_ORDER) {
        StatBreakdown b = p->stat_breakdown(stat);
        o << "  " << cap_first(stat) << ": " << b.total;
        // The base is shown only when something changes it, for example "Brawn: 7 (base 5)".
        if (b.total != b.base) o << " (base " << b.base << ")";
        o << "\n";
    }
    // Resistances as a fight counts them (race, gear, stats and effects, capped), every type that is not 0.
    o << "  Resistances:";
    std::vector<std::string> types;
    // The game's own list comes first and fixes the order. Types found only on the player are
    // appended after it, so none of the player's own resistances is missed and none is listed
    // twice.
    if (const Json* list = assets ? find_key(assets->game_constants, "damage_types") : nullptr; list && list->is_array())
        for (const Json& t : *list)
            if (t.is_string()) types.push_back(t.get<std::string>());
    if (p->resistances.is_object())
        for (const auto& [type, pct] : p->resistances.items())
            if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    bool resists = false;
    CombatResolver* resolver = services.resolver();
    for (const std::string& type : types) {
        // Without a resolver only the player's own stored figure is available, and gear, stats and
        // effects are then not counted.
        double total = resolver ? resolver->total_resistance(Entity(p), type)
                                : static_cast<double>(p->resistances.is_object() ? get_int(p->resistances, type, 0) : 0);
        // Rounding comes before the zero test, so a total of 0.4 is skipped instead of printing as
        // "0%".
        int64_t pct = round_half_even(total);
        if (pct == 0) continue;
        o << (resists ? ", " : " ") << type << " " << (pct > 0 ? "+" : "") << pct << "%";
        resists = true;
    }
    if (!resists) o << " none";
    o << "\n";

    o << heading("Worn");
    bool any = false;
    for (const auto& [slot, item] : p->equipment) {
        if (!item || is_two_handed_lock(item)) continue;
        // A slot may hold a full record or just a reference to one. A full record is used as it
        // is, keeping that copy's own values; otherwise the item is looked up by its id.
        RecordPtr full = item->is_object() ? item : services.get_item_data(get_item_id(item));
        if (!full) continue;
        any = true;
        std::string bonus = bonus_text(*full);
        o << "  " << slot << ": " << get_str(*full, "name", "something") << (bonus.empty() ? "" : " (" + bonus + ")") << "\n";
    }
    if (!any) o << "  nothing\n";

    o << heading("Pack");
    if (p->inventory.empty()) o << "  empty\n";
    // Copies are not grouped: three of one item give three lines. An entry whose record cannot be
    // found is skipped.
    for (const RecordPtr& item : p->inventory) {
        RecordPtr full = item && item->is_object() ? item : services.get_item_data(get_item_id(item));
        if (full) o << "  " << get_str(*full, "name", "something") << "\n";
    }

    o << heading("Skills");
    if (SkillManager* skills = services.skill_manager()) {
        Entity me(p);
        std::vector<SkillPtr> known = skills->entity_skill_instances(me);
        if (known.empty()) o << "  none\n";
        for (const SkillPtr& s : known) {
            if (!s) continue;
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.1f", skills->get_proficiency(me, s->skill_id));
            o << "  " << s->name << " (proficiency " << buf << ")\n";
        }
    }

    o << heading("Journal");
    if (Journal* journal = services.journal()) {
        o << "  Kills: " << journal->total_kills() << " of " << journal->kinds_killed() << " kinds; deaths: " << journal->deaths()
          << "; contracts done: " << journal->quests().completed() << "; quest points: " << journal->quests().quest_points()
          << "\n";
        std::vector<std::pair<int64_t, std::string>> kills;
        for (const auto& [kind, entry] : journal->kills()) kills.push_back({entry.count, entry.name});
        // Highest count first, with equal counts in name order so that the list comes out the same
        // each time: 5 x Rat, 2 x Bat, 2 x Wolf.
        std::sort(kills.begin(), kills.end(), [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
        for (const auto& [count, name] : kills) o << "  " << count << " x " << name << "\n";
        for (const Quest& q : journal->quests().active_quests())
            o << "  Contract (" << cap_first(to_lower(q.giver_role)) << "): " << (q.is_hunt() ? "hunt " : "fetch ")
              << q.target_name << ", " << q.progress << " of " << q.required << "\n";
    }

    o << heading("Last death");
    const CombatManager* combat = services.combat();
    // The record being a JSON object is the sign that a death was noted; anything else prints as
    // never fallen.
    if (combat && combat->last_death.is_object()) {
        const Json& d = combat->last_death;
        o << "  Slain";
        if (std::string killer = get_str(d, "killer"); !killer.empty()) o << " by " << strip_markup_tags(killer);
        if (std::string cause = get_str(d, "cause"); !cause.empty()) o << " (" << strip_markup_tags(cause) << ")";
        // A death record without a level falls back to the character's present level.
        o << " at level " << get_int(d, "level", p->level) << ", losing " << get_int(d, "xp_lost", 0) << " experience\n";
    } else {
        o << "  never fallen\n";
    }

    o << heading("Last " + std::to_string(RECORD_LOG_LINES) + " lines of the log");
    const auto& log = services.messages();
    // The sizes are unsigned, so the comparison must come before the subtraction or a short log
    // would wrap to a huge index. With 100 lines the loop starts at 60, with 10 lines at 0.
    size_t from = log.size() > RECORD_LOG_LINES ? log.size() - RECORD_LOG_LINES : 0;
    for (size_t i = from; i < log.size(); ++i) o << "  " << strip_markup_tags(log[i]) << "\n";
    return o.str();
}

}  // namespace tw
