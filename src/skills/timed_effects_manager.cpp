/*
 * Runs effects that last for rounds: plain records in three lists on the player or a creature
 * (buffs, debuffs, active effects). Records are written with the round's number, and the round's
 * pass then lowers their counts, deals or heals the per-round amounts, drops what has run out and
 * last of all looks for deaths. Between passes, damage can drain wards, and invisibility or
 * control can be broken early. The pass and these immediate operations share one pattern: copy the
 * list, build a `kept` list, write it back, then report in the log. The describing functions only
 * read the lists, for display.
 */
#include "skills/timed_effects_manager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/control_gate.hpp"
#include "combat/resolver.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "services/game_services.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr std::string_view ABSORB = "absorb";
constexpr std::string_view INVISIBLE_TRAIT = "invisible";
// What a damage-over-time tick is summed as when the record names no damage type.
constexpr std::string_view UNTYPED_DOT = "lingering";
// Used for mitigation and for display when a record names no type; the summed log line uses
// `UNTYPED_DOT` instead, so such damage is mitigated as physical but reported as lingering.
constexpr std::string_view DEFAULT_DOT_TYPE = "physical";

// Control kinds a direct hit can shake; silence is never broken by damage.
bool is_wakeable(std::string_view kind) {
    return kind == CONTROL_STUN || kind == CONTROL_HOLD || kind == CONTROL_SLEEP || kind == CONTROL_FEAR;
}

// Whether the entity carries the list at all (the player always does; a creature only once written).
bool has_list(const Entity& entity, std::string_view key) {
    // A creature without a record, or whose value under the key is not an array, counts as having
    // no list, so callers return before reading or writing one.
    if (is_player(entity)) return true;
    const Json* rec = entity.record();
    if (!rec) return false;
    const Json* list = find_key(*rec, key);
    return list && list->is_array();
}

std::string text_or(const Json& rec, std::string_view key, std::string_view def) {
    std::string value = get_str(rec, key);
    return value.empty() ? std::string(def) : value;
}

// A missing count reads as 0, so such a record runs out at the first pass that counts it down.
int64_t remaining_of(const Json& rec) { return get_int(rec, "remaining_ticks", 0); }

// Written earlier in the very round this pass belongs to: the pass leaves it whole.
bool written_this_round(const Json& rec, int64_t tick_number) {
    // A record written in round 7 with 3 remaining is still at 3 after pass 7, then 2, 1, and gone
    // in pass 10, so it gets its full three rounds. A missing or non-numeric stamp counts as an
    // older round.
    const Json* at = find_key(rec, APPLIED_TICK_KEY);
    return at && at->is_number() && as_int(*at) == tick_number;
}

std::string format_amount(double value) {
    char buf[32];
    // Whole values lose the decimal point (5.0 gives "5"), others keep one digit (2.25 or 2.5
    // never show more than one).
    if (value == std::trunc(value)) std::snprintf(buf, sizeof buf, "%.0f", value);
    else std::snprintf(buf, sizeof buf, "%.1f", value);
    return buf;
}

std::string control_summary(std::string_view kind) {
    if (kind == CONTROL_STUN) return "stunned: cannot act";
    if (kind == CONTROL_HOLD) return "held fast: cannot act";
    if (kind == CONTROL_SLEEP) return "asleep: cannot act until woken";
    if (kind == CONTROL_SILENCE) return "silenced: no spells that cost mana";
    if (kind == CONTROL_FEAR) return "afraid: cannot swing a weapon";
    return "incapacitated";
}

std::string buff_summary(const Json& rec, bool debuff) {
    std::string type = text_or(rec, "effect_type", "effect");
    double value = get_double(rec, "effect_value", 0.0);
    std::string out;
    // An absorb buff of 30 reads "ward of 30", while armor reads "armor +5" or "armor -5": only
    // the plus is added here, since a negative number brings its own sign.
    if (!debuff && type == ABSORB) out = "ward of " + format_amount(value);
    else out = type + " " + (value >= 0 ? "+" : "") + format_amount(value) + (!debuff && get_bool(rec, "flat_stat") ? " points" : "");
    const Json* traits = find_key(rec, "grants_traits");
    if (traits && traits->is_array())
        for (const Json& t : *traits)
            if (t.is_string()) out += ", grants " + t.get<std::string>();
    if (debuff && get_bool(rec, "blinds")) out += ", blinds";
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Records

void write_timed_record(const Entity& entity, std::string_view list, Json record, int64_t current_tick) {
    if (entity.is_null()) return;
    // The stamp must use the same round counter that `on_tick` receives; otherwise
    // `written_this_round` fails to match and the new record loses a round at once.
    record[std::string(APPLIED_TICK_KEY)] = current_tick;
    EntityList handle = ensure_list(entity, list);
    if (!handle.json()) {
        // Timed records never live in the player's typed lists; append there as a plain value if asked.
        handle.push_back(record);
        return;
    }
    Json& live = *handle.json();
    // A value of another kind under this key is replaced by an empty array, since the search and
    // the append below need one.
    if (!live.is_array()) live = Json::array();
    // Read before the loop because `record` is moved from when a match is found.
    std::string name = get_str(record, "name");
    for (Json& existing : live) {
        // The name is the identity within a list: applying the same effect again replaces the old
        // record whole instead of stacking. The new duration wins even when shorter, so 8 rounds
        // left become 3 if the new record says 3.
        if (existing.is_object() && get_str(existing, "name") == name) {
            existing = std::move(record);
            return;
        }
    }
    live.push_back(std::move(record));
}

std::vector<EffectView> describe_effects(const Entity& entity) {
    return describe_effects(get_list(entity, BUFFS_KEY), get_list(entity, DEBUFFS_KEY),
                            get_list(entity, ACTIVE_EFFECTS_KEY));
}

std::vector<EffectView> describe_effects(const Json& buffs, const Json& debuffs, const Json& active_effects) {
    std::vector<EffectView> out;
    // Stands in for a list that is not an array, so the loops below simply run zero times.
    const Json empty = Json::array();
    for (std::string_view key : {BUFFS_KEY, DEBUFFS_KEY}) {
        bool debuff = key == DEBUFFS_KEY;
        const Json& list = debuff ? debuffs : buffs;
        for (const Json& rec : list.is_array() ? list : empty) {
            if (!rec.is_object()) continue;
            out.push_back({std::string(key), debuff ? "debuff" : "buff", text_or(rec, "name", "An effect"),
                           remaining_of(rec), buff_summary(rec, debuff)});
        }
    }
    for (const Json& rec : active_effects.is_array() ? active_effects : empty) {
        if (!rec.is_object()) continue;
        std::string kind = get_str(rec, "effect");
        std::string summary;
        if (kind == ACTIVE_DOT)
            summary = format_amount(get_double(rec, "per_tick", 0.0)) + " " +
                      text_or(rec, "damage_type", DEFAULT_DOT_TYPE) + " damage a round";
        else if (kind == ACTIVE_HOT) summary = "heals " + format_amount(get_double(rec, "per_tick", 0.0)) + " a round";
        else if (kind == ACTIVE_CONTROL) summary = control_summary(get_str(rec, "control"));
        else summary = kind;
        out.push_back({std::string(ACTIVE_EFFECTS_KEY), kind, text_or(rec, "name", "effect"), remaining_of(rec), summary});
    }
    return out;
}

// Control outranks damage over time wherever it sits in the list: it returns at once, while a
// damage record is only remembered until the end. Records with no rounds left are skipped, and
// healing alone gives no marker.
std::optional<std::string> effect_marker(const Json& creature) {
    const Json* list = find_key(creature, ACTIVE_EFFECTS_KEY);
    if (!list || !list->is_array()) return std::nullopt;
    bool dot = false;
    for (const Json& rec : *list) {
        if (!rec.is_object() || remaining_of(rec) <= 0) continue;
        std::string kind = get_str(rec, "effect");
        if (kind == ACTIVE_CONTROL) return std::string(ACTIVE_CONTROL);
        if (kind == ACTIVE_DOT) dot = true;
    }
    return dot ? std::optional<std::string>(std::string(ACTIVE_DOT)) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------------
// The round

TimedEffectsManager::TimedEffectsManager(GameServices& services) : services_(services) {}

// Covers the player and the creatures of the current area only; records on creatures elsewhere are
// not counted down by this pass.
void TimedEffectsManager::on_tick(int64_t tick_number) {
    if (Player* player = services_.player()) tick_entity(Entity(player), tick_number);
    // A snapshot: a pass never adds or removes creatures, but the death check after it does.
    std::vector<RecordPtr> ticked;
    if (World* world = services_.world())
        if (Area* area = world->current_area()) ticked = area->mobs;
    for (const RecordPtr& mob : ticked)
        if (mob && mob->is_object()) tick_entity(Entity(mob), tick_number);
    // Runs after everyone has ticked, so a death cannot disturb the loop above or cost another
    // creature its tick.
    death_check(ticked);
}

// Buffs and debuffs expire first, so the active effects act on an entity whose worn-off records
// are already gone.
void TimedEffectsManager::tick_entity(const Entity& entity, int64_t tick_number) {
    count_down(entity, BUFFS_KEY, tick_number);
    count_down(entity, DEBUFFS_KEY, tick_number);
    tick_active_effects(entity, tick_number);
}

void TimedEffectsManager::count_down(const Entity& entity, std::string_view list, int64_t tick_number) {
    if (!has_list(entity, list)) return;
    Json records = get_list(entity, list);
    if (records.empty()) return;
    Json kept = Json::array();
    std::vector<std::string> worn_off;
    for (Json& rec : records) {
        if (!rec.is_object()) continue;
        // A record written this round keeps its count but still has to pass the test below, so one
        // written with 0 rounds is dropped here.
        if (!written_this_round(rec, tick_number)) rec["remaining_ticks"] = remaining_of(rec) - 1;
        if (remaining_of(rec) > 0) kept.push_back(std::move(rec));
        else worn_off.push_back(text_or(rec, "name", "An effect"));
    }
    // Saved before the messages go out, so the log speaks of a list that is already up to date.
    // Entries that are not objects vanish in the rebuild.
    set_list(entity, list, kept);
    for (const std::string& name : worn_off) {
        if (is_player(entity)) services_.add_message(name + " has worn off.");
        else services_.add_message(The_mob(entity) + "'s " + name + " has worn off.");
    }
}

void TimedEffectsManager::tick_active_effects(const Entity& entity, int64_t tick_number) {
    if (!has_list(entity, ACTIVE_EFFECTS_KEY)) return;
    Json records = get_list(entity, ACTIVE_EFFECTS_KEY);
    if (records.empty()) return;
    Json kept = Json::array();
    std::vector<std::string> faded;
    // Damage over time this pass, by type, in the order each type first dealt damage.
    std::vector<std::pair<std::string, int64_t>> dealt;
    for (Json& rec : records) {
        if (!rec.is_object()) continue;
        // A new effect neither acts nor counts down in its own round; it is kept whatever its
        // count says.
        if (written_this_round(rec, tick_number)) {
            kept.push_back(std::move(rec));
            continue;
        }
        std::string kind = get_str(rec, "effect");
        if (kind == ACTIVE_DOT) {
            int64_t amount = dot_tick(entity, rec);
            if (amount > 0) {
                std::string type = text_or(rec, "damage_type", UNTYPED_DOT);
                // Sums by type so that several effects give one log line: fire 4, poison 2 and
                // fire 3 become 7 fire and 2 poison.
                auto it = std::find_if(dealt.begin(), dealt.end(), [&](const auto& p) { return p.first == type; });
                if (it == dealt.end()) dealt.emplace_back(type, amount);
                else it->second += amount;  // bounded by the hit points taken
            }
        } else if (kind == ACTIVE_HOT) {
            hot_tick(entity, rec);
        }
        // Lowered after the effect has acted, so a record with 1 round left still deals or heals
        // once before it fades, and 3 rounds mean three ticks.
        rec["remaining_ticks"] = remaining_of(rec) - 1;
        if (remaining_of(rec) > 0) kept.push_back(std::move(rec));
        else faded.push_back(text_or(rec, "name", "effect"));
    }
    // Replaces the list with what was built from the copy taken at the start, so nothing called in
    // the loop may write this entity's active effects: the change would be lost here.
    set_list(entity, ACTIVE_EFFECTS_KEY, kept);
    for (const std::string& name : faded) services_.add_message(The_mob(entity) + "'s " + name + " fades.");
    if (dealt.empty()) return;
    const char* tag = is_player(entity) ? "red" : "green";
    std::vector<std::string> parts;
    for (const auto& [type, amount] : dealt)
        parts.push_back(std::string("<") + tag + ">" + std::to_string(amount) + "</" + tag + "> " + type);
    std::string subject = is_player(entity) ? "You are" : The_mob(entity) + " is";
    services_.add_message(subject + " wracked for " + join_with_and(parts) + " damage!");
}

int64_t TimedEffectsManager::dot_tick(const Entity& entity, const Json& effect) {
    double per_tick = get_double(effect, "per_tick", 0.0);
    std::string type = text_or(effect, "damage_type", DEFAULT_DOT_TYPE);
    int64_t amount = 0;
    if (per_tick > 0) {
        CombatResolver* resolver = services_.resolver();
        // Without a resolver the amount is only cut to a whole number, 2.9 to 2, with no
        // mitigation.
        amount = resolver ? resolver->apply_mitigation(per_tick, entity, type) : truncate_to_int(per_tick);
    }
    // A tick that is mitigated away leaves no trace: no hit points change, no last hit or strike
    // is recorded, and the caller reports nothing.
    if (amount <= 0) return 0;
    int64_t old_hp = get_hp(entity);
    int64_t new_hp = std::max<int64_t>(0, old_hp - amount);
    set_hp(entity, new_hp);
    std::string name = get_str(effect, "name");
    if (is_player(entity)) {
        // Overwritten by each damaging tick, so after several the last one in list order stands as
        // the player's latest wound.
        set_field(entity, "_last_hit", Json{{"by", nullptr}, {"type", type}, {"kind", "dot"},
                                            {"label", name.empty() ? Json(nullptr) : Json(name)}});
    } else if (get_bool(effect, "from_player")) {
        // Set only by the tick that takes the creature from above 0 to 0. With 5 HP and ticks of
        // 4, 4 and 4, the second sets it and the third finds 0 HP already.
        if (old_hp > 0 && new_hp <= 0) set_field(entity, "_player_dot_kill", true);
        services_.record_strike(entity, type);
    }
    // The mitigated amount, not the hit points lost: 10 against 4 HP leaves 0 and returns 10.
    return amount;
}

void TimedEffectsManager::hot_tick(const Entity& entity, const Json& effect) {
    int64_t heal = std::max<int64_t>(0, truncate_to_int(get_double(effect, "per_tick", 0.0)));
    int64_t hp = get_hp(entity);
    // Limited to the missing hit points: a heal of 8 at 95 of 100 gives 5. At or above the maximum
    // the gain is zero or negative, and the return below keeps it from lowering hit points or
    // logging.
    int64_t gain = std::min(heal, get_max_hp(entity) - hp);
    if (gain <= 0) return;
    set_hp(entity, hp + gain);
    services_.add_message(The_mob(entity) + " recovers <green>" + std::to_string(gain) + "</green> HP from " +
                          text_or(effect, "name", "a blessing") + ".");
}

void TimedEffectsManager::death_check(const std::vector<RecordPtr>& ticked) {
    Player* player = services_.player();
    if (!player || !services_.combat()) return;
    // In a fight the player's death waits for the fight's own end-of-action check.
    if (!services_.in_combat() && player->current_hp <= 0) services_.handle_player_defeat();
    for (const RecordPtr& mob : ticked) {
        if (!mob || !mob->is_object() || get_hp(Entity(mob)) > 0) continue;
        // A creature in the running fight is left to that fight, as the player is above; only
        // deaths outside it are settled here.
        bool engaged = services_.in_combat() && services_.is_engaged(mob);
        if (engaged) continue;
        // An earlier death in this check may already have moved it out of the area.
        World* world = services_.world();
        // Looked up afresh for each creature, since the handlers called above may have changed the
        // area or its list.
        Area* area = world ? world->current_area() : nullptr;
        if (!area || std::find(area->mobs.begin(), area->mobs.end(), mob) == area->mobs.end()) continue;
        services_.handle_mob_death_offcombat(mob);
    }
}

// ---------------------------------------------------------------------------------------------------
// Immediate operations

int64_t TimedEffectsManager::absorb_damage(const Entity& entity, int64_t incoming) {
    // Returns the damage that gets through. Wards drain in list order: 25 damage against wards of
    // 10 and 20 shatters the first, leaves 5 in the second and returns 0.
    if (incoming <= 0 || !has_list(entity, BUFFS_KEY)) return incoming;
    Json buffs = get_list(entity, BUFFS_KEY);
    int64_t left = incoming;
    bool changed = false;
    Json kept = Json::array();
    std::vector<std::string> shattered;
    for (Json& rec : buffs) {
        // Once the damage is used up, later wards are kept untouched.
        if (left > 0 && rec.is_object() && get_str(rec, "effect_type") == ABSORB) {
            int64_t pool = truncate_to_int(get_double(rec, "effect_value", 0.0));
            // The lower bound stops a negative pool from adding damage; such a ward soaks nothing
            // and shatters below.
            int64_t soak = std::clamp<int64_t>(pool, 0, left);
            left -= soak;
            pool -= soak;
            changed = true;
            if (pool <= 0) {
                shattered.push_back(text_or(rec, "name", "The ward"));
                continue;
            }
            rec["effect_value"] = pool;
        }
        kept.push_back(std::move(rec));
    }
    if (changed) set_list(entity, BUFFS_KEY, kept);
    for (const std::string& name : shattered) services_.add_message(name + " shatters!");
    return left;
}

bool TimedEffectsManager::break_invisibility(const Entity& entity) {
    if (!has_list(entity, BUFFS_KEY)) return false;
    Json buffs = get_list(entity, BUFFS_KEY);
    Json kept = Json::array();
    bool broke = false;
    for (Json& rec : buffs) {
        bool grants = false;
        if (const Json* traits = rec.is_object() ? find_key(rec, "grants_traits") : nullptr; traits && traits->is_array())
            for (const Json& t : *traits)
                if (t.is_string() && t.get<std::string>() == INVISIBLE_TRAIT) grants = true;
        // The whole buff goes, along with anything else it gave, not just the trait.
        if (grants) broke = true;
        else kept.push_back(std::move(rec));
    }
    if (!broke) return false;
    set_list(entity, BUFFS_KEY, kept);
    services_.add_message(is_player(entity) ? std::string("Your invisibility is broken!")
                                            : The_mob(entity) + "'s invisibility is broken!");
    return true;
}

bool TimedEffectsManager::break_control(const Entity& entity, int64_t chance) {
    if (!has_list(entity, ACTIVE_EFFECTS_KEY)) return false;
    Json effects = get_list(entity, ACTIVE_EFFECTS_KEY);
    std::optional<std::string> first;
    for (const Json& rec : effects)
        if (rec.is_object() && get_str(rec, "effect") == ACTIVE_CONTROL && is_wakeable(get_str(rec, "control"))) {
            first = text_or(rec, "name", "its trance");
            break;
        }
    // Returns before the roll, so a hit on an entity with nothing to shake off uses no random
    // number.
    if (!first) return false;
    // One roll decides for all the effects together. With a chance of 30, a roll of 30 breaks them
    // and 31 does not.
    if (services_.rng().roll_pct() > chance) return false;
    Json kept = Json::array();
    for (Json& rec : effects) {
        bool wakeable = rec.is_object() && get_str(rec, "effect") == ACTIVE_CONTROL && is_wakeable(get_str(rec, "control"));
        // Success removes every wakeable control at once, though the message names only the first;
        // silence and the damage or healing effects stay.
        if (!wakeable) kept.push_back(std::move(rec));
    }
    set_list(entity, ACTIVE_EFFECTS_KEY, kept);
    services_.add_message(The_mob(entity) + " is jolted out of " + *first + "!");
    return true;
}

}  // namespace tw
