/*
 * Builds the text lines of item tooltips and readouts from JSON records, each tagged with a tone
 * that line_color later turns into a colour. tooltip_from joins the title, core lines, bonuses,
 * value and comparison with worn gear; the two public tooltip functions differ in where its data
 * comes from. Two records travel together: display, the item as this player may see it, and full,
 * the underlying data. Spell, traits, attached skills and bonuses come from full, so they are
 * added only once the player has identified the item. Game services are reached through pointers
 * that are tested before use.
 */
#include "ui/item_readout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "actors/player.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/item_type_registry.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "services/game_services.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

// Traits that say how the item is perceived rather than what it does: the detection flags show them.
constexpr const char* NON_TRAIT_WORDS[] = {"magic", "cursed", "hidden", "invisible", "two_handed"};

// "off_hand" -> "Off hand".
std::string spaced_cap(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '_', ' ');
    return cap_first(out);
}

// Whole numbers lose their decimals, so 3.0 gives "3" and 2.5 stays "2.5". The 1e15 bound keeps
// the cast to an integer in range; larger values go through %g. Values that are neither numbers
// nor strings come out as raw JSON.
std::string number_text(const Json& v) {
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    if (v.is_number()) {
        double d = v.get<double>();
        if (std::nearbyint(d) == d && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", d);
        return buf;
    }
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

// Skills may be stored as a list or as one object. The pointer returned refers into item, so it is
// valid only while item lives unchanged.
const Json* first_skill(const Json& item) {
    const Json* skills = find_key(item, "skills");
    if (!skills) return nullptr;
    if (skills->is_array()) return skills->empty() ? nullptr : &skills->front();
    return skills->is_object() ? skills : nullptr;
}

// Accepts a list or a single string; entries that are not strings are skipped.
std::vector<std::string> trait_list(const Json& item) {
    std::vector<std::string> out;
    const Json* traits = find_key(item, "traits");
    if (!traits) return out;
    auto take = [&](const Json& t) {
        if (t.is_string()) out.push_back(t.get<std::string>());
    };
    if (traits->is_array()) for (const Json& t : *traits) take(t);
    else take(*traits);
    return out;
}

// A missing, blank or "none" location, in any letter case, means the item is not worn, which also
// rules out a comparison.
bool wear_location_set(const Json& item) {
    std::string wear = to_lower(trim(get_str(item, "wear_location")));
    return !wear.empty() && wear != "none";
}

std::string item_title(const Json& data, std::string_view id) { return cap_first(item_name(data, id)); }

}  // namespace

std::string_view line_tone_name(LineTone tone) {
    switch (tone) {
        case LineTone::plain: return "plain";
        case LineTone::title: return "title";
        case LineTone::compare_header: return "compare_header";
        case LineTone::good: return "good";
        case LineTone::bad: return "bad";
    }
    return "plain";
}

const std::string& line_text(const ReadoutLine& line) { return line.text; }

// Plain lines take the caller's default, so the same lines can be drawn on surfaces with different
// base colours.
SDL_Color line_color(const ReadoutLine& line, SDL_Color def) {
    switch (line.tone) {
        case LineTone::plain: return def;
        case LineTone::title: return colors::text_heading;
        case LineTone::compare_header: return COMPARE_HEADER_COLOR;
        case LineTone::good: return status_color(StatusKind::good);
        case LineTone::bad: return status_color(StatusKind::bad);
    }
    return def;
}

// Without a player the answer is false, so the readouts fall back to showing less.
bool readout_identified(GameServices& game, std::string_view item_id) {
    const Player* player = game.player();
    return player && player->is_item_identified(item_id);
}

std::optional<std::string> flags_line(GameServices& game, std::string_view item_id) {
    AssetManager* assets = game.assets();
    if (!assets) return std::nullopt;
    std::vector<std::string> labels = assets->item_flag_labels(item_id, game.player());
    if (labels.empty()) return std::nullopt;
    std::string out = "Flags: ";
    for (size_t i = 0; i < labels.size(); ++i) out += (i ? ", " : "") + labels[i];
    return out;
}

// With a skill, an id and a skill manager, the manager's count is returned as it is. Otherwise the
// figure comes from the record, first from its first skill and then from the item itself. No value
// at all means the caller leaves out the line.
std::optional<int64_t> current_charges(GameServices& game, std::string_view item_id, const Json& item) {
    const Json* skill = first_skill(item);
    if (ItemSkillManager* skills = game.item_skill_manager(); skills && skill && !item_id.empty())
        return skills->get_current_charges(std::string(item_id));
    if (skill) {
        if (const Json* c = find_key(*skill, "charges"); c && c->is_number()) return c->get<int64_t>();
    }
    if (const Json* c = find_key(item, "charges"); c && c->is_number()) return c->get<int64_t>();
    return std::nullopt;
}

// Tries the item's own spell name, then the name in the skill's asset record, then the name in the
// item's skill entry, and last the bare skill id. An item with neither a spell name nor a skill
// gives an empty string.
std::string spell_name(GameServices& game, const Json& item) {
    std::string own = get_str(item, "spell_name");
    if (!own.empty()) return own;
    const Json* skill = first_skill(item);
    if (!skill) return "";
    std::string id = get_str(*skill, "skill_id");
    if (AssetManager* assets = game.assets())
        if (const Json* rec = assets->get_skill(id)) {
            std::string name = get_str(*rec, "name");
            if (!name.empty()) return name;
        }
    return get_str(*skill, "name", id);
}

// Description, type and wear location are read from display, the remaining item figures from full.
// Verbose adds the description, the scaling stat and, for an identified item, the attached skills;
// the tooltips pass false. The order of the add calls is the order on screen.
ReadoutLines core_lines(GameServices& game, std::string_view item_id, const Json& display, const Json& full,
                        bool verbose) {
    ReadoutLines out;
    auto add = [&](std::string text) { out.push_back({std::move(text), LineTone::plain}); };
    bool identified = readout_identified(game, item_id);

    if (std::optional<std::string> flags = flags_line(game, item_id)) add(*flags);
    if (verbose) {
        std::string description = get_str(display, "description");
        if (!description.empty()) add("Description: " + description);
    }
    std::string type = to_upper(get_str(display, "item_type", "MISC"));
    // The default above covers a missing type; this covers one that is present but empty.
    if (type.empty()) type = "MISC";
    add("Type: " + type);
    std::string material = get_str(full, "material");
    if (!material.empty()) {
        std::string text = spaced_cap(material);
        ItemGenerator* generator = game.item_generator();
        if (generator && generator->is_metal(full)) text += " (metal)";
        add("Material: " + text);
    }
    if (wear_location_set(display)) add("Wear Location: " + spaced_cap(trim(get_str(display, "wear_location"))));

    if (type == "WEAPON") {
        int64_t lo = get_int(full, "min_damage"), hi = get_int(full, "max_damage");
        // A weapon with both bounds at zero gets no damage line, but a 0-4 weapon does.
        if (lo != 0 || hi != 0) {
            std::string text = "Damage: " + std::to_string(lo) + "-" + std::to_string(hi);
            std::string dtype = get_str(full, "damage_type");
            if (!dtype.empty()) text += " " + cap_first(dtype);
            add(text);
        }
        if (verbose) add("Scales: " + cap_first(weapon_scaling_stat(&full)));
        // Range 1 is the default and goes unmentioned.
        if (int64_t range = get_int(full, "range", 1); range > 1) add("Range: " + std::to_string(range));
        if (is_two_handed_item(full)) add("Two-Handed");
    } else if (type == "ARMOR" || type == "RING" || type == "AMULET" || type == "BANNER") {
        add("Armor: " + std::to_string(get_int(full, "armor_value")));
    } else if (type == "CONTAINER") {
        add("Capacity: " + std::to_string(get_int(full, "max_capacity")));
        add(std::string("Status: ") + (get_bool(full, "is_open") ? "Open" : "Closed") + ", " +
            (get_bool(full, "is_locked") ? "Locked" : "Unlocked"));
    }

    AssetManager* assets = game.assets();
    // Usability is asked of the type registry rather than listed here. Level and charges show even
    // before identification, but the spell does not.
    if (assets && is_usable_type(*assets, type)) {
        add("Level: " + std::to_string(consumable_level(full)));
        if (type == "WAND" || type == "STAFF")
            if (std::optional<int64_t> charges = current_charges(game, item_id, full))
                add("Charges: " + std::to_string(*charges));
        if (identified) {
            std::string spell = spell_name(game, full);
            if (!spell.empty()) add("Spell: " + cap_first(spell));
        }
    }

    if (identified) {
        std::vector<std::string> shown;
        for (const std::string& t : trait_list(full)) {
            std::string low = to_lower(t);
            // Compared in lower case, but the trait is shown from its original spelling. When
            // every trait is filtered out, the whole line is dropped.
            if (std::find(std::begin(NON_TRAIT_WORDS), std::end(NON_TRAIT_WORDS), low) != std::end(NON_TRAIT_WORDS)) continue;
            shown.push_back(spaced_cap(t));
        }
        if (!shown.empty()) {
            std::string text = "Traits: ";
            for (size_t i = 0; i < shown.size(); ++i) text += (i ? ", " : "") + shown[i];
            add(text);
        }
    }

    if (verbose && identified) {
        const Json* skills = find_key(full, "skills");
        std::vector<const Json*> list;
        if (skills && skills->is_array()) for (const Json& s : *skills) list.push_back(&s);
        else if (skills && skills->is_object()) list.push_back(skills);
        if (!list.empty()) {
            add("");
            add("Attached Skills:");
            for (const Json* s : list) {
                std::string id = get_str(*s, "skill_id");
                const Json* rec = assets ? assets->get_skill(id) : nullptr;
                // The asset record is preferred; a skill the assets don't know is described from
                // the item's own entry, so it still gets a line.
                const Json& r = rec ? *rec : *s;
                std::string name = get_str(r, "name", id);
                add("  * " + name);
                // A missing maximum falls back to the minimum, so a skill with only min_damage 5
                // reads "5-5". Healing below works the same way.
                if (int64_t lo = get_int(r, "min_damage"); lo > 0)
                    add("    Damage: " + std::to_string(lo) + "-" + std::to_string(get_int(r, "max_damage", lo)));
                if (int64_t lo = get_int(r, "min_healing"); lo > 0)
                    add("    Healing: " + std::to_string(lo) + "-" + std::to_string(get_int(r, "max_healing", lo)));
                // Range may be text as well as a number, hence number_text instead of an integer
                // read.
                if (const Json* range = find_key(r, "range"); range && !range->is_null())
                    add("    Range: " + number_text(*range));
                if (int64_t cd = get_int(r, "cooldown_ticks"); cd > 0)
                    add("    Cooldown: " + std::to_string(cd) + " ticks");
            }
        }
    }
    return out;
}

std::string value_line(const Json& item) { return "Value: " + std::to_string(get_int(item, "cost")) + " gold"; }

// Joins the bonuses into one line, so {"hp": 5, "str": -2} becomes "Bonuses: +5 Hp, -2 Str". It
// doesn't check identification itself; the caller must do that before passing full.
std::optional<std::string> compact_bonuses_line(const Json& full) {
    const Json* bonus = find_key(full, "bonus");
    if (!bonus || !bonus->is_object() || bonus->empty()) return std::nullopt;
    std::string out = "Bonuses: ";
    bool first = true;
    for (auto it = bonus->begin(); it != bonus->end(); ++it) {
        std::string value;
        if (it.value().is_number()) {
            double d = it.value().get<double>();
            value = signed_figure(d);
        } else {
            value = number_text(it.value());
        }
        out += (first ? "" : ", ") + value + " " + cap_first(it.key());
        first = false;
    }
    return out;
}

// Reduces an item to labelled numbers that can be subtracted from another item's. Figures gather
// in a map, so bonuses that end up with the same label add together: armor_value 5 and an "armor"
// bonus of 2 give Armor 7. The result is sorted by label.
std::vector<std::pair<std::string, double>> comparable_figures(const Json& display) {
    std::map<std::string, double> figures;
    if (const Json* armor = find_key(display, "armor_value"); armor && armor->is_number())
        figures["Armor"] = armor->get<double>();
    double damage = 0;
    bool has_damage = false;
    if (to_upper(get_str(display, "item_type")) == "WEAPON") {
        // Weapons are compared by average hit: 4-10 gives 7, and a damage bonus of 2 raises it to
        // 9.
        damage = (get_double(display, "min_damage") + get_double(display, "max_damage")) / 2.0;
        has_damage = true;
    }
    if (const Json* bonus = find_key(display, "bonus"); bonus && bonus->is_object()) {
        for (auto it = bonus->begin(); it != bonus->end(); ++it) {
            if (!it.value().is_number()) continue;
            double v = it.value().get<double>();
            const std::string& key = it.key();
            // Folded into the weapon average instead of getting its own label. An item that is no
            // weapon gets a Damage figure this way too.
            if (key == "damage") {
                damage += v;
                has_damage = true;
                continue;
            }
            std::string label;
            const std::string suffix = "_resist";
            // The strict size test leaves a key that is nothing but the suffix to the last branch,
            // as it has no element name to show.
            if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
                label = title_words(key.substr(0, key.size() - suffix.size())) + " Resist";
            else if (key == "hp") label = "HP";
            else if (key == "mp") label = "MP";
            else if (key == "hit") label = "Hit";
            else label = spaced_cap(key);
            figures[label] += v;
        }
    }
    // The flag, not the amount, decides, so a weapon with zero damage still has a figure to
    // compare.
    if (has_damage) figures["Damage"] = damage;
    return {figures.begin(), figures.end()};
}

// Always shows a sign: 3 gives "+3" and 2.46 gives "+2.5". Wholeness is tested on the unrounded
// value, so 2.96 prints as "+3.0" and not "+3".
std::string signed_figure(double value) {
    double rounded = std::nearbyint(value * 10.0) / 10.0;
    char buf[32];
    if (std::nearbyint(value) == value) std::snprintf(buf, sizeof buf, "%+lld", static_cast<long long>(value));
    else std::snprintf(buf, sizeof buf, "%+.1f", rounded);
    return buf;
}

// Works in three steps: find the slots the item could go in, collect the distinct items worn
// there, then print one block of differences for each. The result is empty when the item can't be
// worn or nothing comparable is equipped, and tooltip_from relies on that to leave out the
// separator.
ReadoutLines comparison_lines(GameServices& game, std::string_view item_id, const Json& display) {
    ReadoutLines out;
    Player* player = game.player();
    AssetManager* assets = game.assets();
    if (!player || !assets || !wear_location_set(display)) return out;
    RecordPtr full = assets->get_item_data(item_id);
    // Slot rules are judged on the full record; display stands in only when the assets have none.
    const Json& rules_data = full ? *full : display;
    std::string wear = to_lower(trim(get_str(display, "wear_location")));

    std::vector<std::string> slots;
    if (is_two_handed_item(rules_data)) {
        // A two-handed item takes both slots of the pair, so it is compared with what each holds,
        // separately and not as a sum. A race without such a pair leaves slots empty.
        if (std::optional<SlotPair> pair = assets->two_handed_slot_pair(player->race)) slots = {pair->first, pair->second};
    } else {
        ItemManager* items = game.item_manager();
        for (const Json& slot : assets->get_race_equipment_layout(player->race)) {
            std::string id = get_str(slot, "slot_id");
            bool accepts = false;
            if (const Json* list = find_key(slot, "accepts"); list && list->is_array())
                for (const Json& a : *list)
                    if (a.is_string() && to_lower(a.get<std::string>()) == wear) accepts = true;
            if (!accepts) continue;
            // A slot that accepts the item by location can still be refused by the off-hand rule,
            // and then what it holds is no candidate for replacement.
            if (items && !items->offhand_weapon_gate(rules_data, id).allowed) continue;
            slots.push_back(id);
        }
    }

    std::vector<std::string> seen;
    std::vector<std::pair<std::string, Json>> targets;  // id, display data
    for (const std::string& slot : slots) {
        auto it = player->equipment.find(slot);
        // Two-handed lock entries are skipped so that only real items are compared.
        if (it == player->equipment.end() || !it->second || is_two_handed_lock(it->second)) continue;
        std::string id = get_item_id(it->second);
        // Skips the item itself and anything already collected, so one id found in two slots gives
        // a single block.
        if (id.empty() || id == item_id || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        // The worn item is also read as this player may see it, so the comparison matches what its
        // own tooltip may show. Its equipped record is the fallback when the assets have no
        // display data.
        std::optional<Json> data = assets->get_item_display_data(id, player);
        if (!data && it->second->is_object()) data = *it->second;
        if (data) targets.emplace_back(id, *data);
    }
    if (targets.empty()) return out;

    std::vector<std::pair<std::string, double>> mine = comparable_figures(display);
    for (size_t t = 0; t < targets.size(); ++t) {
        if (t) out.push_back({"", LineTone::plain});
        std::string name = get_str(targets[t].second, "name");
        out.push_back({"vs " + (name.empty() ? std::string("equipped") : cap_first(name)) + ":", LineTone::compare_header});
        // Own figures minus the worn item's, with a label missing on one side counting as zero.
        // Armor 5 against Armor 3 and HP 10 gives "+2 Armor" and "-10 HP".
        std::map<std::string, double> diff;
        for (const auto& [label, v] : mine) diff[label] += v;
        for (const auto& [label, v] : comparable_figures(targets[t].second)) diff[label] -= v;
        bool any = false;
        for (const auto& [label, d] : diff) {
            // Smaller differences would round to zero at one decimal, so they count as no change.
            if (std::fabs(d) < 0.05) continue;
            any = true;
            out.push_back({"  " + signed_figure(d) + " " + label, d > 0 ? LineTone::good : LineTone::bad});
        }
        if (!any) out.push_back({"  (no stat change)", LineTone::plain});
    }
    return out;
}

namespace {

// The shared layout of both tooltips. Title, value and comparison use display; full goes to
// core_lines and the bonuses.
ReadoutLines tooltip_from(GameServices& game, std::string_view id, const Json& display, const Json& full) {
    ReadoutLines out;
    out.push_back({item_title(display, id), LineTone::title});
    out.push_back({"", LineTone::plain});
    for (ReadoutLine& line : core_lines(game, id, display, full, false)) out.push_back(std::move(line));
    // compact_bonuses_line reads the full record, so this test is what keeps bonuses hidden until
    // the item is identified.
    if (readout_identified(game, id))
        if (std::optional<std::string> bonuses = compact_bonuses_line(full)) out.push_back({*bonuses, LineTone::plain});
    out.push_back({value_line(display), LineTone::plain});
    ReadoutLines compare = comparison_lines(game, id, display);
    if (!compare.empty()) {
        out.push_back({"", LineTone::plain});
        for (ReadoutLine& line : compare) out.push_back(std::move(line));
    }
    return out;
}

}  // namespace

ReadoutLines item_tooltip_lines(GameServices& game, std::string_view item_id) {
    AssetManager* assets = game.assets();
    if (!assets) return {{"No item data available", LineTone::plain}};
    RecordPtr full = assets->get_item_data(item_id);
    std::optional<Json> display = assets->get_item_display_data(item_id, game.player());
    // Both views are needed: full for the figures, display for what may be shown.
    if (!full || !display) return {{"No item data", LineTone::plain}};
    return tooltip_from(game, item_id, *display, *full);
}

// For a record held outside the item cache. The record itself always serves as full, so its own
// figures are shown even when the cache supplies the display view. An empty or non-object record
// gives a single placeholder line.
ReadoutLines item_record_tooltip_lines(GameServices& game, const Json& record) {
    if (!record.is_object() || record.empty()) return {{"No item data", LineTone::plain}};
    std::string id = get_str(record, "id");
    // A record the cache knows is masked like any other item: the bar's copy must not tell more than
    // the pack would.
    if (AssetManager* assets = game.assets(); assets && !id.empty())
        if (std::optional<Json> display = assets->get_item_display_data(id, game.player()))
            return tooltip_from(game, id, *display, record);
    // With no cached view the record plays both parts; identification is still asked by its id, so
    // spell, traits and bonuses stay hidden until the player knows it.
    return tooltip_from(game, id, record, record);
}

}  // namespace tw
