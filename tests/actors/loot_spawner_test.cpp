/*
 * Checks how creatures and chests receive random loot, how generated items enter and leave the
 * asset cache, and how both fit into spawning. The first part calls the loot functions directly
 * with a stub generator, so the items are known and the tests can look at where they end up. The
 * last part starts a headless game with small tables of its own and checks the whole chain of
 * stamping, rolling and folding in gear. A mark stored in the creature's or chest's own record,
 * random_rolled, ties the parts together: it keeps loot from being rolled twice, even after a save
 * and load.
 */
#include "actors/loot_spawner.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "fixture_assets.hpp"
#include "items/item_generator.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"
#include "test_support.hpp"
#include "world/world.hpp"
#include "world_fixture.hpp"

namespace tw {
namespace {

// A generator that hands out prepared items and remembers what it was asked for.
class StubGenerator : public ItemGenerator {
public:
    // The base class needs a directory, but the fixture passes a path it does not create, since
    // what these tests use comes from the overrides.
    explicit StubGenerator(const std::filesystem::path& empty_dir) : ItemGenerator(empty_dir) {}

    // Returned as a copy at each roll and not used up, so a second roll on the same stub would
    // hand out the same items again. Tests replace the list when they need another drop.
    std::vector<Json> drop;
    // The overrides are const, so the record of calls has to be mutable.
    mutable int drops_rolled = 0;
    mutable int64_t last_level = 0;
    // Starts at -1 so that a request for 0 bonus items can be told from no request at all.
    mutable int64_t last_bonus = -1;
    // Ignores the random source, so the drop does not depend on the seed.
    std::vector<Json> roll_drop(int64_t level, RandomSource&, int64_t bonus_items) const override {
        ++drops_rolled;
        last_level = level;
        last_bonus = bonus_items;
        return drop;
    }

    // Candidates for chests, in order; the category asked for is written into each.
    mutable std::deque<Json> candidates;
    // One entry for each candidate requested, with its level and category, in the order of the
    // calls. Chest tests count these to see how many candidates stood behind each item kept.
    mutable std::vector<std::pair<int64_t, std::string>> asked;
    // Takes the next prepared candidate, or a filler of cost 1 once the queue is empty. The filler
    // lets a test that cares about counts and levels leave the queue unset.
    Json generate_item(int64_t level, RandomSource&, std::string_view category, std::string_view) const override {
        asked.emplace_back(level, std::string(category));
        Json item = candidates.empty() ? Json::parse(R"({"name": "filler", "item_type": "MISC", "cost": 1})") : candidates.front();
        if (!candidates.empty()) candidates.pop_front();
        item["category"] = std::string(category);
        return item;
    }

    // Looks at the material field and not at the name, so an "iron cap" made without a material
    // does not count as metal.
    bool is_metal(const Json& item) const override {
        std::string m = get_str(item, "material");
        return m == "iron" || m == "gold";
    }
};

// Builds a finished item without an id, as the id is assigned when the loot is rolled. An empty
// material is left out of the record. A two-handed piece carries both the flag and the trait.
Json piece(const std::string& name, const std::string& type, const std::string& wear, const std::string& material = "",
           bool two_handed = false) {
    Json item = {{"name", name}, {"item_type", type}, {"wear_location", wear}, {"cost", 10}, {"bonus", {{"brawn", 1}}}};
    if (!material.empty()) item["material"] = material;
    if (two_handed) {
        item["two_handed"] = true;
        item["traits"] = Json::array({"two_handed"});
    }
    return item;
}

class LootSpawner : public ::testing::Test {
protected:
    // The race and class files must be changed before load_assets reads them. Each addition
    // isolates one rule: the Hound refuses gear by race, the Hermit by class, and the Grovekeeper
    // refuses metal.
    void SetUp() override {
        // The fixture's races and classes, plus a gearless beast with a collar slot and a no-metal class.
        std::filesystem::path data = test::copy_basic_fixture(dir_);
        Json races = read(data / "races.json");
        races.push_back(Json::parse(R"({"id": "102", "name": "Hound", "uses_gear": false,
                                        "equipment_layout": [{"slot_id": "collar", "accepts": ["neck"]}]})"));
        write(data / "races.json", races);
        Json classes = read(data / "classes.json");
        classes.push_back(Json::parse(R"({"id": "004", "name": "Grovekeeper", "traits": ["no_metal"]})"));
        classes.push_back(Json::parse(R"({"id": "005", "name": "Hermit", "uses_gear": false})"));
        write(data / "classes.json", classes);
        assets_ = test::load_assets(data);
        gen_ = std::make_unique<StubGenerator>(dir_.path() / "nothing");
    }
    static Json read(const std::filesystem::path& p) { return Json::parse(std::ifstream(p)); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it back.
    static void write(const std::filesystem::path& p, const Json& j) { std::ofstream(p) << j.dump(); }

    // Has no money, equipment or inventory, so a test can see whether the roll creates those keys.
    // Level 7 is the value expected to reach the generator.
    Json human(const std::string& cls = "000") {
        return Json{{"id", "m1"}, {"name", "bandit"}, {"race", "000"}, {"class_type", cls}, {"level", 7}};
    }
    void roll(Json& mob) { roll_mob_loot(mob, *gen_, *assets_, rng_); }

    // Declared first and so destroyed last: the directory outlives the assets and the generator
    // that were built from paths inside it.
    test::TempDir dir_;
    std::unique_ptr<AssetManager> assets_;
    std::unique_ptr<StubGenerator> gen_;
    RandomSource rng_{1};
};

// The coins are added to what the creature already has, 5 + 37 = 42. Since nothing else dropped,
// the inventory and equipment keys must not appear even as empty containers.
TEST_F(LootSpawner, CoinsBecomeMoneyAndNeverItems) {
    gen_->drop = {Json::parse(R"({"name": "37 coins", "item_type": "COINS", "cost": 37})")};
    Json mob = human();
    mob["money"] = 5;
    roll(mob);
    EXPECT_EQ(mob["money"], 42);
    EXPECT_FALSE(mob.contains("inventory"));
    EXPECT_FALSE(mob.contains("equipment"));
    EXPECT_EQ(gen_->last_level, 7);
    EXPECT_TRUE(mob["random_rolled"].get<bool>());
}

// Follows five items in order. The cap finds the authored hood and is carried, the first blade
// goes to the free hand, the second finds both hands full, the ring is worn and the potion has no
// place to be worn. What is left over keeps the order of the drop.
TEST_F(LootSpawner, GearIsWornWhereFreeAndAuthoredGearIsNeverDisplaced) {
    gen_->drop = {piece("iron cap", "ARMOR", "head"), piece("iron blade", "WEAPON", "weapon"),
                  piece("iron blade", "WEAPON", "weapon"), piece("gold ring", "JEWELRY", "finger"),
                  Json::parse(R"({"name": "azure potion", "item_type": "POTION", "wear_location": "none"})")};
    Json mob = human();
    mob["equipment"] = Json::parse(R"({"mainhand": "authored-sword", "head": "authored-hood"})");
    roll(mob);
    const Json& eq = mob["equipment"];
    EXPECT_EQ(eq["mainhand"], "authored-sword");
    EXPECT_EQ(eq["head"], "authored-hood");
    // The first blade takes the free off hand; the ring the first free finger.
    EXPECT_EQ(eq["offhand"]["name"], "iron blade");
    EXPECT_EQ(eq["ring_left"]["name"], "gold ring");
    std::vector<std::string> carried;
    for (const Json& item : mob["inventory"]) carried.push_back(item["name"]);
    EXPECT_EQ(carried, (std::vector<std::string>{"iron cap", "iron blade", "azure potion"}));
}

// The Hound has a collar slot that accepts neck items, yet the amulet is carried: uses_gear set to
// false outweighs a fitting slot. Its class 000 does wear gear, so the race alone decides here,
// and the Hermit shows the reverse.
TEST_F(LootSpawner, AGearlessBeastCarriesItsGear) {
    gen_->drop = {piece("bone amulet", "JEWELRY", "neck"), piece("iron blade", "WEAPON", "weapon")};
    Json wolf = {{"id", "w"}, {"race", "102"}, {"class_type", "000"}, {"level", 3}};
    roll(wolf);
    EXPECT_FALSE(wolf.contains("equipment"));
    ASSERT_EQ(wolf["inventory"].size(), 2u);
    EXPECT_EQ(wolf["inventory"][0]["name"], "bone amulet");
    // A class that wears no gear counts the same.
    gen_->drop = {piece("iron cap", "ARMOR", "head")};
    Json hermit = human("005");
    roll(hermit);
    EXPECT_EQ(hermit["inventory"].size(), 1u);
}

// The metal rule applies to armour alone. The iron blade and the gold ring are metal to the stub
// as well, but a weapon and a piece of jewellery are still put on.
TEST_F(LootSpawner, ANoMetalCreatureCarriesMetalArmourButWieldsAndWearsTheRest) {
    gen_->drop = {piece("iron hauberk", "ARMOR", "torso", "iron"), piece("leather cap", "ARMOR", "head", "leather"),
                  piece("iron blade", "WEAPON", "weapon", "iron"), piece("gold ring", "JEWELRY", "finger", "gold")};
    Json druid = human("004");
    roll(druid);
    const Json& eq = druid["equipment"];
    EXPECT_FALSE(eq.contains("torso"));
    EXPECT_EQ(eq["head"]["name"], "leather cap");
    EXPECT_EQ(eq["mainhand"]["name"], "iron blade");
    EXPECT_EQ(eq["ring_left"]["name"], "gold ring");
    ASSERT_EQ(druid["inventory"].size(), 1u);
    EXPECT_EQ(druid["inventory"][0]["name"], "iron hauberk");
}

// The order of the drop matters: the axe is wielded first, and the shield is then refused although
// the offhand key is absent. A creature has no lock record in that slot, unlike a player with a
// two-handed weapon. In the second half an authored shield blocks the axe.
TEST_F(LootSpawner, TwoHandedWeaponsNeedBothHands) {
    gen_->drop = {piece("greataxe", "WEAPON", "weapon", "", true), piece("shield", "ARMOR", "offhand")};
    Json mob = human();
    roll(mob);
    EXPECT_EQ(mob["equipment"]["mainhand"]["name"], "greataxe");
    EXPECT_FALSE(mob["equipment"].contains("offhand"));  // the axe's second hand stays free
    EXPECT_EQ(mob["inventory"][0]["name"], "shield");

    gen_->drop = {piece("greataxe", "WEAPON", "weapon", "", true)};
    Json armed = human();
    armed["equipment"] = Json::parse(R"({"offhand": "authored-shield"})");
    roll(armed);
    // Comparing the whole object shows that the axe was not put in the main hand either.
    EXPECT_EQ(armed["equipment"], Json::parse(R"({"offhand": "authored-shield"})"));
    EXPECT_EQ(armed["inventory"][0]["name"], "greataxe");
}

// The two caps are identical before the roll, one ends up worn and one carried, and they must
// still get different ids. Sharing an id would make them one cache entry.
TEST_F(LootSpawner, GeneratedItemsGetFreshIdsAndEnterTheCache) {
    gen_->drop = {piece("iron cap", "ARMOR", "head"), piece("iron cap", "ARMOR", "head")};
    Json mob = human();
    roll(mob);
    std::set<std::string> ids;
    const std::regex shape("rnd_[0-9a-f]{12}");
    // The braced list holds copies, so the comparison below is of content, not of the same object
    // in memory.
    for (const Json& item : {mob["equipment"]["head"], mob["inventory"][0]}) {
        std::string id = item["id"];
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        EXPECT_TRUE(item["random"].get<bool>());
        // Required first, because at() throws for an unknown id.
        ASSERT_TRUE(assets_->items.count(id));
        EXPECT_EQ(*assets_->items.at(id), item);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2u);
}

// The drop list is not used up, so a second roll would add another cap and raise the counter to 2.
// The mark is part of the JSON, which is why writing the creature out and parsing it back keeps
// it.
TEST_F(LootSpawner, LootIsRolledOncePerSpawnEvenAcrossAReload) {
    gen_->drop = {piece("iron cap", "ARMOR", "head")};
    Json mob = human();
    roll(mob);
    roll(mob);
    EXPECT_EQ(gen_->drops_rolled, 1);
    // A saved creature comes back with its mark and its loot, and is never rolled again.
    Json restored = Json::parse(mob.dump());
    roll(restored);
    EXPECT_EQ(gen_->drops_rolled, 1);
    EXPECT_EQ(restored, mob);
    // Not a creature: nothing happens.
    Json chest = Json::parse(R"({"id": "c", "item_type": "CONTAINER"})");
    roll(chest);
    // A record with an item_type is not treated as a creature, and it must be left without the
    // mark, or a container could look as though it had already been filled.
    EXPECT_FALSE(chest.contains("random_rolled"));
    EXPECT_EQ(gen_->drops_rolled, 1);
}

// A fresh creature is needed for every step, since one that has been rolled is skipped and the
// stub would keep its old values. A missing level counts as 1.
TEST_F(LootSpawner, ElitesAskForBonusGear) {
    Json mob = human();
    mob.erase("level");
    roll(mob);
    EXPECT_EQ(gen_->last_bonus, 0);
    EXPECT_EQ(gen_->last_level, 1);
    Json elite = human();
    elite["elite"] = true;
    roll(elite);
    EXPECT_EQ(gen_->last_bonus, 1);
    // Changed after the assets were loaded, so the next roll passing 3 shows that the setting is
    // read at the time of rolling.
    assets_->combat_config["elite"]["bonus_random_items"] = 3;
    Json big = human();
    big["elite"] = true;
    roll(big);
    EXPECT_EQ(gen_->last_bonus, 3);
}

// Follows generated items through the cache: added by the roll, taken out on release and put back
// from the creature's own records.
TEST_F(LootSpawner, ReleasingAndRegisteringAgain) {
    gen_->drop = {piece("iron cap", "ARMOR", "head"), piece("iron blade", "WEAPON", "weapon")};
    Json mob = human();
    // Authored items may be listed by id as plain strings, while generated ones are whole records.
    // The release has to cope with both in one inventory.
    mob["inventory"] = Json::array({"authored-key"});
    roll(mob);
    std::string cap = mob["equipment"]["head"]["id"];
    std::string blade = mob["equipment"]["mainhand"]["id"];
    assets_->register_item(Json::parse(R"({"id": "authored-key", "name": "key"})"));

    // A creature's loot leaving play lets go of its cache entries; authored templates stay.
    EXPECT_EQ(release_mob_items(mob, *assets_), 2);
    EXPECT_FALSE(assets_->items.count(cap));
    EXPECT_FALSE(assets_->items.count(blade));
    EXPECT_TRUE(assets_->items.count("authored-key"));
    // False has two causes here: the key is a registered template that must stay, and the cap is
    // already gone.
    EXPECT_FALSE(assets_->release_item("authored-key"));
    EXPECT_FALSE(assets_->release_item(cap));

    // After a load the restored creature's random items return to the cache.
    reregister_mob_items(mob, *assets_);
    EXPECT_TRUE(assets_->items.count(cap));
    EXPECT_TRUE(assets_->items.count(blade));
}

// An unknown id is added from the player's record, but an id already in the cache keeps its cached
// record, even when the player's copy differs. Otherwise one character's worn jerkin would change
// the shared entry for kit_torso.
TEST_F(LootSpawner, PlayerItemsAreAddedWithoutReplacingKnownOnes) {
    Player player;
    assets_->register_item(Json::parse(R"({"id": "kit_torso", "name": "cached jerkin"})"));
    player.inventory.push_back(std::make_shared<Json>(Json::parse(R"({"id": "rnd_00000000abcd", "name": "strange ring"})")));
    player.equipment["torso"] = std::make_shared<Json>(Json::parse(R"({"id": "kit_torso", "name": "worn jerkin"})"));
    reregister_player_items(player, *assets_);
    ASSERT_TRUE(assets_->items.count("rnd_00000000abcd"));
    EXPECT_EQ((*assets_->items.at("rnd_00000000abcd"))["name"], "strange ring");
    EXPECT_EQ((*assets_->items.at("kit_torso"))["name"], "cached jerkin");
}

// A chest in an area with a level band.
struct ChestArea {
    Area area;
    // The same record as the one in the area's item list, shared through the pointer, so a mark
    // set through one is seen through the other.
    RecordPtr chest;
    explicit ChestArea(const std::string& chest_json) {
        area.id = "vault";
        area.level_range = Json::parse(R"({"min_level": 3, "max_level": 9})");
        chest = std::make_shared<Json>(Json::parse(chest_json));
        area.items.push_back(chest);
    }
    // Contents are not nested in the chest. They are items of the area whose container_id matches
    // the chest's id, and items without that field do not match.
    std::vector<RecordPtr> in_chest() const {
        std::vector<RecordPtr> out;
        for (const RecordPtr& item : area.items)
            if (get_str(*item, "container_id") == get_str(*chest, "id")) out.push_back(item);
        return out;
    }
};

// The names are numbered from the queue's length before each push, so the costs 5, 9, 9, 2, 1, 3
// belong to candidates 0 to 5. Candidates 1 and 2 tie at 9, and the earlier one is kept, so a
// later candidate has to be strictly dearer to replace it.
TEST_F(LootSpawner, AChestKeepsTheDearestOfSixCandidates) {
    ChestArea v(R"({"id": "chest", "item_type": "CONTAINER", "grid_x": 4, "grid_y": 5, "random_treasure": true})");
    for (int64_t cost : {5, 9, 9, 2, 1, 3})
        gen_->candidates.push_back({{"name", "candidate " + std::to_string(gen_->candidates.size())}, {"cost", cost}});
    std::vector<RecordPtr> added = roll_container_loot(*v.chest, v.area, *gen_, *assets_, rng_);
    ASSERT_EQ(added.size(), 1u);
    const Json& item = *added[0];
    EXPECT_EQ(item["name"], "candidate 1");  // the first of the two dearest
    EXPECT_EQ(item["container_id"], "chest");
    // The item takes the chest's own grid position besides its container_id.
    EXPECT_EQ(item["grid_x"], 4);
    EXPECT_EQ(item["grid_y"], 5);
    EXPECT_EQ(item["status"], "in_world");
    EXPECT_TRUE(item["random"].get<bool>());
    EXPECT_TRUE(assets_->items.count(item["id"].get<std::string>()));
    // Compares pointers: the returned record is the very one appended to the area, not a copy.
    EXPECT_EQ(v.area.items.back(), added[0]);
    EXPECT_TRUE((*v.chest)["random_rolled"].get<bool>());
    // The area's top level, with a rolled category, for each of the six.
    ASSERT_EQ(gen_->asked.size(), 6u);
    EXPECT_EQ(gen_->asked[0], (std::pair<int64_t, std::string>{9, ""}));
}

// Two listed types give two items and 2 * 6 = 12 requests, the first six for one type and the next
// six for the other. "Weapon" is asked for in lower case, and the chest's own level 5 is used in
// place of the area's top level 9. A count of 3 gives 3 * 6 = 18 requests.
TEST_F(LootSpawner, AChestPlansByTypesOrCount) {
    ChestArea typed(R"({"id": "rack", "item_type": "CONTAINER", "loot_level": 5, "loot_types": ["Weapon", "armor"]})");
    EXPECT_EQ(roll_container_loot(*typed.chest, typed.area, *gen_, *assets_, rng_).size(), 2u);
    ASSERT_EQ(gen_->asked.size(), 12u);
    EXPECT_EQ(gen_->asked[0], (std::pair<int64_t, std::string>{5, "weapon"}));
    EXPECT_EQ(gen_->asked[6], (std::pair<int64_t, std::string>{5, "armor"}));

    // Cleared so that index 0 and the total refer to the second chest.
    gen_->asked.clear();
    ChestArea counted(R"({"id": "crate", "item_type": "CONTAINER", "loot_count": 3})");
    counted.area.level_range = nullptr;
    EXPECT_EQ(roll_container_loot(*counted.chest, counted.area, *gen_, *assets_, rng_).size(), 3u);
    EXPECT_EQ(gen_->asked.size(), 18u);
    EXPECT_EQ(gen_->asked[0].first, 1);  // no loot level and no band: level 1
    EXPECT_EQ(counted.in_chest().size(), 3u);
}

// Puts four kinds of chest in one area: one with authored contents, an empty one, one already
// marked and one without random_treasure. Just the empty one receives an item. The full one is
// marked all the same, so that emptying it later does not make it eligible.
TEST_F(LootSpawner, FirstTreasureNeverTopsUpAnAuthoredChest) {
    ChestArea v(R"({"id": "full", "item_type": "CONTAINER", "random_treasure": true})");
    v.area.items.push_back(std::make_shared<Json>(Json::parse(R"({"id": "old-coin", "container_id": "full"})")));
    auto empty = std::make_shared<Json>(Json::parse(R"({"id": "empty", "item_type": "CONTAINER", "random_treasure": true})"));
    auto done = std::make_shared<Json>(
        Json::parse(R"({"id": "done", "item_type": "CONTAINER", "random_treasure": true, "random_rolled": true})"));
    auto plain = std::make_shared<Json>(Json::parse(R"({"id": "plain", "item_type": "CONTAINER"})"));
    v.area.items.insert(v.area.items.end(), {empty, done, plain});

    roll_area_containers(v.area, *gen_, *assets_, rng_);
    EXPECT_EQ(v.in_chest().size(), 1u);  // only the authored coin
    EXPECT_TRUE((*v.chest)["random_rolled"].get<bool>());
    size_t in_empty = 0, in_done = 0, in_plain = 0;
    for (const RecordPtr& item : v.area.items) {
        std::string c = get_str(*item, "container_id");
        // Each comparison gives 0 or 1, so the sums are the number of items in each chest.
        in_empty += c == "empty";
        in_done += c == "done";
        in_plain += c == "plain";
    }
    EXPECT_EQ(in_empty, 1u);
    EXPECT_EQ(in_done, 0u);
    EXPECT_EQ(in_plain, 0u);
    // Without random_treasure a chest is passed over entirely and does not receive the mark.
    EXPECT_FALSE(plain->contains("random_rolled"));
    // A second pass finds nothing left to roll.
    size_t count = v.area.items.size();
    roll_area_containers(v.area, *gen_, *assets_, rng_);
    EXPECT_EQ(v.area.items.size(), count);
}

// Twelve hex digits allow 2^48 ids, so a repeat among 50 would point to the generator and not to
// chance. The fixed seed makes the result the same in every run.
TEST(LootIds, FreshIdsHaveTheirShapeAndDiffer) {
    RandomSource rng(11);
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        std::string id = fresh_random_item_id(rng);
        EXPECT_TRUE(std::regex_match(id, std::regex("rnd_[0-9a-f]{12}"))) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 50u);
}

// Both sources must be advanced equally, one id each per step; an extra draw on either would make
// the rest differ.
TEST(LootIds, TheSameSeedNamesTheSameItems) {
    // Ids come from a seeded generator, not the system's entropy, so a replayed run names its items alike.
    RandomSource a(77), b(77);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fresh_random_item_id(a), fresh_random_item_id(b));
}

// ---------------------------------------------------------------------------------------------------
// In a headless game: the spawn order (stamp, loot, gear fold) at first load and on respawn.

const char* const GAME_TABLES = R"({
  "item_types": {
    "weapon": {"slash": {"blade": {"damage_min": 3, "damage_max": 7}}},
    "armor": {"head": {"cap": {"allowed_materials": ["leather"], "base_armor": 1}}},
    "jewelry": {"neck": {"pendant": {"base_value": 20}}}
  },
  "materials": {"leather": {"min_level": 1, "material_class": "leather", "can_be_weapon": true, "can_be_jewelry": true}},
  "consumable_spells": {"defensive": {"healing": [{"skill_id": "heal", "tier": 1, "name": "Mending"}]},
                        "offensive": {"fire": [{"skill_id": "bolt", "tier": 1, "name": "Spark"}]}}
})";

// Runs a whole game on a temporary base directory. The second area, east, holds an elite captain,
// a chest to fill and a chest with authored contents.
class LootInAGame : public ::testing::Test {
protected:
    // The order matters: all files are written first, the old base directory is remembered, the
    // new one is set, and then the game is built, so that it finds its data under the temporary
    // path.
    void SetUp() override {
        test::copy_basic_fixture(dir_);
        dir_.write("data/random_items.json", GAME_TABLES);
        dir_.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub", "1,0": "east"}})");
        dir_.write("areas/test-hub.area", test::ascii_area({}));
        dir_.write("areas/east.area", test::ascii_area({}, R"({
            "level_range": {"min_level": 4, "max_level": 6},
            "mobs": [{"id": "captain", "name": "captain", "race": "000", "class_type": "000", "level": 5, "elite": true,
                      "grid_x": 10, "grid_y": 10, "equipment": {"neck": "east-charm"}}],
            "items": [{"id": "east-charm", "name": "charm of vigour", "item_type": "JEWELRY", "wear_location": "neck",
                       "bonus": {"hp": 10}},
                      {"id": "east-empty", "name": "strongbox", "item_type": "CONTAINER", "grid_x": 5, "grid_y": 5,
                       "random_treasure": true},
                      {"id": "east-full", "name": "crate", "item_type": "CONTAINER", "grid_x": 6, "grid_y": 5,
                       "random_treasure": true},
                      {"id": "east-apple", "name": "apple", "item_type": "MISC", "container_id": "east-full"}]})"));
        old_base_ = paths::get_base_dir();
        paths::set_base_dir(dir_.path());
        // Lives until the end of SetUp, so it holds back what is printed during construction and
        // leaves the output of the test itself alone.
        test::CaptureStdout quiet;
        game_ = std::make_unique<Game>(true);
    }
    // The game is destroyed while the base directory still points at the temporary one. The old
    // path is then restored, because it is shared by the whole process and later tests depend on
    // it.
    void TearDown() override {
        game_.reset();
        paths::set_base_dir(old_base_);
    }
    Area& east() { return *game_->world().get_live_area("east"); }
    // Collects the ids of whole records, worn ones first and then carried ones. Authored gear
    // listed by id is a string here and is skipped, so the captain's charm does not count as
    // generated.
    std::vector<std::string> random_ids(const Json& mob) {
        std::vector<std::string> ids;
        if (const Json* eq = find_key(mob, "equipment"); eq && eq->is_object())
            for (const Json& e : *eq)
                if (e.is_object()) ids.push_back(e["id"]);
        if (const Json* inv = find_key(mob, "inventory"); inv && inv->is_array())
            for (const Json& e : *inv)
                if (e.is_object()) ids.push_back(e["id"]);
        return ids;
    }

    test::TempDir dir_;
    std::filesystem::path old_base_;
    std::unique_ptr<Game> game_;
};

TEST_F(LootInAGame, ACreatureOutsideTheCurrentAreaSpawnsStampedLootedAndFolded) {
    ASSERT_NE(game_->item_generator(), nullptr);
    EXPECT_EQ(game_->services().item_generator(), game_->item_generator());
    // Confirms the precondition: the hub is current, so whatever the captain shows was done
    // without east ever being entered.
    ASSERT_EQ(game_->world().current_area_id(), "test-hub");
    const Json& captain = *east().mobs.at(0);
    EXPECT_EQ(captain["original_area"], "east");
    EXPECT_TRUE(captain["random_rolled"].get<bool>());
    // An elite always carries at least one generated piece, and the cache knows every one.
    std::vector<std::string> ids = random_ids(captain);
    ASSERT_FALSE(ids.empty());
    for (const std::string& id : ids) EXPECT_TRUE(game_->assets().items.count(id)) << id;
    // Worn gear is folded in at once, the authored charm (named by id) included, though the area was never current.
    EXPECT_TRUE(captain["_gear_applied"].get<bool>());
    // The definition still has its values from before gear was applied, which gives a base to
    // compare with. Reading the live creature instead would count the gear on both sides.
    Json unfolded = game_->world().peek_mob_definitions("east")["captain"];
    int64_t base = game_->assets().mob_max_hp(unfolded);
    // The charm alone adds 10. The comparison is not exact because generated pieces may raise the
    // total further.
    EXPECT_GE(captain["max_hp"].get<int64_t>(), base + 10);
    EXPECT_EQ(captain["hp"], captain["max_hp"]);
}

// The strongbox receives one item at first load. The crate asks for random treasure too, but the
// apple inside keeps it from being topped up.
TEST_F(LootInAGame, TreasureChestsAtFirstLoad) {
    size_t in_empty = 0, in_full = 0;
    for (const RecordPtr& item : east().items) {
        in_empty += get_str(*item, "container_id") == "east-empty";
        in_full += get_str(*item, "container_id") == "east-full";
    }
    EXPECT_EQ(in_empty, 1u);
    EXPECT_EQ(in_full, 1u);  // the apple alone: authored contents are the first fill
}

TEST_F(LootInAGame, ARespawnRollsAfreshAndARestoredCreatureNever) {
    World& world = game_->world();
    // Kept as a copy, so the respawn starts from a definition without the mark or any of the first
    // captain's loot.
    const Json definition = world.peek_mob_definitions("east")["captain"];
    std::vector<std::string> first = random_ids(*east().mobs.at(0));

    RecordPtr respawned = world.spawn_from_definition(definition, "east");
    EXPECT_TRUE((*respawned)["random_rolled"].get<bool>());
    EXPECT_TRUE((*respawned)["_gear_applied"].get<bool>());
    std::vector<std::string> fresh = random_ids(*respawned);
    ASSERT_FALSE(fresh.empty());
    // No id of the respawned captain may occur among the first one's, which shows that the loot
    // was rolled again and not reused.
    for (const std::string& id : fresh) EXPECT_EQ(std::find(first.begin(), first.end(), id), first.end());

    // A creature restored from a save keeps what it carried.
    Json saved = Json::parse(east().mobs.at(0)->dump());
    RecordPtr restored = world.spawn_from_definition(saved, "east");
    EXPECT_EQ(random_ids(*restored), first);
}

}  // namespace
}  // namespace tw
