/*
 * Checks which creatures can be hunted at a level and how one is chosen. The tests go from
 * predicates on single JSON records (is_champion, is_settlement, is_eligible_quarry) to huntable,
 * which applies such rules across the areas of a test world, and then to pick_hunt_target, which
 * draws from the resulting list. The set of service behaviours links them: it marks a creature as
 * no quarry and the area it stands in as a settlement.
 */
#include "quests/quest_targets.hpp"

#include <gtest/gtest.h>

#include "quest_fixture.hpp"
#include "scripted_random.hpp"

namespace tw {
namespace {

// Joins kind and area for each target, so one comparison checks which creatures are offered,
// where, and in what order.
std::vector<std::string> kinds(const std::vector<HuntTarget>& targets) {
    std::vector<std::string> out;
    for (const HuntTarget& t : targets) out.push_back(t.kind + " @" + t.area_id);
    return out;
}

TEST(QuestTargets, ChampionsAndSettlements) {
    // A champion needs both the elite flag and a proper name that isn't blank. The cases below
    // take away one of the two, then give both the wrong type.
    EXPECT_TRUE(is_champion(Json::parse(R"({"elite": true, "proper_name": "Old Mudlark"})")));
    EXPECT_FALSE(is_champion(Json::parse(R"({"elite": true})")));
    EXPECT_FALSE(is_champion(Json::parse(R"({"elite": true, "proper_name": "  "})")));
    EXPECT_FALSE(is_champion(Json::parse(R"({"elite": false, "proper_name": "Old Mudlark"})")));
    EXPECT_FALSE(is_champion(Json::parse(R"({"elite": "yes please", "proper_name": 5})")));

    // One creature with a behaviour from this set makes the whole area a settlement. Creatures may
    // come as an object or an array; entries that aren't records are passed over, and a value of
    // another shape is no settlement.
    std::set<std::string> services{"MOBMASTER", "SHOPKEEPER"};
    EXPECT_TRUE(
        is_settlement(Json::parse(R"({"a": {"behavior": "NORMAL"}, "b": {"behavior": "SHOPKEEPER"}})"), services));
    EXPECT_TRUE(is_settlement(Json::parse(R"([{"behavior": "MOBMASTER"}])"), services));
    EXPECT_FALSE(is_settlement(Json::parse(R"({"a": {"behavior": "GUARD"}, "b": 5})"), services));
    EXPECT_FALSE(is_settlement(Json::parse(R"("town")"), services));
}

// Which creatures qualify at level 5 (not as champions unless asked).
struct QuarryCase {
    const char* label;
    const char* mob;
    // The mode being asked for, not a property of the creature: true means that only champions are
    // wanted.
    bool champion;
    bool eligible;
};

// A level must be a number equal to the rung, so 5.0 passes while the text 5 and a missing level
// don't. Missing movement or behaviour is no obstacle. A champion also counts as ordinary quarry,
// but ordinary creatures don't qualify in champion mode.
const QuarryCase QUARRY_CASES[] = {
    {"PlainCreatureAtTheRung", R"({"level": 5, "movement": "WANDER", "behavior": "NORMAL"})", false, true},
    {"FractionalLevelIsWhole", R"({"level": 5.0})", false, true},
    {"OtherLevel", R"({"level": 6})", false, false},
    {"LevelAsText", R"({"level": "5"})", false, false},
    {"NoLevel", R"({})", false, false},
    {"Explorer", R"({"level": 5, "movement": "EXPLORE"})", false, false},
    {"ServiceCharacter", R"({"level": 5, "behavior": "MOBMASTER"})", false, false},
    {"ChampionOutsideChampionMode", R"({"level": 5, "elite": true, "proper_name": "Rook"})", false, true},
    {"ChampionModeWantsChampions", R"({"level": 5})", true, false},
    {"ChampionInChampionMode", R"({"level": 5, "elite": true, "proper_name": "Rook"})", true, true},
};

class Quarry : public ::testing::TestWithParam<QuarryCase> {};

TEST_P(Quarry, Eligibility) {
    const QuarryCase& c = GetParam();
    // MOBMASTER is the only service behaviour passed in, which is what rules out the
    // ServiceCharacter row.
    EXPECT_EQ(is_eligible_quarry(Json::parse(c.mob), 5, c.champion, {"MOBMASTER"}), c.eligible);
}

INSTANTIATE_TEST_SUITE_P(Cases, Quarry, ::testing::ValuesIn(QUARRY_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(QuestTargets, HuntsSkipTownsExplorersAndServiceCharacters) {
    test::QuestWorld qw;
    World& world = qw.world();
    std::vector<HuntTarget> at5 = huntable(world, &qw.assets(), 5);
    // Areas in sorted order (den, marsh, test-hub, wilds); the hub is a settlement; the rover roams; the
    // two wolves are one kind, offered once from its first placement.
    EXPECT_EQ(kinds(at5), (std::vector<std::string>{"000/000/town guard @marsh", "100/000/grey wolf @wilds",
                                                    "000/000/bandit @wilds"}));
    // The order is fixed by the comparison above, so index 1 is the wolf.
    EXPECT_EQ(at5[1].name, "grey wolf");
    EXPECT_EQ(at5[1].level, 5);
    EXPECT_EQ(kinds(huntable(world, &qw.assets(), 7)), std::vector<std::string>{"101/000/cave spider @den"});
    // The bog king is a champion and is still listed when champions aren't asked for; the call
    // below, with the flag set, leaves only him.
    EXPECT_EQ(kinds(huntable(world, &qw.assets(), 10)),
              (std::vector<std::string>{"000/001/bog troll @marsh", "000/001/bog king @marsh"}));
    EXPECT_EQ(kinds(huntable(world, &qw.assets(), 10, true)), std::vector<std::string>{"000/001/bog king @marsh"});
    EXPECT_TRUE(huntable(world, &qw.assets(), 8).empty());
    // Level 5 has ordinary quarry but no champion, so champion mode returns nothing instead of
    // falling back.
    EXPECT_TRUE(huntable(world, &qw.assets(), 5, true).empty());
    // Asking never brought an area to life.
    EXPECT_TRUE(world.areas().empty());
}

TEST(QuestTargets, WithoutABehaviourRegistryNothingIsATown) {
    test::QuestWorld qw;
    // Without assets no behaviour is known to be a service, so the hub is no longer skipped and
    // its rat appears among the offers.
    std::vector<std::string> at5 = kinds(huntable(qw.world(), nullptr, 5));
    EXPECT_NE(std::find(at5.begin(), at5.end(), "100/000/cellar rat @test-hub"), at5.end());
}

TEST(QuestTargets, PickIsUniformAmongTheOffers) {
    test::QuestWorld qw;
    test::ScriptedRandom rng;
    // Scripts a draw of 2 out of 3, which selects the third level 5 offer, the bandit.
    rng.below_value(2, 3);
    auto pick = pick_hunt_target(qw.world(), &qw.assets(), 5, rng);
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->kind, "000/000/bandit");
    // One offer needs no draw; none gives nothing.
    EXPECT_EQ(pick_hunt_target(qw.world(), &qw.assets(), 7, rng)->name, "cave spider");
    EXPECT_FALSE(pick_hunt_target(qw.world(), &qw.assets(), 30, rng).has_value());
    // The only scripted draw went to the first pick.
    EXPECT_TRUE(rng.exhausted());
}

}  // namespace
}  // namespace tw
