// Driver commands for random items and creature loot: one generated record for a level and a seed, and
// what a creature on a tile carries (its rolled gear, its pack and its money) with its baked power.
#include "driver.hpp"

#include <algorithm>
#include <limits>

#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

Answer gen_item_answer(Driver& d, const Args& args) {
    int64_t level = int_arg(args, 0, "level");
    int64_t seed = int_arg(args, 1, "seed");
    if (level < 1 || level > tw::MAX_ITEM_LEVEL) return error("<level> must be 1.." + std::to_string(tw::MAX_ITEM_LEVEL));
    // The upper bound keeps the later cast to 32 bits exact; without it, 4294967296 would wrap to
    // 0 and give the same item as seed 0.
    if (seed < 0 || seed > std::numeric_limits<uint32_t>::max()) return error("<seed> must be 0..4294967295");
    // Lowercasing lets "Weapon" match. A missing kind becomes the empty string, which is listed in
    // KINDS so that it passes the check.
    std::string kind = args.size() > 2 ? tw::to_lower(args[2]) : std::string();
    static const char* const KINDS[] = {"", "weapon", "armor", "jewelry", "consumable", "treasure"};
    if (std::find(std::begin(KINDS), std::end(KINDS), kind) == std::end(KINDS))
        return error("[kind] must be weapon, armor, jewelry, consumable or treasure");
    tw::ItemGenerator* generator = d.game().item_generator();
    if (!generator) return error("this game has no item generator");
    // A new source is seeded for each call, so repeating a level, seed and kind starts from the
    // same random state whatever commands ran before.
    tw::RandomSource rng(static_cast<uint32_t>(seed));
    tw::Json item = generator->generate_item(level, rng, kind);
    if (item.is_null()) return error("the random item tables cannot make that kind of item");
    Answer a;
    a["ok"] = true;
    a["item"] = item;
    a["is_metal"] = generator->is_metal(item);
    return a;
}

Answer loot_answer(Driver& d, const Args& args) {
    int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
    tw::World& world = d.game().world();
    // The resolved tile can belong to another area than the current one, so the search below uses
    // the tile's own area and coordinates, not the typed x and y.
    auto tile = world.resolve_local_tile(world.current_area(), x, y);
    if (!tile) return error("no area holds that tile");
    tw::RecordPtr mob;
    // The loop runs to the end without a break, so the last creature in the list wins if two share
    // the tile.
    for (const tw::RecordPtr& m : tile->area->mobs)
        if (m && tw::get_int(*m, "grid_x", -1) == tile->x && tw::get_int(*m, "grid_y", -1) == tile->y) mob = m;
    if (!mob) return error("no creature stands on that tile");
    const tw::Json& m = *mob;
    Answer a;
    a["ok"] = true;
    a["area"] = tile->area->id;
    a["id"] = tw::get_str(m, "id");
    a["name"] = tw::get_str(m, "name");
    a["level"] = tw::get_int(m, "level", 1);
    a["elite"] = tw::get_bool(m, "elite", false);
    a["hand_tuned"] = tw::get_bool(m, "hand_tuned", false);
    a["random_rolled"] = tw::get_bool(m, "random_rolled", false);
    a["money"] = tw::get_int(m, "money", 0);
    const tw::Json* eq = tw::find_key(m, "equipment");
    // Anything but an object here is answered as an empty one, and the inventory below gets the
    // same treatment as an array, so scripts can rely on the type.
    a["equipment"] = eq && eq->is_object() ? *eq : tw::Json::object();
    const tw::Json* inv = tw::find_key(m, "inventory");
    a["inventory"] = inv && inv->is_array() ? *inv : tw::Json::array();
    Answer power;
    // Keys the creature lacks are left out instead of being filled with zeros: one with only hp
    // and max_hp gives a power of those two entries. With none of them, power stays null.
    for (const char* key : {"stats", "armor", "hit_bonus", "damage_bonus", "hp", "max_hp"})
        if (const tw::Json* v = tw::find_key(m, key)) power[key] = *v;
    a["power"] = power;
    return a;
}

}  // namespace

void add_loot_commands(Driver& driver) {
    driver.add("gen_item", "gen_item <level> <seed> [weapon|armor|jewelry|consumable|treasure]", gen_item_answer);
    driver.add("loot", "loot <x> <y>", loot_answer);
}

}  // namespace twdrive
