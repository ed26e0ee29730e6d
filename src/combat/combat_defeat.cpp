// How a fight ends in a death: the end-of-action check, a creature's defeat (in or out of the fight) with
// its experience, drops and hand-over for respawn, and the player's defeat with its experience penalty,
// the grave and waking at the bound shrine.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "quests/journal.hpp"
#include "quests/quest_types.hpp"
#include "rules/data_limits.hpp"
#include "services/game_services.hpp"
#include "shell/game_config.hpp"
#include "skills/skill_manager.hpp"
#include "world/movement_manager.hpp"
#include "world/respawn_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Where a character that never bound a shrine wakes, and the fallback when its shrine cannot take it.
constexpr const char* HUB_AREA = "test-hub";
// This is the centre of a search and not a fixed landing tile: `wake_at` hands it to
// `find_open_tile_near`, so the tile itself may be blocked.
constexpr int64_t HUB_SHRINE_X = 20;
constexpr int64_t HUB_SHRINE_Y = 20;
// Fortune above its starting value adds this chance per point of a bonus item on each kill.
constexpr double FORTUNE_DROP_PER_POINT = 0.005;
// Products of tuning fractions are snapped to this grain before truncation, so 2 x 10 x 0.3 is 6 and
// not 5.999...
constexpr double WHOLE_NUMBER_GRAIN = 1e9;

// Truncates toward zero, but first absorbs floating-point noise: 5.9999999999 is snapped to 6 and
// gives 6, while a real 5.9999 stays as it is and gives 5. NaN and infinity give 0, so a broken
// tuning value pays or costs nothing.
int64_t truncate_exact(double value) {
    if (!std::isfinite(value)) return 0;
    // From 1e9 upward neighbouring doubles lie further apart than the grain, so snapping could not
    // improve the value and is skipped.
    if (std::fabs(value) < 1e9) value = std::nearbyint(value * WHOLE_NUMBER_GRAIN) / WHOLE_NUMBER_GRAIN;
    // Converting a double beyond the int64 range is undefined behaviour, so huge values saturate
    // just below that limit.
    if (value >= 9.0e18) return INT64_MAX;
    return truncate_to_int(value);
}

// Turns an identifier into display text: "shrine_keeper" becomes "Shrine Keeper". Underscores
// become spaces, and letters after the first of a word are lowered.
std::string capitalise_words(std::string_view text) {
    std::string out;
    bool start = true;
    for (char c : text) {
        if (c == ' ' || c == '_') {
            out += ' ';
            start = true;
            continue;
        }
        // The cast to unsigned char is required because toupper and tolower are undefined for
        // negative char values, which bytes outside ASCII can be.
        out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                     : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        start = false;
    }
    return out;
}

}  // namespace

// ---- The end-of-action check ----

bool CombatManager::check_combat_end() {
    // The player's death is tested before any creature's. If both sides fall in the same action,
    // the defeat ends the fight and the fallen creatures are not settled here, so they give no
    // experience or drops.
    Player* p = attacker ? attacker : services_.player();
    if (p && p->current_hp <= 0) {
        handle_player_defeat();
        return true;
    }
    // The loop walks a copy because settling a defeat disengages foes while the loop is running.
    // The copied pointers also keep each record alive until the pass is over.
    const std::vector<RecordPtr> snapshot = combatants;
    for (const RecordPtr& mob : snapshot) {
        // Settling an earlier creature may already have taken this one out of the fight, so
        // engagement is tested again at each step.
        if (!still_engaged(mob)) continue;
        if (!mob || !mob->is_object()) {
            disengage(mob);
            continue;
        }
        if (!is_alive(Entity(mob))) handle_mob_defeat(mob);
    }
    return !in_combat;
}

// ---- A creature's defeat ----

bool CombatManager::mark_defeated(const RecordPtr& mob) {
    // Returns true the first time a record is seen and false afterwards, which lets both defeat
    // paths pay out once per creature. Records are matched by pointer and not by id, so a new
    // record with the same id counts as a new creature. The list holds weak pointers, so it keeps
    // no dead creature in memory, and expired entries are purged on each call.
    defeated_.erase(std::remove_if(defeated_.begin(), defeated_.end(), [](const auto& w) { return w.expired(); }),
                    defeated_.end());
    for (const auto& w : defeated_)
        if (w.lock() == mob) return false;
    defeated_.push_back(mob);
    return true;
}

// Settles a creature's death within the fight; a null argument means the current `target`. The
// order matters: experience and drops read the record first, the drops empty it, and only then is
// it handed over for respawn, removed from its area and disengaged.
void CombatManager::handle_mob_defeat(const RecordPtr& mob_in) {
    // The local copy shares ownership. The argument may refer to `target` or to a list element,
    // and the record must outlive the removals further down.
    RecordPtr mob = mob_in ? mob_in : target;
    if (!mob || !mob->is_object()) return;
    // The mark is set before anything is paid, so a repeated call for the same creature cannot
    // grant experience or loot twice.
    if (!mark_defeated(mob)) {
        // Settled once already: only make sure it is out of the fight.
        if (still_engaged(mob)) disengage(mob);
        return;
    }
    Entity m(mob);
    Player* p = attacker ? attacker : services_.player();
    say(colored_entity_ref(Entity(p), "you") + " have defeated " + ref(m) + "!");
    // The empty Entity names no earner, so `award_xp_for_mob` falls back to `attacker`.
    award_xp_for_mob(get_level(m), Entity(), mob);
    services_.note_kill(get_level(m), get_str(*mob, "name"));
    handle_mob_drops(mob);
    respawn_handover(mob);
    remove_from_world(mob);
    // Remembered before disengaging, so the closing message appears only when this defeat is what
    // ended the fight.
    bool was_fighting = in_combat;
    disengage(mob);
    if (was_fighting && !in_combat) say("<combat>Combat has ended.</combat>");
}

// Settles a creature that dies while it is not engaged, for example from a lingering effect. Drops
// and respawn follow as in a fight, but experience is given only if the record carries the
// `_player_dot_kill` flag.
void CombatManager::handle_mob_death_offcombat(const RecordPtr& mob) {
    if (!mob || !mob->is_object()) return;
    // A foe of the running fight is the fight's to settle, with its message and credit.
    if (in_combat && still_engaged(mob)) {
        handle_mob_defeat(mob);
        return;
    }
    if (!mark_defeated(mob)) return;
    Entity m(mob);
    // The flag is removed as it is read, so it is already gone from the record when that is handed
    // to the respawn registry.
    if (is_truthy(pop_field(m, "_player_dot_kill", false))) {
        if (Player* p = services_.player()) award_xp_for_mob(get_level(m), Entity(p), mob);
    }
    handle_mob_drops(mob);
    respawn_handover(mob);
    remove_from_world(mob);
}

// The registry brings the creature back from its definition after its timers; its private skill copies
// are forgotten, so the creature made then starts with ready skills.
void CombatManager::respawn_handover(const RecordPtr& mob) {
    if (SkillManager* skills = services_.skill_manager()) skills->forget_entity(mob);
    if (RespawnManager* registry = services_.respawn_manager()) registry->handle_mob_defeat(get_str(*mob, "id"), *mob);
}

// Every loaded area is searched, not just the creature's home, since it may have crossed into
// another. Matching is by pointer, so another creature with the same id stays.
void CombatManager::remove_from_world(const RecordPtr& mob) {
    World* world = services_.world();
    if (!world) return;
    for (const auto& [id, area] : world->areas()) {
        if (!area) continue;
        auto& mobs = area->mobs;
        mobs.erase(std::remove(mobs.begin(), mobs.end(), mob), mobs.end());
    }
}

// ---- Experience ----

double CombatManager::xp_multiplier() {
    // The variable is read on every call, so there is no cached value to reset. Unset or empty
    // means 1, and 0 is accepted and turns kill experience off.
    const char* raw = std::getenv("TW_XP_MULT");
    std::string text = raw ? raw : "";
    if (text.empty()) return 1.0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The whole text has to be a number: "1.5x" stops the parse at the x and is refused. The
    // finite test is needed because strtod also accepts "inf" and "nan".
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < 0.0) {
        // Warns again only when the bad text changes, otherwise each kill would repeat the same
        // line.
        if (!xp_mult_warned_ || text != last_xp_mult_text_) {
            std::cerr << "Warning: TW_XP_MULT=\"" << text << "\" is not a number of 0 or more; using 1" << std::endl;
            xp_mult_warned_ = true;
            last_xp_mult_text_ = text;
        }
        return 1.0;
    }
    return value;
}

// With 2 experience per creature level and a slope of 0.1, a level 10 creature gives a level 8
// player 2 x 10 x 1.2 = 24 before bonuses. For a level 20 player the gap factor is 1 - 10 x 0.1 =
// 0, so the kill gives nothing. The factor has a floor of 0 but no ceiling.
int64_t CombatManager::kill_xp(int64_t mob_level, const Player& player, double xp_mult) const {
    AssetManager* assets = const_cast<GameServices&>(services_).assets();
    if (!assets) return 0;
    double per_level = assets->leveling_value("xp_curve", "xp_per_mob_level", 2.0);
    double slope = assets->leveling_value("xp_curve", "xp_gap_slope", 0.1);
    double smarts_per_point = assets->leveling_value("xp_curve", "smarts_xp_per_point", 0.0);
    double gap_factor = std::max(0.0, 1.0 + static_cast<double>(mob_level - player.level) * slope);
    Entity hero(const_cast<Player*>(&player));
    // 10 is the neutral value: without a resolver there is no bonus, and smarts below 10 carry no
    // penalty.
    double smarts = 10.0;
    if (CombatResolver* r = const_cast<GameServices&>(services_).resolver()) smarts = r->combat_stat(hero, "smarts");
    double smarts_bonus = smarts_per_point * std::max(0.0, smarts - 10.0);
    double modifier = assets->xp_modifier(hero);
    // The modifier and the smarts bonus are added before multiplying, so 0.2 and 0.1 give a factor
    // of 1.3 and not 1.32.
    double award = per_level * static_cast<double>(mob_level) * gap_factor * (1.0 + modifier + smarts_bonus) * xp_mult;
    return std::max<int64_t>(0, truncate_exact(award));
}

// The earner is the player in `who`, or else `attacker`; with neither, nothing is recorded or
// paid.
void CombatManager::award_xp_for_mob(int64_t mob_level, const Entity& who, const RecordPtr& mob) {
    Player* p = who.player() ? who.player() : attacker;
    if (!p) return;
    if (mob && mob->is_object()) {
        // The journal is told before the award is worked out, so a kill worth no experience still
        // counts toward a contract.
        if (Journal* journal = services_.journal()) {
            for (const Quest& done : journal->record_kill(Entity(mob)))
                say("Contract complete: return to the " + capitalise_words(done.giver_role) +
                    " to claim your reward!");
        }
    }
    int64_t award = kill_xp(mob_level, *p, xp_multiplier());
    if (award <= 0) return;
    services_.award_xp(award, Entity(p));
    say(colored_entity_ref(Entity(p), "you") + " gain " + std::to_string(award) + " experience!");
}

// ---- Belongings ----

void CombatManager::maybe_fortune_drop(const RecordPtr& mob) {
    // May add one random item to the creature's inventory. It must run before the inventory is
    // read for drops, because the item then falls along with the carried ones. Twenty points of
    // fortune above the starting value give 20 x 0.005 = a 10% chance.
    ItemGenerator* generator = services_.item_generator();
    Player* p = services_.player();
    AssetManager* assets = services_.assets();
    CombatResolver* r = services_.resolver();
    if (!generator || !p || !assets || !r) return;
    double fortune = r->combat_stat(Entity(p), "fortune");
    double chance = std::max(0.0, fortune - static_cast<double>(assets->stat_starting("fortune"))) * FORTUNE_DROP_PER_POINT;
    // Leaving before the draw means that a player without extra fortune uses up nothing from the
    // shared random stream.
    if (chance <= 0.0) return;
    double draw = services_.rng().uniform01();
    if (draw >= chance) return;
    Json item = generator->generate_item(get_level(Entity(mob)), services_.rng());
    if (!item.is_object()) return;
    // Twelve random hex digits give 16^12 possible ids, which makes a clash between two generated
    // items very unlikely.
    static const char* HEX = "0123456789abcdef";
    std::string id = "rnd_";
    for (int i = 0; i < 12; ++i) id += HEX[services_.rng().randint(0, 15)];
    item["id"] = id;
    item["random"] = true;
    assets->register_item(item);
    // Indexing creates a null entry when the creature has no inventory, and the check then turns
    // that into an array that can be appended to.
    Json& inventory = (*mob)["inventory"];
    if (!inventory.is_array()) inventory = Json::array();
    inventory.push_back(item);
}

// Moves gold to the player and belongings to the ground, leaving the record with no money,
// equipment or inventory. A second pass over the same record would therefore find nothing to hand
// out.
void CombatManager::handle_mob_drops(const RecordPtr& mob) {
    if (!mob || !mob->is_object()) return;
    Entity m(mob);
    maybe_fortune_drop(mob);
    int64_t money = clamp_gold(get_int(*mob, "money", 0));
    if (money > 0) {
        services_.credit_gold(money);
        say(colored_entity_ref(Entity(services_.player()), "you") + " found " + std::to_string(money) + " gold!");
        (*mob)["money"] = 0;
    }
    World* world = services_.world();
    Area* area = world ? world->get_live_area(mob_area(*mob)) : nullptr;
    AssetManager* assets = services_.assets();
    std::string creature_name = get_name(m, "creature");

    // Turns an equipment or inventory entry into a full item. An object is used as it is; an id is
    // looked up in the services, then in the respawn registry, and finally gets a placeholder.
    // Results are copies, so the drop fields written later do not alter a shared definition. An
    // empty id or another type yields nothing.
    auto resolve = [&](const Json& entry, const std::string& slot) -> std::optional<Json> {
        if (entry.is_object()) return entry;
        std::string id = entry.is_string() ? entry.get<std::string>() : "";
        if (id.empty()) return std::nullopt;
        if (RecordPtr data = services_.get_item_data(id)) return *data;
        if (RespawnManager* registry = services_.respawn_manager())
            if (const Json* known = registry->get_item_data(id)) return *known;
        // An unknown id still drops something: from the slot "head" it is named "Head item" and
        // worn at "HEAD", while an inventory entry becomes a plain "Item" worn at "NONE".
        Json placeholder{{"id", id},
                         {"name", slot.empty() ? std::string("Item") : cap_first(slot) + " item"},
                         {"description", "An item dropped by " + creature_name},
                         {"item_type", "MISC"},
                         {"wear_location", slot.empty() ? std::string("NONE") : to_upper(slot)},
                         {"weight", 1.0},
                         {"cost", 5}};
        if (assets) assets->register_item(placeholder, false);
        return placeholder;
    };

    // Items are gathered as copies first, because the creature's own containers are emptied before
    // anything is placed.
    std::vector<Json> dropped;
    if (const Json* equipment = find_key(*mob, "equipment"); equipment && equipment->is_object()) {
        for (const auto& [slot, entry] : equipment->items()) {
            if (!is_truthy(entry)) continue;
            if (std::optional<Json> item = resolve(entry, slot)) dropped.push_back(std::move(*item));
        }
    }
    if (const Json* inventory = find_key(*mob, "inventory"); inventory && inventory->is_array()) {
        for (const Json& entry : *inventory)
            if (std::optional<Json> item = resolve(entry, "")) dropped.push_back(std::move(*item));
    }
    (*mob)["equipment"] = Json::object();
    (*mob)["inventory"] = Json::array();

    std::vector<std::string> names;
    for (Json& item : dropped) {
        // The item takes the tile the creature stood on, replacing any position from where it was
        // first authored.
        item["grid_x"] = get_int(*mob, "grid_x", 0);
        item["grid_y"] = get_int(*mob, "grid_y", 0);
        item["status"] = "dropped";
        item["status_time"] = services_.now_ms();
        item["dropped_by_mob"] = get_str(*mob, "id");
        std::string id = get_str(item, "id");
        names.push_back(item_with_article(item, get_str(item, "name", "item")));
        if (!area) continue;
        // The carried item's own entry (authored gear is listed, unplaced, in the creature's home area,
        // which is not where it dies once it has crossed an edge) leaves every list it is in: it now lies
        // here and nowhere else.
        if (!id.empty() && world)
            for (const auto& [area_id, live] : world->areas()) {
                if (!live) continue;
                // This removal has to precede the push below, which adds an entry with the same id
                // that would otherwise be erased too.
                auto& list = live->items;
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [&](const RecordPtr& it) { return it && get_str(*it, "id") == id; }),
                           list.end());
            }
        area->items.push_back(std::make_shared<Json>(item));
        if (!id.empty()) services_.track_item(id, item);
    }
    if (names.empty()) say(ref(m) + " didn't drop anything.");
    else say(ref(m) + " dropped " + join_with_and(names) + "!");
}

// ---- The player's defeat ----

CombatManager::DeathCost CombatManager::death_cost(int64_t experience, int64_t floor_xp, int64_t next_xp, double penalty,
                                                   double recovery) {
    // The penalty is a share of the current level's span, not of total experience, and cannot take
    // the player below the level's floor. With a floor of 1000, the next level at 2000 and a
    // penalty of 0.1, the amount is 100: a player at 1300 loses 100, one at 1040 loses 40. A
    // recovery of 0.5 then puts 50 or 20 in the grave.
    DeathCost cost;
    if (penalty == 0.0 || !std::isfinite(penalty) || experience <= floor_xp) return cost;
    // If the next level needs no more than this one, the span is 0 and the death costs nothing.
    int64_t span = std::max<int64_t>(0, next_xp - floor_xp);
    int64_t amount = truncate_exact(static_cast<double>(span) * penalty);
    if (amount <= 0) return cost;
    cost.lost = experience - std::max(floor_xp, experience - amount);
    if (std::isfinite(recovery)) cost.grave_xp = std::max<int64_t>(0, truncate_exact(static_cast<double>(cost.lost) * recovery));
    return cost;
}

// Runs the whole defeat in a fixed order: the place of death is noted, foes stand down, experience
// is charged, the player wakes elsewhere, and the report is written. The fight is closed last
// because the report may still need `target`.
void CombatManager::handle_player_defeat() {
    Player* p = attacker ? attacker : services_.player();
    if (!p) return;
    say("You have been defeated!");
    World* world = services_.world();
    // Area and position are taken now, since waking at the shrine moves the player and the grave
    // belongs where the death happened.
    std::string death_area = world && world->current_area() ? world->current_area()->id : p->area_id;
    int64_t death_x = p->x, death_y = p->y;

    if (Journal* journal = services_.journal()) journal->record_death();
    // The save coordinator hears of the death here once saving exists (the hardcore choice).

    // Every foe of the fight, and every creature of the death area still after the player, stands down.
    std::vector<RecordPtr> standing = combatants;
    // Adds creatures that were chasing or marked as fighting without being in `combatants`. The
    // search keeps a creature from being listed twice and sent through the return rule twice.
    if (Area* area = world ? world->get_live_area(death_area) : nullptr)
        for (const RecordPtr& mob : area->mobs)
            if (mob && mob->is_object() && (is_truthy(*mob, "in_combat") || is_truthy(*mob, "chase_target")) &&
                std::find(standing.begin(), standing.end(), mob) == standing.end())
                standing.push_back(mob);
    for (const RecordPtr& mob : standing) {
        if (!mob || !mob->is_object()) continue;
        (*mob)["in_combat"] = false;
        // Both marks are cleared before the return rule runs, so it sees a creature that is no
        // longer fighting or chasing.
        mob->erase("chase_target");
        apply_return_rule(mob);
    }

    // Effects are wiped before waking, so a lingering wound from this fight does not follow the
    // player to the shrine.
    p->active_effects = Json::array();
    p->debuffs = Json::array();
    p->buffs = Json::array();

    int64_t lost = 0;
    int64_t reclaimable = 0;
    // An exception in here is reported and the defeat carries on, so the player still wakes and
    // the fight still closes.
    try {
        const GameConfig& config = services_.config();
        if (AssetManager* assets = services_.assets()) {
            DeathCost cost = death_cost(p->experience, assets->xp_for_level(p->level), assets->xp_for_level(p->level + 1),
                                        config.death_xp_penalty_pct(), config.grave_xp_recovery_pct());
            lost = cost.lost;
            reclaimable = cost.grave_xp;
            p->experience -= lost;
            if (lost > 0) say("You lost " + std::to_string(lost) + " experience.");
        }
    } catch (const std::exception& ex) {
        std::cerr << "Error: the experience penalty failed: " << ex.what() << std::endl;
    }

    // Half of the maximum, rounded down: 45 gives 22. The floor of 1 matters for a maximum of 1,
    // since 0 health would count as a defeat again at the next end-of-action check.
    p->current_hp = std::max<int64_t>(1, p->max_hp / 2);

    // Wake at the bound shrine; a shrine whose area cannot load or has no footing falls back to the hub.
    auto wake_at = [&](const std::string& area_id, int64_t x, int64_t y) {
        // The area has to be loaded before its tiles can be searched. A character with no bound
        // shrine has an empty area id, fails here and goes on to the hub.
        if (!world || area_id.empty() || !world->preload_area(area_id)) return false;
        // The player's traits are part of the search because what counts as footing can depend on
        // them.
        std::optional<std::pair<int, int>> spot =
            world->find_open_tile_near(area_id, static_cast<int>(x), static_cast<int>(y), p->get_all_traits());
        if (!spot) return false;
        if (MovementManager* movement = services_.movement_manager())
            return movement->place_player(area_id, spot->first, spot->second);
        world->load_area(area_id);
        p->teleport(area_id, spot->first, spot->second);
        return true;
    };
    if (!wake_at(p->bound_shrine.area, p->bound_shrine.x, p->bound_shrine.y))
        wake_at(HUB_AREA, HUB_SHRINE_X, HUB_SHRINE_Y);
    say("You wake at the Shrine of Orveth, feeling weakened...");

    // Killer and cause, from the last blow (then forgotten, so a later death cannot inherit it).
    Json hit = p->_last_hit;
    p->_last_hit = nullptr;
    std::string kind = hit.is_object() ? get_str(hit, "kind") : "";
    std::string type = hit.is_object() ? get_str(hit, "type") : "";
    std::string label = hit.is_object() ? get_str(hit, "label") : "";
    Json killer = hit.is_object() && hit.contains("by") ? hit["by"] : Json(nullptr);
    std::string cause;
    // Each kind builds its phrase from what the blow recorded, with a generic wording as the last
    // resort. A melee hit of type "slash" reads "a slash blow", and a spell prefers its label,
    // then its type, then "a spell".
    if (kind == "melee" || kind == "opportunity") cause = type.empty() ? "a crushing blow" : "a " + type + " blow";
    else if (kind == "overpower") cause = type.empty() ? "an overpowering blow" : "an overpowering " + type + " blow";
    else if (kind == "spell") cause = !label.empty() ? label : !type.empty() ? "a " + type + " spell" : "a spell";
    else if (kind == "dot") cause = !label.empty() ? label : !type.empty() ? type : "a lingering wound";
    else if (kind == "terrain") cause = !label.empty() ? "the " + label : "the hazard";
    else {
        // No usable record of the blow remains, so the current target is named as killer if the
        // blow named none.
        cause = "a fatal blow";
        if (killer.is_null() && target) killer = the_mob(Entity(target));
    }

    // There is one grave at a time: an older one is discarded here, even when this death leaves no
    // experience to reclaim.
    p->grave = nullptr;
    if (reclaimable > 0 && !death_area.empty())
        p->grave = Json{{"area", death_area}, {"x", death_x}, {"y", death_y}, {"xp", reclaimable}, {"killer", killer}};

    Json grave_area = nullptr;
    // An area without a name is reported by its id, and one that is no longer live leaves the
    // field null.
    if (Area* area = world ? world->get_live_area(death_area) : nullptr) grave_area = area->name.empty() ? area->id : area->name;
    // A snapshot by value, so later changes to the player or the end of the fight do not alter it.
    // It is filled before `after_player_death` runs.
    last_death = Json{{"name", p->name.empty() ? std::string("Your hero") : p->name},
                      {"level", p->level},
                      {"xp_lost", lost},
                      {"killer", killer},
                      {"cause", cause},
                      {"grave_area", p->grave.is_object() ? grave_area : Json(nullptr)},
                      {"grave_xp", reclaimable}};
    end_combat();
    // The save policy takes over: a hardcore death's prompt, or a normal character's death screen.
    services_.after_player_death();
}

}  // namespace tw
