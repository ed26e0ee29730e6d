/*
 * Checks that the entity accessors give matching answers for the two shapes an Entity can wrap: a
 * Player object, or a shared JSON record for a creature. A test wraps one shape, calls the free
 * functions, then looks at the player's members or the record's keys directly, so a write that
 * reached only a copy would fail. The parameterised suite repeats one append test over several
 * list keys, covering both typed player lists and a list kept under a free key. The last tests
 * cover trait lookup and the merged trait list of a creature, which needs loaded assets.
 */
#include "data/entity_resources.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "actors/player.hpp"
#include "fixture_assets.hpp"

namespace tw {
namespace {

// A test that wants to see what an accessor wrote keeps this pointer, since the Entity made from
// it shares the record.
RecordPtr mob(const char* json) { return std::make_shared<Json>(Json::parse(json)); }

TEST(EntityResources, ShapeOfEntities) {
    Player p;
    EXPECT_TRUE(is_player(Entity(p)));
    EXPECT_FALSE(is_mob(Entity(p)));
    EXPECT_TRUE(is_mob(Entity(mob("{}"))));
    EXPECT_FALSE(is_mob(Entity(std::make_shared<Json>(nullptr))));  // a pointer to a non-record is nothing
    EXPECT_FALSE(is_player(Entity()));
    EXPECT_FALSE(has_trait(Entity(), "flight"));
}

TEST(EntityResources, PoolParityBetweenShapes) {
    // Declared ahead of the table because the last case's Entity refers to this object rather than
    // holding its own player.
    Player fresh;
    struct Case {
        Entity entity;
        int64_t hp, max_hp, mp, max_mp;
        bool alive;
    } cases[] = {
        {Entity(mob(R"({"hp": 30})")), 30, 30, 0, 0, true},  // max_hp falls back to hp
        {Entity(mob(R"({"hp": 12, "max_hp": 40, "mp": 3, "max_mp": 9})")), 12, 40, 3, 9, true},
        {Entity(mob(R"({"max_hp": 40})")), 0, 40, 0, 0, false},  // no hp: not alive
        {Entity(mob(R"({"hp": null, "max_hp": null})")), 0, 0, 0, 0, false},
        {Entity(fresh), 0, 0, 0, 0, false},  // a fresh player has no hit points yet
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_hp(c.entity), c.hp);
        EXPECT_EQ(get_max_hp(c.entity), c.max_hp);
        EXPECT_EQ(get_mp(c.entity), c.mp);
        EXPECT_EQ(get_max_mp(c.entity), c.max_mp);
        EXPECT_EQ(is_alive(c.entity), c.alive);
    }
    Player p;
    p.current_mp = 4;
    // Spending 10 from a pool of 4 stops at 0 instead of leaving -6, both in the result and in the
    // stored value.
    EXPECT_EQ(spend_mp(Entity(p), 10), 0);
    EXPECT_EQ(p.current_mp, 0);
    RecordPtr m = mob(R"({"mp": 4})");
    EXPECT_EQ(spend_mp(Entity(m), 10), 0);
    EXPECT_EQ((*m)["mp"], 0);
    set_hp(Entity(p), 9);
    EXPECT_EQ(p.current_hp, 9);
}

TEST(EntityResources, FieldsPositionsAndPop) {
    Player p;
    RecordPtr m = mob(R"({"grid_x": 3, "grid_y": 4, "_stunned": true, "class_type": "101", "char_class": "000"})");
    EXPECT_EQ(get_xy(Entity(m)), std::make_pair(int64_t{3}, int64_t{4}));
    EXPECT_EQ(get_xy(Entity(p)), std::make_pair(int64_t{20}, int64_t{13}));
    // A record without coordinates gives no position at all, rather than a made-up (0, 0).
    EXPECT_FALSE(get_xy(Entity(mob("{}"))));
    set_xy(Entity(m), 7, 8);
    EXPECT_EQ((*m)["grid_x"], 7);

    // On a record, popping returns the value and erases the key. A player's typed member cannot be
    // erased, so below it goes back to false instead.
    EXPECT_EQ(pop_field(Entity(m), "_stunned", false), true);
    EXPECT_FALSE(m->contains("_stunned"));
    p.skip_next_attack = true;
    EXPECT_EQ(pop_field(Entity(p), "skip_next_attack", false), true);
    EXPECT_FALSE(p.skip_next_attack);
    // A name the player does not have yields the caller's default.
    EXPECT_EQ(pop_field(Entity(p), "nothing_here", 5), 5);

    // The record carries both keys with different values; class_type "101" wins over char_class
    // "000".
    EXPECT_EQ(get_class_id(Entity(m)), "101");
    EXPECT_EQ(get_class_id(Entity(p)), "000");
    // Level 0 is raised to 1, and on the next line an empty name counts as no name and becomes
    // "creature".
    EXPECT_EQ(get_level(Entity(mob(R"({"level": 0})"))), 1);
    EXPECT_EQ(get_name(Entity(mob(R"({"name": ""})"))), "creature");

    ensure_list(Entity(p), "buffs").push_back({{"name", "Shield"}});
    EXPECT_EQ(get_list(Entity(p), "buffs").size(), 1u);
    ensure_list(Entity(m), "debuffs").push_back(1);
    EXPECT_EQ((*m)["debuffs"].size(), 1u);
    EXPECT_TRUE(get_list(Entity(m), "missing").empty());
    // A key with no typed member is still stored on the player and can be read back.
    set_field(Entity(p), "custom_flag", 3);
    EXPECT_EQ(get_field(Entity(p), "custom_flag"), 3);
}

// What is appended through ensure_list stays on the entity, for the player's typed lists as for a
// creature's record.
struct LiveListCase {
    const char* name;
    const char* key;
    Json value;
    // Looks at the player's own state rather than going back through ensure_list, so an append
    // that landed in a temporary list is caught.
    std::function<bool(const Player&)> kept;
};

class EnsureListOnThePlayer : public ::testing::TestWithParam<LiveListCase> {};

TEST_P(EnsureListOnThePlayer, AppendedValuesStay) {
    const LiveListCase& c = GetParam();
    Player p;
    ensure_list(Entity(p), c.key).push_back(c.value);
    EXPECT_TRUE(c.kept(p));
    EXPECT_EQ(ensure_list(Entity(p), c.key).snapshot().back(), c.value);
    // A typed list has no JSON array behind it, so json() is null exactly for those keys; "notes"
    // is the case that gives a real pointer.
    EXPECT_EQ(ensure_list(Entity(p), c.key).json() == nullptr, Player::is_typed_list(c.key));
}

auto has = [](const auto& list, const std::string& v) { return std::find(list.begin(), list.end(), v) != list.end(); };

INSTANTIATE_TEST_SUITE_P(
    Lists, EnsureListOnThePlayer,
    ::testing::Values(
        LiveListCase{"traits", "traits", "flight", [](const Player& p) { return has(p.traits, "flight"); }},
        LiveListCase{"learned_skills", "learned_skills", "bash", [](const Player& p) { return has(p.learned_skills, "bash"); }},
        LiveListCase{"pack", "inventory", Json{{"id", "stone"}}, [](const Player& p) { return p.has_item("stone"); }},
        LiveListCase{"identified_items", "identified_items", "ring_1",
                     [](const Player& p) { return p.is_item_identified("ring_1"); }},
        LiveListCase{"auto_use_skills", "auto_use_skills", "heal", [](const Player& p) { return p.auto_use_skills.count("heal") > 0; }},
        LiveListCase{"buffs", "buffs", Json{{"name", "Shield"}}, [](const Player& p) { return p.buffs.size() == 1; }},
        LiveListCase{"side_key", "notes", "hello", [](const Player& p) { return p.get_field("notes").value_or(Json()).size() == 1; }}),
    [](const ::testing::TestParamInfo<LiveListCase>& info) { return std::string(info.param.name); });

TEST(EntityResources, EnsureListKeepsTheRecordItselfInThePack) {
    Player p;
    RecordPtr stone = mob(R"({"id": "stone", "container_id": "chest"})");
    ensure_list(Entity(p), "inventory").push_back(stone);
    ASSERT_EQ(p.inventory.size(), 1u);
    EXPECT_EQ(p.inventory[0], stone);
    EXPECT_FALSE(stone->contains("container_id"));  // through the pack's one add path
    // A value of the wrong type under a list key is replaced by a new array; the old string is
    // dropped, not kept as the first element.
    RecordPtr m = mob(R"({"traits": "not a list"})");
    ensure_list(Entity(m), "traits").push_back("flight");
    EXPECT_EQ((*m)["traits"], Json::array({"flight"}));
}

TEST(EntityResources, TraitsAreCaseInsensitiveAndIncludeBuffs) {
    Player p;
    p.traits = {"flight"};
    // A buff contributes in two ways: each name in grants_traits, and its own effect_type.
    p.buffs.push_back({{"effect_type", "stoneskin"}, {"grants_traits", {"hidden"}}});
    EXPECT_TRUE(has_trait(Entity(p), "Flight"));
    EXPECT_TRUE(has_trait(Entity(p), "hidden"));
    EXPECT_TRUE(has_trait(Entity(p), "stoneskin"));
    EXPECT_TRUE(has_trait(Entity(mob(R"({"traits": ["Undead"]})")), "undead"));
}

TEST(EntityResources, FullMobTraits) {
    auto assets = test::load_assets(test::basic_data_dir());
    Json wolf = Json::parse(R"({"race": "100", "traits": ["Fireproof"], "movement": "SWIMMER"})");
    // The order is fixed: the record's own traits in lower case, then darkvision from race "100",
    // then the two traits that SWIMMER movement implies.
    EXPECT_EQ(full_mob_traits(*assets, wolf),
              (std::vector<std::string>{"fireproof", "darkvision", "swimming", "waterbreath"}));
    // original_movement still counts while the current movement is CHASE, and "swimming", already
    // listed, is not added twice.
    Json eel = Json::parse(R"({"movement": "CHASE", "original_movement": "AQUATIC", "traits": ["swimming"]})");
    EXPECT_EQ(full_mob_traits(*assets, eel), (std::vector<std::string>{"swimming", "waterbreath"}));
}

}  // namespace
}  // namespace tw
