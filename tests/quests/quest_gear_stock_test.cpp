/*
 * Checks how the stock of quest gear is built: one piece for each pair of line and slot, picked
 * from items that a generator draws. Most tests replace the generator with DealtWeapons, which
 * deals a fixed list, so that the choice by cost and score can be worked out by hand. The last
 * test uses the real data tables and expects every pair to be filled, with the same result on a
 * second build.
 */
#include "quests/quest_gear_stock.hpp"

#include <gtest/gtest.h>

#include <map>

#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "source_dir.hpp"

namespace tw {
namespace {

struct ShapeCase {
    const char* name;
    const char* base;
    const char* line;
    bool suits;
};

class QuestGearWeaponShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(QuestGearWeaponShape, EachLineWieldsItsOwnKindOfWeapon) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(weapon_suits_line(c.base, c.line), c.suits);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, QuestGearWeaponShape,
    ::testing::Values(ShapeCase{"OracleStaff", "quarterstaff", "Oracle", true}, ShapeCase{"OracleSceptre", "sceptre", "Oracle", true},
                      ShapeCase{"OracleNotSword", "sabre", "Oracle", false}, ShapeCase{"StalkerBow", "longbow", "Stalker", true},
                      ShapeCase{"StalkerDirk", "dirk", "Stalker", true}, ShapeCase{"StalkerNotMace", "mace", "Stalker", false},
                      ShapeCase{"WardenMace", "mace", "Warden", true}, ShapeCase{"WardenNotDagger", "dagger", "Warden", false},
                      ShapeCase{"WardenNotWand", "wand", "Warden", false}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// The trait is matched whatever its case. A single negative bonus is enough, even beside a larger
// positive one: brawn 3 with sense -1 is cursed.
TEST(QuestGearStock, ACurseIsTheTraitOrAnyPenalty) {
    EXPECT_TRUE(is_cursed_piece(Json::parse(R"({"traits": ["magic", "Cursed"]})")));
    EXPECT_TRUE(is_cursed_piece(Json::parse(R"({"bonus": {"brawn": 3, "sense": -1}})")));
    EXPECT_FALSE(is_cursed_piece(Json::parse(R"({"bonus": {"brawn": 3}, "traits": ["magic"]})")));
}

// A generator that deals weapons from a list, round and round, and nothing else.
class DealtWeapons : public ItemGenerator {
public:
    explicit DealtWeapons(std::vector<Json> weapons) : ItemGenerator("/nonexistent"), weapons_(std::move(weapons)) {}
    Json generate_item(int64_t, RandomSource&, std::string_view category, std::string_view) const override {
        // Null stands for an empty draw, so slots other than the weapon find nothing to choose
        // from.
        if (category != "weapon" || weapons_.empty()) return nullptr;
        return weapons_[next_++ % weapons_.size()];
    }

private:
    std::vector<Json> weapons_;
    // Mutable because generate_item is const and still has to move on to the next weapon. The
    // index wraps round, so the list may be shorter than the number of draws.
    mutable size_t next_ = 0;
};

Json weapon(const char* base, int64_t cost, int64_t brawn, int64_t fitness = 0) {
    return Json{{"name", base}, {"base_name", base}, {"item_type", "WEAPON"}, {"wear_location", "weapon"}, {"cost", cost},
                {"bonus", {{"brawn", brawn}, {"fitness", fitness}}}, {"description", "A plain weapon."}};
}

// The result points into stock.items, so it is good only while that stock lives and its list is
// unchanged. Null means no piece was made for that id.
const Json* ware(const QuestGearStock& stock, const std::string& id) {
    for (const Json& item : stock.items)
        if (get_str(item, "id") == id) return &item;
    return nullptr;
}

TEST(QuestGearStock, TheDearestQuarterIsSearchedFirstForTheBestScore) {
    // Eight maces: the top quarter by cost (the two dearest) is searched first, so the cheap mace with
    // the highest score loses to the dearer of the two that score the same.
    DealtWeapons generator({weapon("mace", 10, 9), weapon("mace", 20, 1), weapon("mace", 30, 1), weapon("mace", 40, 1),
                            weapon("mace", 50, 1), weapon("mace", 60, 1), weapon("mace", 70, 0, 2), weapon("mace", 80, 2)});
    QuestGearStock stock = build_quest_gear_stock(generator, "qg");
    const Json* warden = ware(stock, "qg-warden-weapon");
    ASSERT_NE(warden, nullptr);
    EXPECT_EQ(get_int(*warden, "cost"), 80);
    EXPECT_EQ(get_str(*warden, "name"), "Warden's mace");
    EXPECT_EQ(get_str(*warden, "identified_name"), "Warden's mace");
    // The price in quest_cost comes from the slot, 200 for a weapon, and stands beside the drawn
    // item's own cost of 80.
    EXPECT_EQ(get_int(*warden, "quest_cost"), 200);
    EXPECT_EQ(get_str(*warden, "quest_line"), "Warden");
    EXPECT_EQ(get_str(*warden, "description"), "A plain weapon. Earned, not bought -- the mark of a Warden.");
    // The default is true, so this passes only if the flag was really written as false.
    EXPECT_FALSE(get_bool(*warden, "random", true));
    // No staff, no bow and no armour in any draw: those pairs are reported, not filled.
    EXPECT_EQ(ware(stock, "qg-oracle-weapon"), nullptr);
    EXPECT_EQ(stock.items.size(), 1u);
    // One piece made and 29 errors account for all 30 pairs of line and slot.
    EXPECT_EQ(stock.errors.size(), 29u);
    EXPECT_EQ(stock.errors.front(), "no Warden piece for the torso slot in 7 draws");
}

TEST(QuestGearStock, TheMarkOfALineTakesTheArticleItsNameWants) {
    Json staff = weapon("staff", 50, 0);
    // Replaces the bonus from weapon(), which offers just brawn and fitness, with one that counts
    // for an Oracle.
    staff["bonus"] = Json{{"smarts", 4}};
    DealtWeapons generator(std::vector<Json>{staff});
    QuestGearStock stock = build_quest_gear_stock(generator, "qg");
    const Json* oracle = ware(stock, "qg-oracle-weapon");
    ASSERT_NE(oracle, nullptr);
    EXPECT_EQ(get_str(*oracle, "description"), "A plain weapon. Earned, not bought -- the mark of an Oracle.");
}

TEST(QuestGearStock, AScoreOfNothingInTheDearCutFallsBackToTheCheaperHalf) {
    // The dearest quarter of four is the single axe at 40, which scores nothing. The search then
    // has to widen, and the axe at 30 is the only one with a score.
    DealtWeapons generator({weapon("axe", 10, 0), weapon("axe", 20, 0), weapon("axe", 30, 3), weapon("axe", 40, 0)});
    QuestGearStock stock = build_quest_gear_stock(generator, "qg");
    ASSERT_NE(ware(stock, "qg-warden-weapon"), nullptr);
    EXPECT_EQ(get_int(*ware(stock, "qg-warden-weapon"), "cost"), 30);
}

TEST(QuestGearStock, TheShippedTablesFillEverySlotOfEveryLineTheSameWayEachTime) {
    ItemGenerator generator(std::filesystem::path(TW_SOURCE_DIR) / "data");
    QuestGearStock stock = build_quest_gear_stock(generator, "qg");
    EXPECT_EQ(stock.errors, std::vector<std::string>{});
    ASSERT_EQ(stock.items.size(), quest_gear_lines().size() * quest_gear_slots().size());
    std::map<std::string, const QuestGearSlot*> slots;
    for (const QuestGearSlot& slot : quest_gear_slots()) slots[slot.name] = &slot;
    for (const Json& item : stock.items) {
        std::string id = get_str(item, "id");
        // Takes the text after the last hyphen, so qg-warden-weapon gives weapon. A slot name with
        // a hyphen in it would break this.
        std::string slot = id.substr(id.rfind('-') + 1);
        // Must come before the lookups below: operator[] would add a null pointer for an unknown
        // slot, which would then be dereferenced.
        ASSERT_TRUE(slots.count(slot)) << id;
        EXPECT_EQ(get_int(item, "quest_cost"), slots[slot]->cost) << id;
        EXPECT_EQ(get_str(item, "wear_location"), slots[slot]->location) << id;
        EXPECT_FALSE(is_cursed_piece(item)) << id;
        EXPECT_EQ(get_int(item, "item_level"), QUEST_GEAR_LEVEL) << id;
        EXPECT_EQ(get_str(item, "name").find('_'), std::string::npos) << id;
    }
    QuestGearStock again = build_quest_gear_stock(generator, "qg");
    // Stops the test if the sizes differ, since the loop indexes both lists by the first one's
    // size.
    ASSERT_EQ(again.items.size(), stock.items.size());
    for (size_t i = 0; i < stock.items.size(); ++i) EXPECT_EQ(again.items[i], stock.items[i]);
}

}  // namespace
}  // namespace tw
