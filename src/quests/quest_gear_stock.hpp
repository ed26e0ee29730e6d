#pragma once
// The Quest Gear trader's wares: the best level-65 pieces a fixed draw of the random item generator
// offers for each of ten body slots, in three lines that favour two stats each (the Warden brawn and
// fitness, the Stalker agility and fortune, the Oracle smarts and sense), priced in Quest Points by slot.
// Built once, when the world's area files are generated (the area builder writes them into the trader's
// stock, beside the one-dose supplies authored with its area); at run time they are ordinary shop wares
// priced by `quest_cost`.
// Pure: it draws only from its own seeded source, so the same tables always give the same wares.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class ItemGenerator;

inline constexpr uint32_t QUEST_GEAR_SEED = 20260812;
inline constexpr int64_t QUEST_GEAR_LEVEL = 65;
inline constexpr int QUEST_GEAR_POOL_PER_CATEGORY = 400;
// A slot and line that found nothing are tried again on a fresh draw, this many times at most.
inline constexpr int QUEST_GEAR_REDRAWS = 6;

// A line of gear: its name, its name prefix and the two stats it favours.
struct QuestGearLine {
    std::string name;
    std::string prefix;
    std::string stats[2];
};
const std::vector<QuestGearLine>& quest_gear_lines();

// A body slot of the stock: its name, the wear location that fills it, and its price in Quest Points.
// The bodies of this world have no waist slot; their charm slot stands in for it at the same price.
struct QuestGearSlot {
    std::string name;
    std::string location;
    int64_t cost;
};
const std::vector<QuestGearSlot>& quest_gear_slots();

// Whether a weapon's base name suits a line (a staff or wand for the Oracle, a bow or a small blade for
// the Stalker, anything else for the Warden).
bool weapon_suits_line(std::string_view base_name, std::string_view line);
// Whether a generated piece carries a curse (the trait, or any negative bonus).
bool is_cursed_piece(const Json& item);

struct QuestGearStock {
    std::vector<Json> items;          // the wares, with ids "{id_prefix}-{line}-{slot}"
    std::vector<std::string> errors;  // slots and lines no draw could fill
};
// The pieces chosen from the generator's draws, line by line and slot by slot.
QuestGearStock build_quest_gear_stock(const ItemGenerator& generator, const std::string& id_prefix);

// The step of the world build that stocks a trader: every creature of an area record marked
// `quest_gear` gets the wares after what its stock already names, the pieces join the area's items
// (ids "quest-gear-{line}-{slot}"), and the mark goes. Slots no draw could fill are added to `errors`.
void add_quest_gear_wares(Json& area, const ItemGenerator& generator, std::vector<std::string>& errors);

}  // namespace tw
