/*
 * Picks a fixed set of quest rewards from randomly generated gear and writes them into a trader's
 * stock. add_quest_gear_wares finds the marked creatures and calls build_quest_gear_stock, which
 * draws a pool of pieces, lets choose take the best one for each slot and line, and has make_ware
 * turn it into a ware. Pairs that find nothing go round again on a fresh pool from the same random
 * source, and those still empty at the end become error texts. The result hangs on the seed, the
 * generator and the order of the draws, so changing any of them can change the wares.
 */
#include "quests/quest_gear_stock.hpp"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"

namespace tw {

namespace {

// The share of the cost-sorted pool each cut keeps from, tried in turn.
constexpr double CUTS[] = {0.75, 0.5, 0.0};
constexpr const char* CATEGORIES[] = {"weapon", "armor", "jewelry"};
// Shapes are looked for anywhere inside a lower-cased base name, so "quarterstaff" counts as a
// staff. Entries here must be lower case to match at all.
constexpr std::string_view ORACLE_SHAPES[] = {"staff", "rod", "scepter", "sceptre", "wand"};
constexpr std::string_view STALKER_SHAPES[] = {"bow",  "crossbow", "arbalest", "sling", "dagger", "dirk", "knife",
                                               "stiletto", "rapier", "epee", "baselard", "dart", "chakram"};

bool contains_any(std::string_view text, const auto& words) {
    return std::any_of(std::begin(words), std::end(words), [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

int64_t cost_of(const Json& item) { return get_int(item, "cost", 0); }

// The sum of a piece's positive bonuses in the line's two stats.
int64_t line_score(const Json& item, const QuestGearLine& line) {
    const Json* bonus = find_key(item, "bonus");
    if (!bonus || !bonus->is_object()) return 0;
    int64_t score = 0;
    for (auto it = bonus->begin(); it != bonus->end(); ++it) {
        // Bonus keys are lower-cased before the comparison, so the stats of a line must be written
        // in lower case. A negative bonus adds nothing: brawn 3 and fitness -2 score 3 for the
        // Warden.
        std::string key = to_lower(it.key());
        if ((key == line.stats[0] || key == line.stats[1]) && it.value().is_number()) score += std::max<int64_t>(0, as_int(it.value()));
    }
    return score;
}

using Pool = std::map<std::string, std::vector<Json>>;  // wear location -> pieces, as drawn

// The category order and the count per category fix how the random source is consumed, so changing
// either shifts later draws. One pool is at most 3 x 400 = 1200 pieces.
Pool draw_pool(const ItemGenerator& generator, RandomSource& rng) {
    Pool pool;
    for (const char* category : CATEGORIES)
        for (int i = 0; i < QUEST_GEAR_POOL_PER_CATEGORY; ++i) {
            Json item = generator.generate_item(QUEST_GEAR_LEVEL, rng, category);
            // A result that is not an object is dropped without a replacement draw, so a pool may
            // hold fewer pieces than were asked for.
            if (item.is_object()) pool[get_str(item, "wear_location")].push_back(std::move(item));
        }
    return pool;
}

// The best piece for a slot and line in one pool, or null.
const Json* choose(const Pool& pool, const QuestGearSlot& slot, const QuestGearLine& line) {
    auto found = pool.find(slot.location);
    if (found == pool.end()) return nullptr;
    // These pointers lead into the pool, and so does the one returned: it must be used before the
    // pool is replaced.
    std::vector<const Json*> candidates;
    for (const Json& item : found->second) {
        if (is_cursed_piece(item)) continue;
        if (slot.location == "weapon" && !weapon_suits_line(get_str(item, "base_name"), line.name)) continue;
        candidates.push_back(&item);
    }
    if (candidates.empty()) return nullptr;
    // A stable sort keeps pieces of equal cost in the order they were drawn, which makes the
    // tie-breaks below repeatable.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Json* a, const Json* b) { return cost_of(*a) < cost_of(*b); });
    for (double cut : CUTS) {
        // With 10 candidates the cuts start at index 7, then 5, then 0. The index only supplies a
        // floor price, so cheaper-sorted neighbours with exactly that cost still take part.
        size_t at = std::min(candidates.size() - 1, static_cast<size_t>(cut * static_cast<double>(candidates.size())));
        int64_t floor_cost = cost_of(*candidates[at]);
        const Json* best = nullptr;
        int64_t best_score = 0;
        for (const Json* item : candidates) {
            if (cost_of(*item) < floor_cost) continue;
            int64_t score = line_score(*item, line);
            // A piece with nothing in the line's two stats is never chosen, so even the last cut,
            // which admits every candidate, can end with no choice.
            if (score <= 0) continue;
            // Higher score wins, then higher cost; on a full tie the piece met first stays.
            if (!best || score > best_score || (score == best_score && cost_of(*item) > cost_of(*best))) {
                best = item;
                best_score = score;
            }
        }
        // A wider cut is tried only when the dearer share had no scoring piece, so a cheap piece
        // with a better score does not beat a dear one that scores.
        if (best) return best;
    }
    return nullptr;
}

// Copies the piece, then overwrites what makes it a quest ware, so later assignments win over
// generated fields. The generated id is skipped to keep the new one, for example
// "quest-gear-warden-torso".
Json make_ware(const Json& piece, const QuestGearSlot& slot, const QuestGearLine& line, const std::string& id_prefix) {
    Json ware = Json::object();
    ware["id"] = id_prefix + "-" + to_lower(line.name) + "-" + slot.name;
    for (auto it = piece.begin(); it != piece.end(); ++it)
        if (it.key() != "id") ware[it.key()] = it.value();
    std::string base = get_str(piece, "base_name", get_str(piece, "name"));
    std::replace(base.begin(), base.end(), '_', ' ');  // table keys such as "tower_shield"
    std::string name = line.prefix + " " + base;
    ware["name"] = name;
    ware["identified_name"] = name;
    std::string description = get_str(piece, "description");
    ware["description"] = (description.empty() ? std::string() : description + " ") + "Earned, not bought -- the mark of " +
                          indefinite_article(line.name) + " " + line.name + ".";
    ware["quest_cost"] = slot.cost;
    ware["quest_line"] = line.name;
    ware["random"] = false;
    return ware;
}

}  // namespace

const std::vector<QuestGearLine>& quest_gear_lines() {
    // weapon_suits_line compares these names literally, and a name it does not know falls under
    // the Warden's rule. Renaming a line means changing both places, and it changes the ware ids
    // too.
    static const std::vector<QuestGearLine> lines{{"Warden", "Warden's", {"brawn", "fitness"}},
                                                  {"Stalker", "Stalker's", {"agility", "fortune"}},
                                                  {"Oracle", "Oracle's", {"smarts", "sense"}}};
    return lines;
}

const std::vector<QuestGearSlot>& quest_gear_slots() {
    // The second value must equal the generator's wear_location exactly, since it is the key into
    // the pool; "weapon" also switches on the shape test in choose. One full line costs 1150 Quest
    // Points.
    static const std::vector<QuestGearSlot> slots{{"weapon", "weapon", 200}, {"torso", "torso", 200},  {"offhand", "offhand", 150},
                                                  {"head", "head", 120},     {"legs", "legs", 120},    {"hands", "hands", 90},
                                                  {"feet", "feet", 90},      {"neck", "neck", 80},     {"waist", "charm", 50},
                                                  {"ring", "finger", 50}};
    return slots;
}

bool weapon_suits_line(std::string_view base_name, std::string_view line) {
    std::string name = to_lower(base_name);
    bool oracle = contains_any(name, ORACLE_SHAPES);
    bool stalker = contains_any(name, STALKER_SHAPES);
    if (line == "Oracle") return oracle;
    if (line == "Stalker") return stalker;
    // The Warden takes what neither list claims. A name holding a shape from both lists suits the
    // Oracle and the Stalker, but not the Warden.
    return !oracle && !stalker;
}

bool is_cursed_piece(const Json& item) {
    if (const Json* traits = find_key(item, "traits"); traits && traits->is_array())
        for (const Json& t : *traits)
            if (t.is_string() && to_lower(t.get<std::string>()) == "cursed") return true;
    // One negative bonus in any stat is enough, including stats the line does not care about and
    // however good the rest is.
    if (const Json* bonus = find_key(item, "bonus"); bonus && bonus->is_object())
        for (const Json& v : *bonus)
            if (v.is_number() && as_double(v) < 0) return true;
    return false;
}

QuestGearStock build_quest_gear_stock(const ItemGenerator& generator, const std::string& id_prefix) {
    QuestGearStock stock;
    // One source serves the first pool and the redraws, so each redraw continues the sequence
    // instead of repeating the same pieces.
    RandomSource rng(QUEST_GEAR_SEED);
    struct Want {
        const QuestGearSlot* slot;
        const QuestGearLine* line;
    };
    std::vector<Want> missing;
    std::map<std::string, Json> chosen;  // "{line}-{slot}" -> ware
    Pool pool = draw_pool(generator, rng);
    for (const QuestGearLine& line : quest_gear_lines())
        for (const QuestGearSlot& slot : quest_gear_slots()) {
            if (const Json* piece = choose(pool, slot, line)) chosen[line.name + "-" + slot.name] = make_ware(*piece, slot, line, id_prefix);
            else missing.push_back({&slot, &line});
        }
    for (int draw = 0; draw < QUEST_GEAR_REDRAWS && !missing.empty(); ++draw) {
        // Replacing the pool ends the life of the earlier pieces. That is harmless because chosen
        // holds finished wares, not pointers into the pool.
        pool = draw_pool(generator, rng);
        std::vector<Want> still;
        // Only pairs still missing are tried, so a ware found earlier is kept even if this pool
        // holds a better one.
        for (const Want& want : missing) {
            if (const Json* piece = choose(pool, *want.slot, *want.line))
                chosen[want.line->name + "-" + want.slot->name] = make_ware(*piece, *want.slot, *want.line, id_prefix);
            else still.push_back(want);
        }
        missing = std::move(still);
    }
    for (const Want& want : missing)
        stock.errors.push_back("no " + want.line->name + " piece for the " + want.slot->name + " slot in " +
                               std::to_string(QUEST_GEAR_REDRAWS + 1) + " draws");
    // In line order, slot by slot, as the trader shows them.
    for (const QuestGearLine& line : quest_gear_lines())
        for (const QuestGearSlot& slot : quest_gear_slots())
            if (auto it = chosen.find(line.name + "-" + slot.name); it != chosen.end()) stock.items.push_back(it->second);
    return stock;
}

void add_quest_gear_wares(Json& area, const ItemGenerator& generator, std::vector<std::string>& errors) {
    // The key is tested first because indexing a missing one would add a null "mobs" to the area.
    Json* mobs = area.contains("mobs") ? &area["mobs"] : nullptr;
    if (!mobs || !mobs->is_array()) return;
    for (Json& mob : *mobs) {
        if (!get_bool(mob, "quest_gear")) continue;
        // Erasing the mark keeps it out of the written area and stops a second pass from stocking
        // the same creature again.
        mob.erase("quest_gear");
        QuestGearStock stock = build_quest_gear_stock(generator, "quest-gear");
        for (const std::string& e : stock.errors) errors.push_back("quest gear: " + e);
        Json& wares = mob["shopkeeper_inventory"];
        if (!wares.is_array()) wares = Json::array();
        if (!area["items"].is_array()) area["items"] = Json::array();
        for (const Json& ware : stock.items) {
            wares.push_back(ware["id"]);
            area["items"].push_back(ware);
        }
    }
}

}  // namespace tw
