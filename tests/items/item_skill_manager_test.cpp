/*
 * Plays item use out in a small test world and pins down what each use costs, what it says and
 * when it is refused. A fixture swaps the skill system for a recorder, so a test gives an item,
 * uses it, then reads the recorded cast, the last message, the charges and the cooldown. Cooldowns
 * run down only as the tests tick the manager, so two uses of one category need ticks between
 * them. A table of cases fixes the order in which refusals win over one another. Later tests cover
 * worn items, whose traits come and go with equipping, and the last one runs uses through the real
 * skill system.
 */
#include "items/item_skill_manager.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "data/utilities.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "item_fixture.hpp"

namespace tw {
namespace {

// The spell tier of 2 and the skill level of 4 differ on purpose: they come back as the cast's
// learn_level and level, so a mix-up of the two would show.
constexpr const char* WAND = R"({"id": "wand1", "name": "ashwood wand", "item_type": "WAND", "spell_tier": 2,
  "skills": [{"skill_id": "bolt", "skill_level": 4, "charges": 3, "target_type": "TARGET"}]})";
// The two potions differ only in id, which lets a test drink one and see the cooldown on the
// other.
constexpr const char* POTION_A = R"({"id": "pot_a", "name": "mending draught", "item_type": "POTION",
  "skills": [{"skill_id": "mend", "charges": 1}]})";
constexpr const char* POTION_B = R"({"id": "pot_b", "name": "mending draught", "item_type": "POTION",
  "skills": [{"skill_id": "mend", "charges": 1}]})";
constexpr const char* SCROLL = R"({"id": "scroll1", "name": "scroll of sparks", "item_type": "SCROLL",
  "skills": [{"skill_id": "bolt", "charges": 1, "target_type": "SELF"}]})";
constexpr const char* FLIGHT_RING = R"({"id": "ring_wings", "name": "feather ring", "item_type": "JEWELRY",
  "wear_location": "finger", "skills": [{"skill_id": "flight_gift", "target_type": "PASSIVE", "duration": -1}]})";

// A game whose skill system fires every cast (recording it) and whose fight can be scripted.
class ItemUse : public ::testing::Test {
protected:
    void SetUp() override {
        w.start();
        ItemSkillManager& s = w.item_skills();
        // Stands in for the skill system. The throw comes before the push, so a failed cast leaves
        // no entry in casts and tests can count successful ones by its size.
        s.hooks.fire = [this](const ItemCast& cast) {
            if (fail_with) throw std::runtime_error(fail_with);
            casts.push_back(cast);
            return true;
        };
        // The combat hooks read the fixture's fields when they are called, so a test can change
        // in_combat or acted at any point and the next use sees it.
        s.hooks.in_combat = [this] { return in_combat; };
        s.hooks.acted_this_round = [this] { return acted; };
        s.hooks.mark_acted = [this] { acted = true; };
        // The rat stands on (22, 13), the tile most tests aim at. Moving it would turn their casts
        // into invalid targets.
        w.game().world().current_area()->mobs.push_back(
            std::make_shared<Json>(Json{{"id", "rat"}, {"name", "rat"}, {"grid_x", 22}, {"grid_y", 13}, {"hp", 5}}));
    }
    ItemSkillManager& skills() { return w.item_skills(); }
    // Runs n ticks. The tick number starts again from 0 on each call, so what adds up is the
    // number of calls: rounds(2) and then rounds(1) make the three ticks that clear a fresh
    // cooldown.
    void rounds(int n) {
        for (int i = 0; i < n; ++i) skills().on_tick(i);
    }

    test::ItemWorld w;
    std::vector<ItemCast> casts;
    // While this is set, the fire hook throws it as the error text; null lets casts succeed.
    const char* fail_with = nullptr;
    bool in_combat = false;
    // Set by the mark_acted hook and not cleared by rounds(), so a test with several uses in one
    // fight has to reset it itself.
    bool acted = false;
};

TEST_F(ItemUse, AThreeChargeWandCrumblesOnItsThirdUse) {
    w.give(WAND);
    for (int use = 1; use <= 3; ++use) {
        ASSERT_TRUE(skills().use_item_skill("wand1", 0, std::make_pair(22, 13))) << w.last_message();
        // The counts go 3 - 1 = 2, then 3 - 2 = 1. After the third use the wand has left the pack,
        // so there is no count to read.
        if (use < 3) {
            EXPECT_EQ(skills().get_current_charges("wand1", 0), 3 - use);
        }
        // A use puts wands on a cooldown of 3 ticks. Without this wait the next pass would be
        // refused for the cooldown.
        rounds(3);
    }
    EXPECT_EQ(w.last_message(), "Ashwood wand crumbles to dust, all charges exhausted.");
    EXPECT_FALSE(w.player().has_item("wand1"));
    ASSERT_FALSE(w.tracked.empty());
    EXPECT_EQ(w.tracked.back().item["status"], "respawn_pool");
    EXPECT_FALSE(w.tracked.back().item.contains(ItemSkillManager::CHARGES_KEY));  // it comes back whole
    // The fourth use has nothing to use.
    EXPECT_EQ(skills().use_block_reason("wand1"), "You don't have that item.");
    EXPECT_FALSE(skills().use_item_skill("wand1", 0, std::make_pair(22, 13)));

    // Stops the test here if a cast is missing, since the lines below index into the list.
    ASSERT_EQ(casts.size(), 3u);
    const ItemCast& cast = casts[0];
    EXPECT_EQ(cast.skill["skill_id"], "bolt");
    // The delivered skill has its cost, resource and cooldown cleared: the item's charge pays for
    // the cast.
    EXPECT_EQ(cast.skill["resource_cost"], 0);
    EXPECT_TRUE(cast.skill["resource_type"].is_null());
    EXPECT_EQ(cast.skill["cooldown_ticks"], 0);
    EXPECT_EQ(cast.learn_level, 2);
    EXPECT_EQ(cast.level, 4);
    ASSERT_TRUE(cast.target.record());
    EXPECT_EQ(get_str(*cast.target.record(), "id"), "rat");
    EXPECT_EQ(get_item_id(cast.item), "wand1");
}

// A spent one-charge wand is gone from the pack; its copy in the item cache must not fire it again,
// whether the driver asks at once or the aim mode asks later without re-checking.
TEST_F(ItemUse, ASpentItemNoLongerHeldCannotFire) {
    constexpr const char* ONE_SHOT = R"({"id": "wand_once", "name": "splinter wand", "item_type": "WAND",
      "skills": [{"skill_id": "bolt", "charges": 1, "target_type": "TARGET"}]})";
    w.game().assets().register_item(*w.give(ONE_SHOT));  // the cache keeps a copy, as for any authored item
    ASSERT_TRUE(skills().use_item_skill("wand_once", 0, std::make_pair(22, 13))) << w.last_message();
    ASSERT_FALSE(w.player().has_item("wand_once"));
    // Five ticks outlast the 3-tick wand cooldown, so the refusals below can only come from the
    // item not being held.
    rounds(5);
    EXPECT_FALSE(skills().use_item_skill("wand_once", 0, std::make_pair(22, 13)));
    EXPECT_EQ(w.last_message(), "You don't have that item.");
    EXPECT_EQ(casts.size(), 1u);

    // Held when the aim began, dropped before the click lands.
    w.game().assets().register_item(*w.give(WAND));
    ASSERT_TRUE(w.player().remove_item("wand1"));
    EXPECT_FALSE(skills().use_item_skill("wand1", 0, std::make_pair(22, 13)));
    EXPECT_EQ(casts.size(), 1u);
}

// Tries an empty tile, no tile at all, and the player's own tile. The two refused aims leave all 3
// charges in place.
TEST_F(ItemUse, ATargetedSkillNeedsACreatureOrThePlayerOnTheTile) {
    w.give(WAND);
    EXPECT_FALSE(skills().use_item_skill("wand1", 0, std::make_pair(30, 30)));
    EXPECT_EQ(w.last_message(), "Invalid target for this skill.");
    EXPECT_FALSE(skills().use_item_skill("wand1"));
    EXPECT_EQ(skills().get_current_charges("wand1", 0), 3);
    // The player stands on (20, 13), so the aim resolves to the player. The address is compared to
    // show it is the same object and not a copy.
    ASSERT_TRUE(skills().use_item_skill("wand1", 0, std::make_pair(20, 13)));
    EXPECT_EQ(casts.back().target.player(), &w.player());
}

TEST_F(ItemUse, APotionRestsThePotionsButNotTheScrolls) {
    w.give(POTION_A);
    w.give(POTION_B);
    w.give(SCROLL);
    // The serial serves as a message counter: if it is unchanged after the use, nothing was said.
    int64_t messages = static_cast<int64_t>(w.game().message_serial());
    ASSERT_TRUE(skills().use_item_skill("pot_a"));
    // A one-use potion goes without a word.
    EXPECT_EQ(static_cast<int64_t>(w.game().message_serial()), messages);
    EXPECT_FALSE(w.player().has_item("pot_a"));
    EXPECT_EQ(w.tracked.back().id, "pot_a");
    // Asked through the potion that was not drunk, which shows the cooldown belongs to the item
    // type and not to the single item.
    EXPECT_EQ(skills().category_cooldown_remaining(*w.player().get_inventory_item("pot_b")), 3);

    // Two of the 3 ticks pass, so one remains: the potion is still refused while the scroll, in
    // another category, works. The single tick further down brings it to 0.
    rounds(2);
    EXPECT_FALSE(skills().use_item_skill("pot_b"));
    EXPECT_EQ(w.last_message(), "You just drank a potion -- give it a moment to settle before the next!");
    ASSERT_TRUE(skills().use_item_skill("scroll1"));
    EXPECT_FALSE(w.player().has_item("scroll1"));
    rounds(1);
    EXPECT_TRUE(skills().use_item_skill("pot_b"));
}

// One row of the refusal table: who the player is, what they hold, the state of the fight and the
// cooldown, and the line they should be given.
struct BlockCase {
    const char* name;
    const char* class_id;
    std::string item;      // given to the pack ("" for none)
    std::string item_id;
    int skill_index;
    bool in_combat, acted;
    const char* cooling;   // a category on cooldown, or ""
    const char* expected;  // "" for usable
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const BlockCase& c) { return os << c.name; }

// The record already carries a count of 0 for skill index 0, and that count wins over the 4
// charges the skill was authored with.
const std::string EMPTY_STAFF = R"({"id": "staff1", "name": "oak staff", "item_type": "STAFF", "_skill_charges": {"0": 0},
  "skills": [{"skill_id": "mend", "charges": 4}]})";
const std::string FULL_STAFF = R"({"id": "staff1", "name": "oak staff", "item_type": "STAFF",
  "skills": [{"skill_id": "mend", "charges": 4}]})";
const std::string ORB = R"({"id": "orb1", "name": "glass orb", "item_type": "ORB", "skills": [{"skill_id": "mend", "charges": 2}]})";
// Not marked PASSIVE, so this row shows that a duration alone is enough to make a skill unusable.
const std::string BLADE = R"({"id": "blade", "name": "rune blade", "item_type": "WEAPON", "wear_location": "weapon",
  "skills": [{"skill_id": "bolt", "duration": 300, "target_type": "TARGET"}]})";

// The strings above must stay above: the rows copy them during static initialisation, which runs
// in order of definition within a file. Several rows break more than one rule at once, so the
// expected line tells which check comes first. CooldownBeforeCharges, for one, has a staff with 0
// charges and STAFF cooling, and the cooldown line wins.
const BlockCase BLOCK_CASES[] = {
    {"NotHeldAndUnknown", "000", "", "ghost", 0, false, false, "", "You don't have that item."},
    {"NoSkills", "000", R"({"id": "rock", "name": "rock", "item_type": "MISC"})", "rock", 0, false, false, "",
     "You can't use that."},
    {"RestrictionComesFirst", "003", SCROLL, "scroll1", 0, true, true, "SCROLL",
     "You can't make sense of the arcane script -- scrolls aren't for the likes of you."},
    {"NoWandAlsoBarsStaves", "003", FULL_STAFF, "staff1", 0, false, false, "",
     "You can't channel a staff -- such magic devices aren't for the likes of you."},
    {"NoScrollStillDrinks", "003", POTION_A, "pot_a", 0, false, false, "", ""},
    {"TheRoundBeforeTheCooldown", "000", POTION_A, "pot_a", 0, true, true, "POTION",
     "You've already acted this round -- wait for the next."},
    {"ActingCountsOnlyInAFight", "000", POTION_A, "pot_a", 0, false, true, "", ""},
    {"CooldownBeforeCharges", "000", EMPTY_STAFF, "staff1", 0, true, false, "STAFF",
     "Give it a moment before using another of those."},
    {"ScrollCooldownLine", "000", SCROLL, "scroll1", 0, false, false, "SCROLL",
     "You're still focused from the last scroll -- wait a moment before reading another."},
    {"OrbsShareNoCooldown", "000", ORB, "orb1", 0, false, false, "POTION", ""},
    {"NoSkillAtThatIndex", "000", ORB, "orb1", 1, false, false, "", "You can't use that."},
    {"AWornPassiveIsNeverUsed", "000", FLIGHT_RING, "ring_wings", 0, false, false, "", "You can't use that."},
    {"ADurationIsNeverUsed", "000", BLADE, "blade", 0, false, false, "", "You can't use that."},
    {"NoChargesLeft", "000", EMPTY_STAFF, "staff1", 0, false, false, "", "oak staff has no charges left."},
    {"Usable", "000", FULL_STAFF, "staff1", 0, true, false, "POTION", ""},
};

// ItemUse already derives from Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class BlockReasons : public ItemUse, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockReasons, AreGivenInTheirOrder) {
    const BlockCase& c = GetParam();
    w.become(c.class_id);
    if (!c.item.empty()) w.give(c.item);
    in_combat = c.in_combat;
    acted = c.acted;
    // Seeds a cooldown of 2 through the restore path, so no item has to be used first. The check
    // reads the first character, so cooling must not be null.
    if (*c.cooling) skills().restore_state(Json{{"consumable_cooldowns", {{c.cooling, 2}}}});
    std::optional<std::string> reason = skills().use_block_reason(c.item_id, c.skill_index);
    EXPECT_EQ(reason.value_or(""), c.expected);
    // The yes-or-no answer has to agree with the reason in each row.
    EXPECT_EQ(skills().can_use_item_skill(c.item_id, c.skill_index), !reason.has_value());
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ItemSkillManager, BlockReasons, ::testing::ValuesIn(BLOCK_CASES),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// A worn passive is never used up: trying to use it leaves the ring where it is.
TEST_F(ItemUse, APassiveRingIsNotSpentByTheUsePath) {
    w.give(FLIGHT_RING);
    EXPECT_FALSE(skills().use_item_skill("ring_wings"));
    EXPECT_TRUE(w.player().has_item("ring_wings"));
    // The refusal comes before the fire hook is reached.
    EXPECT_TRUE(casts.empty());
}

// The fight is on so that a successful use would mark the round as acted. The failed one must
// leave the charges, the cooldown and the round untouched.
TEST_F(ItemUse, AnErrorInTheSkillSystemSpendsNothing) {
    w.give(WAND);
    in_combat = true;
    fail_with = "effect handler exploded";
    EXPECT_FALSE(skills().use_item_skill("wand1", 0, std::make_pair(22, 13)));
    EXPECT_EQ(w.last_message(), "Something went wrong using that item -- it was not used up. (Details are in the log.)");
    EXPECT_EQ(skills().get_current_charges("wand1", 0), 3);
    // A full item has no count on its record; the 3 read above comes from the authored charges.
    EXPECT_FALSE(w.player().get_inventory_item("wand1")->contains(ItemSkillManager::CHARGES_KEY));
    EXPECT_EQ(skills().category_cooldown_remaining(*w.player().get_inventory_item("wand1")), 0);
    EXPECT_FALSE(acted);

    // No ticks run before this retry, so it succeeds only if the failure left neither a cooldown
    // nor a spent round behind.
    fail_with = nullptr;
    ASSERT_TRUE(skills().use_item_skill("wand1", 0, std::make_pair(22, 13)));
    EXPECT_TRUE(acted);  // in a fight, a use is the round's action
    EXPECT_EQ(skills().get_current_charges("wand1", 0), 2);
}

TEST_F(ItemUse, TheFirstUseOfADisguisedPotionNamesEveryOneLikeIt) {
    // This is a printf format: %s takes the id. Any other percent sign would need doubling, and
    // the filled text must fit the 512-byte buffer or the JSON is cut short.
    const char* crimson = R"({"id": "%s", "name": "crimson potion", "item_type": "POTION", "appearance": "crimson",
      "identified_name": "potion of Mending", "skills": [{"skill_id": "mend", "charges": 1}]})";
    char buf[512];
    for (const char* id : {"red1", "red2", "red3"}) {
        std::snprintf(buf, sizeof buf, crimson, id);
        w.give(buf);
    }
    ASSERT_TRUE(skills().use_item_skill("red1"));
    EXPECT_EQ(w.last_message(), "You learn this is potion of Mending!");
    EXPECT_EQ(get_str(*w.player().get_inventory_item("red2"), "name"), "potion of Mending");
    EXPECT_TRUE(w.player().is_item_identified("red3"));
    // Lets the potion cooldown from red1 run out before red2 is drunk.
    rounds(3);
    uint64_t serial = w.game().message_serial();
    ASSERT_TRUE(skills().use_item_skill("red2"));
    EXPECT_EQ(w.game().message_serial(), serial);  // no second lesson
}

// Two copies of one ware each keep their own charges.
TEST_F(ItemUse, TwoWandsOfOneIdDoNotShareCharges) {
    RecordPtr first = w.give(WAND);
    ASSERT_TRUE(skills().use_item_skill("wand1", 0, std::make_pair(22, 13)));
    EXPECT_EQ(skills().get_current_charges("wand1", 0), 2);
    auto second = std::make_shared<Json>(Json::parse(WAND));
    // Placed in front so that the lookup by id finds this copy first and reads its full 3. Erasing
    // it uncovers the used wand, still at 2, so the count stays with the record and not with the
    // id.
    w.player().inventory.insert(w.player().inventory.begin(), second);
    EXPECT_EQ(skills().get_current_charges("wand1", 0), 3);
    w.player().inventory.erase(w.player().inventory.begin());
    EXPECT_EQ(skills().get_current_charges("wand1", 0), 2);
}

TEST_F(ItemUse, ChargesAndCooldownsSurviveSavingAndRestoring) {
    w.give(WAND);
    ASSERT_TRUE(skills().use_item_skill("wand1", 0, std::make_pair(22, 13)));
    // Charges are saved by item id and then skill index, cooldowns by category.
    Json saved = skills().save_state();
    EXPECT_EQ(saved["item_skill_states"], Json::parse(R"({"wand1": {"0": {"charges": 2}}})"));
    EXPECT_EQ(saved["consumable_cooldowns"], Json::parse(R"({"WAND": 3})"));
    // A loaded pack whose records lost their count takes it back from the saved state.
    w.player().get_inventory_item("wand1")->erase(ItemSkillManager::CHARGES_KEY);
    // Runs the live cooldown down to 0, so the 3 read after restoring must come from the saved
    // state.
    rounds(3);
    skills().restore_state(saved);
    EXPECT_EQ(skills().get_current_charges("wand1", 0), 2);
    EXPECT_EQ(skills().category_cooldown_remaining(*w.player().get_inventory_item("wand1")), 3);
}

// ---- Worn passives ----

TEST_F(ItemUse, TwoFlightRingsWornAndOneRemovedKeepsFlight) {
    w.give(FLIGHT_RING);
    w.give(FLIGHT_RING);  // a second copy of the same id
    ItemManager& items = w.items();
    // The same id is equipped twice, filling ring_left and ring_right.
    ASSERT_TRUE(items.equip_item("ring_wings"));
    ASSERT_TRUE(items.equip_item("ring_wings"));
    EXPECT_TRUE(w.player().has_trait("flight"));
    // Grants are kept by item id, so both rings share one entry. It has to last until the second
    // ring comes off; dropping it with the first would take flight away too early.
    EXPECT_EQ(skills().passive_grants(), Json::parse(R"({"ring_wings": ["flight"]})"));
    ASSERT_TRUE(items.unequip_item("ring_left"));
    EXPECT_TRUE(w.player().has_trait("flight"));
    ASSERT_TRUE(items.unequip_item("ring_right"));
    EXPECT_FALSE(w.player().has_trait("flight"));
    EXPECT_EQ(skills().passive_grants(), Json::object());
}

// Wears and removes a ring that grants a trait the character already has from class or race.
// Taking the ring off must not strip that other source.
TEST_F(ItemUse, ATraitTheCharacterHasAnywayOutlastsTheRing) {
    struct Case { const char* class_id; const char* ring_skill; const char* trait; } cases[] = {
        {"004", "flight_gift", "flight"},  // the class's own passive skill grants it
        {"000", "drill_gift", "drilled"},  // the race has it
    };
    for (const Case& c : cases) {
        w.become(c.class_id);
        // The skill id is spliced between two raw strings: the first ends with the opening quote
        // of the value and the second begins with its closing quote.
        std::string ring = R"({"id": "r", "name": "ring", "item_type": "JEWELRY", "wear_location": "finger",
          "skills": [{"skill_id": ")" + std::string(c.ring_skill) + R"(", "target_type": "PASSIVE"}]})";
        w.give(ring);
        ASSERT_TRUE(w.items().equip_item("r"));
        ASSERT_TRUE(w.items().unequip_item("ring_left"));
        EXPECT_TRUE(w.player().has_trait(c.trait)) << c.class_id;
        // Both passes use the id "r", so the ring is taken out before the next one is given.
        w.player().remove_item("r");
    }
    // The ring's other gift goes with it.
    EXPECT_FALSE(w.player().has_trait("steady"));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A worn item with one use is not in the pack to be taken away: its use is counted instead.
TEST(ItemUseWorn, AOneUseItemWornIsSpentNotEndless) {
    test::ItemWorld w;
    w.start();
    w.item_skills().hooks.fire = [](const ItemCast&) { return true; };
    w.give(R"({"id": "brooch", "name": "ember brooch", "item_type": "JEWELRY", "wear_location": "neck",
               "skills": [{"skill_id": "mend", "charges": 1}]})");
    ASSERT_TRUE(w.items().equip_item("brooch"));
    ASSERT_TRUE(w.item_skills().use_item_skill("brooch"));
    EXPECT_EQ(w.last_message(), "Ember brooch has no charges remaining.");
    // The spent brooch stays in its slot; only its count drops from 1 to 0, and the next check
    // refuses it for that.
    EXPECT_TRUE(w.player().get_equipped_item("neck"));
    EXPECT_EQ(w.item_skills().use_block_reason("brooch"), "ember brooch has no charges left.");
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Through the real skill system: a potion heals, a wand hurts its target, and the skill manager knows the
// delivering item only while it fires.
TEST(ItemUseFires, PotionHealsAndWandStrikesThroughTheSkillSystem) {
    test::ItemWorld w;
    w.start();
    Player& p = w.player();
    // Starting at 1 leaves room for the heal to show.
    p.current_hp = 1;
    w.give(POTION_A);
    ASSERT_TRUE(w.item_skills().use_item_skill("pot_a")) << w.last_message();
    EXPECT_GT(p.current_hp, 1);
    EXPECT_FALSE(p.has_item("pot_a"));
    EXPECT_EQ(w.game().skill_manager()->_delivery_item, nullptr);

    auto rat = std::make_shared<Json>(Json{{"id", "rat"}, {"name", "rat"}, {"grid_x", 21}, {"grid_y", 13},
                                           {"hp", 500}, {"max_hp", 500}, {"level", 1}});
    w.game().world().current_area()->mobs.push_back(rat);
    w.give(WAND);
    // No ticks pass after the potion, and none are needed: wands and potions cool down separately.
    ASSERT_TRUE(w.item_skills().use_item_skill("wand1", 0, std::make_pair(21, 13))) << w.last_message();
    // Hit or falter, the resolver rolled the wand's Bolt against the rat.
    EXPECT_NE(w.last_message().find("Bolt"), std::string::npos) << w.last_message();
    EXPECT_NE(w.last_message().find("rat"), std::string::npos) << w.last_message();
    EXPECT_EQ(w.item_skills().get_current_charges("wand1", 0), 2);
    // The wand's free copy leaves the class's own Bolt ready.
    EXPECT_EQ(w.game().skill_manager()->get_skill("bolt")->ticks_remaining, 0);
}

}  // namespace
}  // namespace tw
