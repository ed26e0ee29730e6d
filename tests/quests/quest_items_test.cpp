/*
 * Checks which objects can serve as errand targets and how one is chosen for a level. The tests
 * build up from single JSON records (is_errandable), through the ids a creature holds
 * (held_item_ids), to the list of offers that errandable gathers from a test world's areas.
 * pick_errand_target then draws one entry from such a list, with the draw scripted so that the
 * result is fixed.
 */
#include "quests/quest_items.hpp"

#include <gtest/gtest.h>

#include "quest_fixture.hpp"
#include "scripted_random.hpp"

namespace tw {
namespace {

// The label becomes part of the generated test's name, where GoogleTest accepts only letters,
// digits and underscores and needs each one to be different.
struct ItemCase {
    const char* label;
    const char* item;
    bool errandable;
};

// The first four rows pass by type, and a source of mob doesn't stand in the way. ShopStock has
// the same type as the first row and still fails because of its source. The last four fail on
// shape: no id, a name that is blank or not text, and a value that isn't an object.
const ItemCase ITEM_CASES[] = {
    {"Weapon", R"({"id": "a", "name": "notched blade", "item_type": "WEAPON"})", true},
    {"Armour", R"({"id": "a", "name": "cap", "item_type": "ARMOR"})", true},
    {"Jewellery", R"({"id": "a", "name": "ring", "item_type": "JEWELRY"})", true},
    {"Treasure", R"({"id": "a", "name": "idol", "item_type": "TREASURE", "source_type": "mob"})", true},
    {"Key", R"({"id": "a", "name": "key", "item_type": "KEY"})", false},
    {"Consumable", R"({"id": "a", "name": "potion", "item_type": "POTION"})", false},
    {"Container", R"({"id": "a", "name": "chest", "item_type": "CONTAINER"})", false},
    {"Door", R"({"id": "a", "name": "door", "item_type": "DOOR"})", false},
    {"ShopStock", R"({"id": "a", "name": "blade", "item_type": "WEAPON", "source_type": "shopkeeper"})", false},
    {"NoId", R"({"name": "blade", "item_type": "WEAPON"})", false},
    {"BlankName", R"({"id": "a", "name": "  ", "item_type": "WEAPON"})", false},
    {"NameOfWrongType", R"({"id": "a", "name": 7, "item_type": "WEAPON"})", false},
    {"NotARecord", R"("blade")", false},
};

class Errandable : public ::testing::TestWithParam<ItemCase> {};

TEST_P(Errandable, ByTypeAndSource) { EXPECT_EQ(is_errandable(Json::parse(GetParam().item)), GetParam().errandable); }

INSTANTIATE_TEST_SUITE_P(Items, Errandable, ::testing::ValuesIn(ITEM_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(QuestItems, HeldIdsEquipmentThenInventory) {
    // Only non-empty strings count as ids: the number 4, the objects for hat and coin, the null
    // and the empty string are passed over without ending the scan.
    Json mob = Json::parse(R"({"equipment": {"mainhand": "blade", "rings": ["ring1", 4, "ring2"], "head": {"id": "hat"},
                                             "offhand": null},
                               "inventory": ["idol", {"id": "coin"}, "", "bread"]})");
    EXPECT_EQ(held_item_ids(mob), (std::vector<std::string>{"blade", "ring1", "ring2", "idol", "bread"}));
    // A plain string where a collection belongs gives no ids, rather than being read as a single
    // id.
    EXPECT_TRUE(held_item_ids(Json::parse(R"({"equipment": "blade", "inventory": "idol"})")).empty());
}

// Folds key, name and area into one string per offer, so a single vector comparison checks
// contents and order together.
std::vector<std::string> offers(const std::vector<ErrandTarget>& targets) {
    std::vector<std::string> out;
    for (const ErrandTarget& t : targets) out.push_back(t.key + "=" + t.name + " @" + t.area_id);
    return out;
}

TEST(QuestItems, ObjectsHeldByEligibleCreatures) {
    test::QuestWorld qw;
    World& world = qw.world();
    // Level 5: the town's guard spear is in a settlement, the rover's staff is a roamer's; the bandit's
    // key and bread are no errand objects; the ring's name is trimmed.
    EXPECT_EQ(offers(errandable(world, &qw.assets(), 5)),
              (std::vector<std::string>{"bandit-blade=notched blade @wilds", "bandit-ring=Tin Ring @wilds",
                                        "bandit-cap=leather cap @wilds"}));
    // Level 10: the troll's tin ring is a new name at this level; the champion's crown.
    EXPECT_EQ(offers(errandable(world, &qw.assets(), 10)),
              (std::vector<std::string>{"marsh-tin-ring=tin ring @marsh", "marsh-crown=reed crown @marsh"}));
    // The champion flag narrows level 10 to the crown; the troll's ring drops out.
    EXPECT_EQ(offers(errandable(world, &qw.assets(), 10, true)),
              std::vector<std::string>{"marsh-crown=reed crown @marsh"});
    EXPECT_EQ(offers(errandable(world, &qw.assets(), 7)), std::vector<std::string>{"den-fang=spider fang @den"});
    EXPECT_TRUE(errandable(world, &qw.assets(), 6).empty());  // the bear holds nothing
    // The scans above must not load an area into the world as a side effect.
    EXPECT_TRUE(world.areas().empty());
}

TEST(QuestItems, EachNameIsOfferedOnceByItsFirstHolder) {
    test::QuestWorld qw;
    // Written before the first scan, so the scan sees these two spiders. Their idols differ only
    // in case and a trailing space and count as one name, kept with the first holder's id and
    // spelling. The second spider still offers its cup, because repeats are dropped by name and
    // not by holder.
    qw.dir.write("areas/den.area", test::quest_area("Den", R"([
        {"id": "den-a", "name": "spider", "level": 7, "inventory": ["den-idol-1"]},
        {"id": "den-b", "name": "spider", "level": 7, "inventory": ["den-idol-2", "den-cup"]}])",
        R"([{"id": "den-idol-1", "name": "Onyx Idol", "item_type": "TREASURE"},
            {"id": "den-idol-2", "name": "onyx idol ", "item_type": "TREASURE"},
            {"id": "den-cup", "name": "silver cup", "item_type": "TREASURE"}])"));
    EXPECT_EQ(offers(errandable(qw.world(), &qw.assets(), 7)),
              (std::vector<std::string>{"den-idol-1=Onyx Idol @den", "den-cup=silver cup @den"}));
    test::ScriptedRandom rng;
    // Scripts a draw of 1 out of 2, which selects the second offer.
    rng.below_value(1, 2);
    EXPECT_EQ(pick_errand_target(qw.world(), &qw.assets(), 7, rng)->key, "den-cup");
    EXPECT_FALSE(pick_errand_target(qw.world(), &qw.assets(), 9, rng).has_value());
    EXPECT_TRUE(rng.exhausted());
}

}  // namespace
}  // namespace tw
