/*
 * Feeds small JSON records to the content checks and compares the problem lines they write. The
 * checks append to a list the caller owns, so an empty list means a sound record. Items, creatures
 * and wares sold for gold are tested for numbers outside their range, and the last test compares a
 * creature's class skills with the body its race gives it. That one needs loaded assets, so it
 * writes its own races, classes and skills over a copy of the basic fixture first.
 */
#include "world/content_limits.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "fixture_assets.hpp"

namespace tw {
namespace {

// One table row, shared by the item and the ware tests. The name ends up in the test's name, so it
// must be unique within its suite and made of letters, digits or underscores.
struct LimitCase {
    const char* name;
    const char* record;
    const char* problem;  // "" when the record is sound
};

// Joins the lines into one text, each closed by a line break, so a test can search them all at
// once and a sound item gives the empty string.
std::string item_problems(const Json& item) {
    std::vector<std::string> out;
    check_item_limits(item, "item", out);
    std::string all;
    for (const std::string& line : out) all += line + "\n";
    return all;
}

class ItemLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ItemLimits, NameAValueOutsideItsRange) {
    const LimitCase& c = GetParam();
    std::string found = item_problems(Json::parse(c.record));
    // Looks at the first character of the expected text: an empty string begins with the
    // terminating zero, which counts as false and leads to the check for no problems.
    if (*c.problem) EXPECT_NE(found.find(c.problem), std::string::npos) << found;
    else EXPECT_EQ(found, "");
}

// The ranges differ by bonus: 1000 either way for agility, 100 for a resistance and 10000000 for
// hit points. So a fire_resist of 150 is reported although an agility of 150 would fit. Some rows
// give only the start of the line and leave the range open.
INSTANTIATE_TEST_SUITE_P(
    Content, ItemLimits,
    ::testing::Values(
        LimitCase{"Sound", R"({"cost": 40, "level": 12, "armor_value": 6, "bonus": {"agility": 3, "fire_resist": 20, "hp": 30}})", ""},
        LimitCase{"HostileStat", R"({"bonus": {"agility": -9e18}})", "item: bonus agility -9e+18 is outside -1000 .. 1000"},
        LimitCase{"HugeBrawn", R"({"bonus": {"brawn": 1e18}})", "bonus brawn"},
        LimitCase{"Resistance", R"({"bonus": {"fire_resist": 150}})", "bonus fire_resist 150 is outside -100 .. 100"},
        LimitCase{"HitPoints", R"({"bonus": {"hp": 20000000}})", "bonus hp 20000000 is outside -10000000 .. 10000000"},
        LimitCase{"Level", R"({"level": 99})", "level 99 is outside 1 .. 65"},
        LimitCase{"NegativeCost", R"({"cost": -5})", "cost -5 is outside 0 .. 1000000000"},
        LimitCase{"Armour", R"({"armor_value": 5000})", "armor_value 5000"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(CreatureLimits, PoolsGoldLevelAndCarriedItems) {
    std::vector<std::string> out;
    check_creature_limits(Json::parse(R"({"level": 3, "hp": 40, "money": 12, "armor": 20})"), "rat", out);
    EXPECT_TRUE(out.empty());
    // The list is still empty here, so all that follows comes from this record. Each value breaks
    // its own limit, and the gem shows that carried items are checked too, with a cost of 2e9
    // against the limit of 1000000000.
    check_creature_limits(Json::parse(R"({"level": 0, "hp": 1e12, "money": -1, "resistances": {"fire": 400},
        "inventory": [{"id": "gem", "cost": 2e9}]})"), "rat", out);
    std::string all;
    for (const std::string& line : out) all += line + "\n";
    // Numbers written with an exponent come out in full here: 1e12 is reported as 1000000000000.
    for (const char* expected : {"rat: level 0", "rat: hp 1000000000000", "rat: money -1", "rat: resistance fire 400",
                                 "rat inventory 'gem': cost 2000000000"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
}

class GoldWares : public ::testing::TestWithParam<LimitCase> {};

TEST_P(GoldWares, ThatWouldBeGivenAwayAreNamed) {
    const LimitCase& c = GetParam();
    std::vector<std::string> out;
    check_gold_ware(Json::parse(c.record), "ware", out);
    if (*c.problem) {
        // A bad price must give exactly one line. The assertion also stops the test before out[0]
        // is read from an empty list.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NE(out[0].find(c.problem), std::string::npos) << out[0];
    } else {
        EXPECT_TRUE(out.empty());
    }
}

// Zero and negative prices are reported with their number. A price in words and a missing price
// share one message, as neither gives a number to show.
INSTANTIATE_TEST_SUITE_P(Content, GoldWares,
                         ::testing::Values(LimitCase{"Priced", R"({"cost": 12})", ""},
                                           LimitCase{"Free", R"({"cost": 0})", "priced 0 would be given away"},
                                           LimitCase{"BelowNothing", R"({"cost": -3})", "priced -3 would be given away"},
                                           LimitCase{"Words", R"({"cost": "cheap"})", "without a numeric cost"},
                                           LimitCase{"Unpriced", R"({"name": "hat"})", "without a numeric cost"}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// The spider's layout has no slots, so weapon skills from its class cannot fit, while the human
// has a slot that accepts weapons. All three files must be written before load_assets reads the
// folder.
TEST(CreatureSkillFit, ABodyWithoutHandsHoldsNoWeaponSkill) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    dir.write("data/races.json", R"([
        {"id": "000", "name": "Human", "equipment_layout": [{"slot_id": "mainhand", "accepts": ["weapon"]}]},
        {"id": "104", "name": "Spider", "equipment_layout": [], "skills": {"venom_bite": 1}}])");
    dir.write("data/classes.json", R"([
        {"id": "100", "name": "Beast", "skills": {"bite": 1}},
        {"id": "102", "name": "Skirmisher", "skills": {"mob_throw_knife": 1, "mob_shield_bash": 30}}])");
    dir.write("data/skills.json", R"([{"skill_id": "mob_throw_knife", "name": "Throw Knife", "skill_type": "damage"},
        {"skill_id": "mob_shield_bash", "name": "Shield Bash", "skill_type": "control"},
        {"skill_id": "bite", "name": "Bite", "skill_type": "damage"},
        {"skill_id": "venom_bite", "name": "Venom Bite", "skill_type": "dot"}])");
    auto assets = test::load_assets(data);
    struct Case {
        const char* mob;
        // The number beside a class skill is the level it comes at. At level 4 the spider has only
        // Throw Knife (1), and at level 30 Shield Bash (30) as well. The human with the same class
        // and the spider with the biting class give no problems, and the spider's own venom bite
        // is never reported.
        std::vector<std::string> problems;
    } cases[] = {
        {R"({"race": "104", "class_type": "102", "level": 4})",
         {"spider: race '104' has no hand for a weapon, but class '102' gives it 'Throw Knife'"}},
        {R"({"race": "104", "class_type": "102", "level": 30})",
         {"spider: race '104' has no hand for a weapon, but class '102' gives it 'Shield Bash'",
          "spider: race '104' has no hand for a weapon, but class '102' gives it 'Throw Knife'"}},
        {R"({"race": "000", "class_type": "102", "level": 30})", {}},
        {R"({"race": "104", "class_type": "100", "level": 30})", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out;
        check_creature_skill_fit(*assets, Json::parse(c.mob), "spider", out);
        // Compares the whole list, order included: Shield Bash is expected first although the
        // class lists Throw Knife first.
        EXPECT_EQ(out, c.problems) << c.mob;
    }
}

}  // namespace
}  // namespace tw
