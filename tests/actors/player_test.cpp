/*
 * Runs Player through its life against fixture data: creation, stat refreshes, gear going on and
 * off, traits, the pack, shrines and access by field name. Most tests call update_stats with the
 * loaded assets to get real figures, then change something and compare with baseline_stats or with
 * a copy of the Player taken earlier. Gear takes two steps here: a record is put into the
 * equipment map, and apply_item_bonuses adds its figures. A test that needs both the worn slot and
 * the changed numbers therefore does both.
 */
#include "actors/player.hpp"

#include <gtest/gtest.h>

#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "rules/data_limits.hpp"
#include "fixture_assets.hpp"

namespace tw {
namespace {

// GoogleTest builds a new fixture for each test, so the assets are loaded afresh every time. The
// fixture owns them while update_stats leaves a plain pointer to them in Player::assets. A Player
// local to the test body is destroyed before the fixture, so that pointer stays valid.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { assets = test::load_assets(test::basic_data_dir()); }
    // Hands out a shared record, so a test that keeps the pointer sees later changes to the very
    // object the player holds, such as a rename or a dropped key.
    RecordPtr item(const char* json) { return std::make_shared<Json>(Json::parse(json)); }
    std::unique_ptr<AssetManager> assets;
};

// No update_stats call here: these are the values a Player has before any race or class data
// reaches it.
TEST_F(PlayerTest, FreshPlayerDefaults) {
    Player p;
    EXPECT_EQ(p.name, "Adventurer");
    EXPECT_EQ(p.area_id, "test-hub");
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 13);
    EXPECT_EQ(p.stats.size(), 7u);
    EXPECT_EQ(p.stats["fortune"], 10);
    ASSERT_EQ(p.discovered_shrines.size(), 1u);
    EXPECT_EQ(p.discovered_shrines[0].name, "Tarnwick");
    EXPECT_EQ(p.bound_shrine.x, 20);
    EXPECT_DOUBLE_EQ(p.movement_speed, 4.0);
    // 0.01 lies below the allowed minimum, so the setter must raise it to the floor rather than
    // store it.
    p.set_movement_speed(0.01);
    EXPECT_DOUBLE_EQ(p.movement_speed, Player::MIN_MOVEMENT_SPEED);
}

// Creation, update_stats and reloading a save all reset stats through one baseline.
TEST_F(PlayerTest, OneBaselineForCreationAndReload) {
    struct Case { const char* race; const char* cls; } cases[] = {
        {"000", "000"}, {"000", "001"}, {"001", "000"}, {"001", "001"}, {"100", "003"}, {"nope", "nope"}};
    // Expected figures come from baseline_stats for the same pair of ids, so a row needs no
    // numbers of its own.
    for (const Case& c : cases) {
        Player p;
        p.race = c.race;
        p.char_class = c.cls;
        p.update_stats(*assets);
        StatMap baseline = Player::baseline_stats(*assets, c.race, c.cls);
        EXPECT_EQ(p.stats, baseline) << c.race << "/" << c.cls;
        // Checked before the ring goes on, while the player still has nothing but its base.
        for (std::string_view stat : STAT_NAMES) {
            EXPECT_EQ(p.stat_breakdown(stat).base, baseline[std::string(stat)]) << c.race << "/" << c.cls << " " << stat;
        }
        // A save reloaded twice with one worn +2 brawn ring never compounds.
        RecordPtr ring = item(R"({"id": "ring", "bonus": {"brawn": 2}})");
        p.equipment["ring_left"] = ring;
        // For 000/000, brawn 14 becomes 16 here and must still be 16 after both rebuilds. A
        // rebuild that added the ring to the current value instead of starting from the baseline
        // would reach 18 and then 20.
        p.apply_item_bonuses(ring.get());
        p.rebuild_gear_derived_fields(*assets);
        p.rebuild_gear_derived_fields(*assets);
        EXPECT_EQ(p.stats["brawn"], baseline["brawn"] + 2) << c.race << "/" << c.cls;
    }
    // The baseline is the creation block: elf smarts 17 with the mage's +4 stops at the soft cap.
    EXPECT_EQ(Player::baseline_stats(*assets, "001", "001")["smarts"], 18);
    EXPECT_EQ(Player::baseline_stats(*assets, "000", "000")["brawn"], 14);
}

TEST_F(PlayerTest, UpdateStatsFillsPoolsTraitsAndBody) {
    Player p;
    // The level has to be set before update_stats, because the hit point pool is worked out from
    // it: 8 per level gives 24 at level 3, and the whole sum below is 50.
    p.level = 3;
    p.update_stats(*assets);
    EXPECT_EQ(p.assets, assets.get());
    // Human warrior: base 12, (5 + 1 + 2) x 3, fitness 14 -> +4 and +6, player floor 4.
    EXPECT_EQ(p.max_hp, 12 + 24 + 4 + 6 + 4);
    EXPECT_EQ(p.current_hp, p.max_hp);
    EXPECT_EQ(p.max_mp, 0);
    // Compared as a vector, so the order of the traits counts as well as their presence.
    EXPECT_EQ(p.traits, (std::vector<std::string>{"drilled", "humanlike", "tough"}));
    EXPECT_EQ(p.equipment.size(), 7u);

    // Matching keys keep the worn items; a different body empties every slot into the pack.
    RecordPtr helm = item(R"({"id": "helm", "bonus": {}})");
    p.equipment["head"] = helm;
    p.update_stats(*assets);
    EXPECT_EQ(p.get_equipped_item("head"), helm);
    // Changing race alone moves nothing; the slots are rebuilt by the update_stats call that
    // follows.
    p.race = "001";
    p.update_stats(*assets);
    EXPECT_EQ(p.equipment.size(), 2u);
    EXPECT_FALSE(p.get_equipped_item("mainhand"));
    EXPECT_TRUE(p.has_item("helm"));
}

// Gear a changed body gives back goes through the pack's one add path (no container left on it), and a
// layout that names a slot twice is cut to one at load, so worn gear stays worn.
TEST(PlayerBody, ReturnedGearUsesThePackAndRepeatedSlotsAreRefusedAtLoad) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    // Replaces the race table in a private copy of the fixture, and must come before load_assets,
    // which reads it. Race 000 names ring twice on purpose; race 001 has no ring slot at all.
    dir.write("data/races.json", R"([{"id": "000", "name": "Twin", "player_allowed": true, "equipment_layout": [
        {"slot_id": "ring", "accepts": ["finger"]}, {"slot_id": "torso", "accepts": ["torso"]},
        {"slot_id": "ring", "accepts": ["finger"]}]},
        {"id": "001", "name": "Other", "player_allowed": true, "equipment_layout": [{"slot_id": "torso", "accepts": ["torso"]}]}])");
    std::string log;
    auto assets = test::load_assets(data, &log);
    EXPECT_NE(log.find("Warning: races.json race '000' equipment_layout repeats slot 'ring'"), std::string::npos) << log;
    // Three entries were written and the second ring is dropped, leaving ring and torso.
    EXPECT_EQ(assets->get_race_equipment_layout("000").size(), 2u);

    Player p;
    p.update_stats(*assets);
    auto ring = std::make_shared<Json>(Json::parse(R"({"id": "band", "bonus": {}, "container_id": "chest_1"})"));
    p.equipment["ring"] = ring;
    // Both refreshes see the same two slots the player already has, so the body counts as
    // unchanged and the band stays on.
    p.update_stats(*assets);
    p.update_stats(*assets);
    EXPECT_EQ(p.get_equipped_item("ring"), ring);  // a repeated slot no longer strips it
    EXPECT_FALSE(p.has_item("band"));

    p.race = "001";
    p.update_stats(*assets);
    ASSERT_TRUE(p.has_item("band"));
    // Looks at the original record, not one fetched from the pack: handing the band back edits
    // that shared object, removing its container_id and setting its status.
    EXPECT_FALSE(ring->contains("container_id"));
    EXPECT_EQ(get_str(*ring, "status"), "inventory");
}

TEST_F(PlayerTest, PassiveTraitsFollowLevel) {
    Player p;
    p.char_class = "003";
    p.level = 3;
    p.update_stats(*assets);
    EXPECT_FALSE(p.has_trait("detect_hidden"));
    p.level = 5;
    p.add_trait("cursed_by_item");
    // Refreshes traits alone after the level change, without a second update_stats, so level 5
    // must be enough to bring in detect_hidden.
    p.refresh_traits(*assets);
    EXPECT_TRUE(p.has_trait("detect_hidden"));
    EXPECT_TRUE(p.has_trait("cursed_by_item"));  // refreshing only adds
    // Learned skills are another source the refresh reads, besides class and level.
    p.learned_skills.push_back("thick_hide");
    p.refresh_traits(*assets);
    EXPECT_TRUE(p.has_trait("tough"));
}

TEST_F(PlayerTest, EquipThenUnequipRestoresEveryFigure) {
    Player p;
    p.level = 3;
    p.update_stats(*assets);
    // The wound makes a wrong heal visible: hit points stand at 45 of 50, the belt lifts the
    // maximum to 60, and the current value must stay 45 both with the belt on and after it comes
    // off.
    p.current_hp -= 5;
    Player before = p;
    RecordPtr gear = item(R"({"id": "belt", "bonus": {"BRAWN": 3, "hp": 5, "fire_resist": 10, "fitness": 2,
                                                      "damage": 2, "hit": 1, "mp": 4}})");
    p.apply_item_bonuses(gear.get());
    // The belt spells the key in capitals, so bonus names have to match stats whatever their case.
    EXPECT_EQ(p.stats["brawn"], before.stats["brawn"] + 3);
    // Two fitness points are worth 2 per point and 3 per level at level 3, plus the flat 5.
    EXPECT_EQ(p.max_hp, before.max_hp + 5 + 2 + 3);
    EXPECT_EQ(p.current_hp, before.current_hp);  // never raised by equipping
    EXPECT_EQ(p.resistances["fire"], 10);
    EXPECT_EQ(p.damage_bonus, 2);
    p.remove_item_bonuses(gear.get());
    EXPECT_EQ(p.stats, before.stats);
    EXPECT_EQ(p.max_hp, before.max_hp);
    EXPECT_EQ(p.max_mp, before.max_mp);
    EXPECT_EQ(p.current_hp, before.current_hp);
    EXPECT_EQ(p.current_mp, before.current_mp);
    EXPECT_EQ(p.damage_bonus, 0);
    EXPECT_EQ(p.hit_bonus, 0);
    EXPECT_EQ(p.resistances["fire"], 0);

    // Taking off a fitness item at full health lowers current hit points with the maximum.
    p.current_hp = p.max_hp;
    RecordPtr amulet = item(R"({"id": "amulet", "bonus": {"fitness": 4}})");
    p.apply_item_bonuses(amulet.get());
    // Putting the amulet on raised only the maximum, so current hit points are filled by hand.
    // Without this they would still sit at the old maximum, and the removal would have nothing to
    // cut.
    p.current_hp = p.max_hp;
    p.remove_item_bonuses(amulet.get());
    EXPECT_EQ(p.current_hp, p.max_hp);
    // A null item has to be accepted; the check is simply that the call returns.
    p.apply_item_bonuses(nullptr);
}

// Numbers from data are held to sane ranges where they are read: a hostile ring can neither show an
// agility of minus nine quintillion nor give a billion-billion hit points, and taking it off undoes
// exactly what putting it on did.
TEST_F(PlayerTest, HostileGearBonusesAreClampedWhereRead) {
    Player p;
    p.level = 3;
    p.update_stats(*assets);
    Player before = p;
    RecordPtr ring = item(R"({"id": "r1", "name": "ring", "bonus": {"agility": -9e18, "brawn": 1e18, "hp": 1e18,
                                                                    "fire_resist": 5e9, "hit": 7e12, "damage": -3e15}})");
    p.equipment["ring_left"] = ring;
    p.apply_item_bonuses(ring.get());
    EXPECT_EQ(p.stats["agility"], before.stats["agility"] - MAX_DATA_BONUS);
    EXPECT_EQ(p.stats["brawn"], before.stats["brawn"] + MAX_DATA_BONUS);
    EXPECT_EQ(p.stat_breakdown("agility").sources.at(0).amount, -MAX_DATA_BONUS);
    // A ceiling, not an exact figure: the hp bonus may add up to MAX_DATA_POOL, and ten times
    // MAX_DATA_BONUS is slack for what the other bonuses might bring.
    EXPECT_LE(p.max_hp, before.max_hp + MAX_DATA_POOL + 10 * MAX_DATA_BONUS);
    EXPECT_EQ(p.resistances["fire"], MAX_DATA_RESISTANCE);
    EXPECT_EQ(p.hit_bonus, MAX_DATA_BONUS);
    EXPECT_EQ(p.damage_bonus, -MAX_DATA_BONUS);
    // Removal must limit the numbers just as applying did. Taking off the raw 1e18 after adding
    // only MAX_DATA_BONUS would leave brawn far below where it began.
    p.remove_item_bonuses(ring.get());
    EXPECT_EQ(p.stats, before.stats);
    EXPECT_EQ(p.max_hp, before.max_hp);
    EXPECT_EQ(p.hit_bonus, 0);
}

TEST_F(PlayerTest, StatBreakdownSourcesAndCap) {
    Player p;
    p.update_stats(*assets);
    p.equipment["ring_left"] = item(R"({"id": "r1", "name": "ring", "bonus": {"brawn": 2}})");
    p.equipment["ring_right"] = item(R"({"id": "r2", "name": "ring", "bonus": {"Brawn": 2}})");
    p.equipment["neck"] = item(R"({"id": "n1", "name": "torc of might", "bonus": {"brawn": 20}})");
    // A placeholder for the second hand of a two-handed weapon. It has no id or bonus, and the
    // loop below skips it so that it is never applied as an item.
    p.equipment["offhand"] = item(R"({"_two_handed_lock": "mainhand"})");
    // Only the torc is identified, so it is listed under its own name, while the two rings are
    // merged into one unnamed line of 2 + 2.
    p.identify_item("n1");
    p.buffs.push_back({{"name", "Might"}, {"flat_stat", true}, {"effect_type", "brawn"}, {"effect_value", 1}});
    for (const auto& [slot, entry] : p.equipment)
        if (entry && !is_two_handed_lock(entry)) p.apply_item_bonuses(entry.get());
    // The parts are base 14, torc 20, rings 4 and buff 1, which make 39; total is cut to 29 while
    // the sources keep their full amounts.
    StatBreakdown b = p.stat_breakdown("brawn");
    EXPECT_EQ(b.base, 14);
    ASSERT_EQ(b.sources.size(), 3u);
    EXPECT_EQ(b.sources[0].name, "torc of might");
    EXPECT_EQ(b.sources[1].name, "Unidentified items");
    EXPECT_EQ(b.sources[1].amount, 4);
    EXPECT_EQ(b.sources[2].name, "Might");
    EXPECT_EQ(b.total, 29);  // the cap, though the sources add up to more
    // Never given assets, so the breakdown has to fall back on the default stat of 10.
    Player bare;
    EXPECT_EQ(bare.stat_breakdown("brawn").total, 10);
}

TEST_F(PlayerTest, LearningAnAppearanceRenamesHeldItems) {
    Player p;
    p.update_stats(*assets);
    p.add_item(item(R"({"id": "p1", "item_type": "potion", "appearance": "crimson", "name": "crimson potion",
                        "base_name": "potion", "spell_name": "Healing"})"));
    // Has an identified_name and no base_name, so its revealed name is taken whole; the others are
    // built as base name, "of" and spell name.
    p.add_item(item(R"({"id": "p2", "item_type": "POTION", "appearance": "crimson", "name": "crimson potion",
                        "identified_name": "draught of mending"})"));
    p.add_item(item(R"({"id": "p3", "item_type": "POTION", "appearance": "blue", "name": "blue potion",
                        "base_name": "potion", "spell_name": "Haste"})"));
    RecordPtr worn = item(R"({"id": "p4", "item_type": "Potion", "appearance": "crimson", "name": "crimson flask",
                              "base_name": "flask", "spell_name": "Healing"})");
    p.equipment["neck"] = worn;
    // True only when the appearance is newly learned; the repeat below returns false even though
    // the type is written in another case. One call renames matching items in the pack and in worn
    // slots, and leaves the blue potion alone.
    EXPECT_TRUE(p.identify_appearance("potion", "crimson"));
    EXPECT_FALSE(p.identify_appearance("POTION", "crimson"));
    EXPECT_FALSE(p.identify_appearance("POTION", ""));
    EXPECT_TRUE(p.is_appearance_identified("Potion", "crimson"));
    EXPECT_EQ((*p.get_inventory_item("p1"))["name"], "potion of Healing");
    EXPECT_EQ((*p.get_inventory_item("p2"))["name"], "draught of mending");
    EXPECT_EQ((*p.get_inventory_item("p3"))["name"], "blue potion");
    EXPECT_EQ((*worn)["name"], "flask of Healing");
    EXPECT_EQ(p.identified_items, (std::set<std::string>{"p1", "p2", "p4"}));

    // A new potion of a known appearance is revealed as it enters the pack; plain gear is only marked.
    p.add_item(item(R"({"id": "p5", "item_type": "POTION", "appearance": "crimson", "base_name": "vial",
                        "spell_name": "Healing", "container_id": "chest1"})"));
    EXPECT_EQ((*p.get_inventory_item("p5"))["name"], "vial of Healing");
    EXPECT_FALSE(p.get_inventory_item("p5")->contains("container_id"));
    p.add_item(item(R"({"id": "sword", "name": "old sword"})"));
    p.identify_item("sword");
    EXPECT_EQ((*p.get_inventory_item("sword"))["name"], "old sword");
    EXPECT_EQ(appearance_key("", "x"), ":x");
}

TEST_F(PlayerTest, PackShrinesAndFlags) {
    Player p;
    p.add_item(item(R"({"id": "a", "skills": [{"skill_id": "heal"}, {"skill_id": "x", "charges": 1, "duration": 3}]})"));
    p.add_item(item(R"({"id": "b"})"));
    p.add_item(item(R"({"id": "a"})"));
    EXPECT_EQ(p.get_inventory_ids(), (std::vector<std::string>{"a", "b", "a"}));
    // This reference points into the first record with id a, so it is read before remove_item
    // drops that record.
    const Json& skills = (*p.get_inventory_item("a"))["skills"];
    EXPECT_EQ(skills[0]["charges"], 1);  // converted to the normal form
    EXPECT_TRUE(skills[1].contains("duration"));  // an unreadable entry stays as it was
    // Ids may repeat in the pack. Removal takes only the first match, turning a, b, a into b, a.
    EXPECT_TRUE(p.remove_item("a"));
    EXPECT_EQ(p.get_inventory_ids(), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(p.remove_item("zzz"));
    EXPECT_EQ(get_item_id(Json("plain-id")), "plain-id");

    p.attune_shrine("river", "Ford", 3, 4);
    // Attuning again in the same area updates the existing entry, so the count stays at two: the
    // starting shrine and this one. The bound shrine follows the latest attunement.
    p.attune_shrine("river", "Ford Stone", 5, 6);
    ASSERT_EQ(p.discovered_shrines.size(), 2u);
    EXPECT_EQ(p.discovered_shrines[1].name, "Ford Stone");
    EXPECT_EQ(p.bound_shrine.x, 5);

    p.set_skip_next_attack(true);
    // Reading the flag also clears it, so one set skips a single attack.
    EXPECT_TRUE(p.consume_skip_attack());
    EXPECT_FALSE(p.consume_skip_attack());
    // The result is the state after the toggle: true when the trait was added, false when it was
    // taken away.
    EXPECT_TRUE(p.toggle_trait("detect_magic"));
    EXPECT_FALSE(p.toggle_trait("detect_magic"));
}

TEST_F(PlayerTest, NameKeyedFields) {
    Player p;
    // Entity refers to the player rather than copying it, so writing through a temporary one still
    // changes p.
    set_field(Entity(p), "money", 250);
    EXPECT_EQ(p.money, 250);
    set_field(Entity(p), "traits", Json::array({"a", "b"}));
    EXPECT_EQ(p.traits.size(), 2u);
    EXPECT_EQ(get_field(Entity(p), "stats")["brawn"], 10);
    EXPECT_EQ(get_field(Entity(p), "bound_shrine")["area"], "test-hub");
    // An unknown name yields the caller's fallback instead of an error.
    EXPECT_EQ(get_field(Entity(p), "unknown", "dflt"), "dflt");
}

}  // namespace
}  // namespace tw
