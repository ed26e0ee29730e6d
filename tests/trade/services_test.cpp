/*
 * Exercises the paid services for identifying items, lifting or reversing curses, learning skills
 * and healing against a real game world. Each test puts items or a purse on the player, calls a
 * service with the shared game services, then checks the return value, the remaining money and the
 * last message together. The curse services take an offer worked out beforehand, so a test can let
 * the world change between offer and payment. Refusals are checked as closely as successes,
 * because a refused service must leave the money as it was.
 */
#include "trade/services.hpp"

#include <gtest/gtest.h>

#include "item_fixture.hpp"
#include "skills/skill_manager.hpp"

namespace tw {
namespace {

// Authored items (so the item cache knows their values) handed to the player.
const char* AUTHORED = R"([
  {"id": "orb-a", "name": "dim orb", "item_type": "ORB", "cost": 100, "x": 1, "y": 1},
  {"id": "orb-b", "name": "dull orb", "item_type": "ORB", "cost": 100, "x": 1, "y": 1},
  {"id": "orb-c", "name": "grey orb", "item_type": "ORB", "cost": 150, "x": 1, "y": 1},
  {"id": "pot-1", "name": "healing draught", "item_type": "POTION", "appearance": "murky", "cost": 20, "x": 1, "y": 1},
  {"id": "pot-2", "name": "healing draught", "item_type": "POTION", "appearance": "murky", "cost": 20, "x": 1, "y": 1},
  {"id": "hex-ring", "name": "hexed ring", "item_type": "RING", "cost": 40, "traits": ["cursed"], "x": 1, "y": 1},
  {"id": "hex-blade", "name": "hexed blade", "item_type": "WEAPON", "cost": 100, "traits": ["cursed"],
   "bonus": {"brawn": -2}, "x": 1, "y": 1}
])";

// The player starts as a level 5 Fighter, between the kit's level 1 bolt and its level 10
// flight_gift, which leaves one kit skill still to be taught. Tests that need another level call
// become again.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fighter whose kit holds a level-10 skill, to be taught early.
        w.w.dir.write("data/classes.json", R"([{"id": "000", "name": "Fighter", "player_allowed": true,
            "skills": {"bolt": 1, "flight_gift": 10}}])");
        // The four skills cover the cases the services must tell apart: a plain attack, a passive
        // that grants a trait, a buff on oneself that can be sold as a blessing, and an
        // enemy-targeted skill that a healer may list but cannot grant.
        w.w.dir.write("data/skills.json", R"([
          {"skill_id": "bolt", "name": "Bolt", "skill_type": "damage", "target_type": "enemy", "min_damage": 3, "max_damage": 5},
          {"skill_id": "flight_gift", "name": "gift of flight", "skill_type": "passive", "target_type": "passive",
           "grants_traits": ["flight"]},
          {"skill_id": "warm_glow", "name": "warm glow", "skill_type": "buff", "target_type": "self",
           "effect_type": "damage_dealt", "effect_value": 5, "duration_ticks": 20},
          {"skill_id": "bolt_gift", "name": "Bolt Gift", "skill_type": "damage", "target_type": "enemy"}
        ])");
        w.start(AUTHORED);
        w.become("000", 5);
    }
    // The authored item, taken into the pack.
    RecordPtr hold(const std::string& id) {
        // The pack item is built from the authored record's text, so it keeps the id under which
        // the item cache knows its value. An id that was not authored gives null, and callers that
        // use the result must pass one from the list above.
        for (const RecordPtr& item : w.hub().items)
            if (get_item_id(item) == id) return w.give(item->dump());
        return nullptr;
    }
    GameServices& s() { return w.game().services(); }

    test::ItemWorld w;
};

// The fee is 30 percent of the value in these cases: 30 for each orb worth 100 and 45 for the one
// worth 150, 105 in all. With 100 gold two orbs could be paid for, yet none is identified and
// nothing is taken.
TEST_F(ServicesTest, IdentificationIsAllOrNothing) {
    hold("orb-a");
    hold("orb-b");
    hold("orb-c");
    std::vector<std::string> ids = unidentified_items(s());
    ASSERT_EQ(ids, (std::vector<std::string>{"orb-a", "orb-b", "orb-c"}));
    EXPECT_EQ(identify_cost(s(), "orb-c"), 45);

    w.player().money = 100;
    // A refused result still carries the full cost of 105 with a count of 0, so the caller can
    // tell what was asked for.
    IdentifyResult refused = identify_items(s(), ids);
    EXPECT_EQ(refused.count, 0);
    EXPECT_EQ(refused.cost, 105);
    EXPECT_EQ(w.player().money, 100);
    EXPECT_EQ(unidentified_items(s()).size(), 3u);
    // The message needs the number of items requested as well as the result, since a count of 0
    // alone cannot tell an empty selection from a purse that is too small.
    EXPECT_EQ(identify_message(ids.size(), refused), "You don't have enough gold!");
    EXPECT_EQ(identify_message(0, IdentifyResult{}), "No items selected for identification.");

    w.player().money = 105;
    IdentifyResult done = identify_items(s(), ids);
    EXPECT_EQ(done.count, 3);
    EXPECT_EQ(w.player().money, 0);
    EXPECT_TRUE(unidentified_items(s()).empty());
    EXPECT_EQ(identify_message(ids.size(), done), "The Lorekeeper identified 3 item(s) for 105 gold.");
}

// Both draughts share the murky appearance. One fee of 6, which is 30 percent of 20, is charged
// for pot-1, and pot-2 becomes known with it at no further cost.
TEST_F(ServicesTest, IdentifyingALookRevealsEveryItemOfThatLook) {
    hold("pot-1");
    hold("pot-2");
    ASSERT_EQ(unidentified_items(s()).size(), 2u);
    w.player().money = 6;
    EXPECT_EQ(identify_items(s(), {"pot-1"}).count, 1);
    EXPECT_EQ(w.player().money, 0);
    EXPECT_TRUE(unidentified_items(s()).empty());
}

// Lifting both curses costs 500 + 800 = 1300. Only the blade is reversible: it carries a negative
// bonus that can be turned, while the ring has no bonus at all.
TEST_F(ServicesTest, WitchPricesAndWhatLiftingReallyCharged) {
    hold("hex-ring");
    hold("hex-blade");
    CurseOffer offer = curse_offer(s());
    EXPECT_EQ(w.items().curse_removal_cost("hex-ring"), 500);
    EXPECT_EQ(w.items().curse_removal_cost("hex-blade"), 800);
    EXPECT_EQ(w.items().affix_flip_cost("hex-blade"), 1500);
    EXPECT_EQ(offer.lift_total, 1300);
    EXPECT_EQ(offer.reversible, (std::vector<std::string>{"hex-blade"}));

    w.player().money = 1299;
    EXPECT_FALSE(lift_all_curses(s(), offer));
    EXPECT_EQ(w.last_message(), "Not enough gold: lifting costs 1300, you have 1299 (need 1 more).");
    EXPECT_EQ(w.player().money, 1299);

    // The ring's curse goes another way after the offer was made: it is not charged for.
    ASSERT_TRUE(w.items().uncurse_item("hex-ring"));
    // The old offer still lists the ring and its total of 1300, but the charge is worked out from
    // the curses really lifted: 2000 - 800 leaves 1200.
    w.player().money = 2000;
    EXPECT_TRUE(lift_all_curses(s(), offer));
    EXPECT_EQ(w.last_message(), "The Witch lifts 1 curse(s) for 800 gold.");
    EXPECT_EQ(w.player().money, 1200);
    EXPECT_FALSE(lift_all_curses(s(), curse_offer(s())));
    EXPECT_EQ(w.last_message(), "The Witch senses no curse upon you.");
}

// The pointer from hold is the record in the pack, so the turned bonus shows through it: brawn
// goes from -2 to 2. The price of 1500 leaves 100 of the 1600, and a fresh offer then finds
// nothing to reverse.
TEST_F(ServicesTest, ReversingTakesTheTotalAndTurnsTheBonus) {
    RecordPtr blade = hold("hex-blade");
    w.player().money = 1600;
    EXPECT_TRUE(reverse_all_curses(s(), curse_offer(s())));
    EXPECT_EQ(w.last_message(), "The Witch turns 1 curse(s) to your favor for 1500 gold!");
    EXPECT_EQ(w.player().money, 100);
    EXPECT_EQ((*blade)["bonus"]["brawn"], 2);
    EXPECT_FALSE(reverse_all_curses(s(), curse_offer(s())));
    EXPECT_EQ(w.last_message(), "The Witch finds no curse worth turning.");
}

// The skill sits in the Fighter's kit at level 10 and the player is level 5, so the trainer sells
// it ahead of time. The price is checked at 49, one gold short, and then at 60.
TEST_F(ServicesTest, TrainerTeachesAHigherKitSkillEarly) {
    Json trainer = Json::parse(R"({"behavior": "TRAINER", "trains_skill": "flight_gift", "train_cost": 50})");
    w.player().money = 49;
    EXPECT_FALSE(teach_skill(s(), trainer));
    EXPECT_EQ(w.last_message(), "You need 50 gold to learn Gift of flight.");
    w.player().money = 60;
    ASSERT_TRUE(teach_skill(s(), trainer));
    EXPECT_EQ(w.last_message(), "You pay 50 gold and learn Gift of flight!");
    EXPECT_EQ(w.player().money, 10);
    EXPECT_TRUE(w.player().has_trait("flight")) << "a taught passive works at once";
    EXPECT_TRUE(w.game().skill_manager()->knows_skill(Entity(&w.player()), "flight_gift"));
    EXPECT_EQ(w.player().get_field("learned_skills").value_or(Json()), Json::array({"flight_gift"}))
        << "the save's field holds the taught skill";
    EXPECT_FALSE(teach_skill(s(), trainer));
    EXPECT_EQ(w.last_message(), "You already know Gift of flight.");

    // The lesson is wiped before the level rises to 10, so here the kit itself makes the skill
    // known. The trainer must refuse in that case too, or the player would pay for something
    // already owned.
    w.player().learned_skills.clear();
    w.become("000", 10);
    EXPECT_FALSE(teach_skill(s(), trainer));
    EXPECT_EQ(w.last_message(), "You already know Gift of flight.");
    EXPECT_FALSE(teach_skill(s(), Json::parse(R"({"trains_skill": "no_such_skill"})")));
    EXPECT_EQ(w.last_message(), "The trainer has nothing to teach you.");
    // A negative price teaches for nothing; it never pays the player.
    w.become("000", 5);
    w.player().learned_skills.clear();
    w.player().money = 0;
    EXPECT_TRUE(teach_skill(s(), Json::parse(R"({"trains_skill": "flight_gift", "train_cost": -100})")));
    EXPECT_EQ(w.player().money, 0);
}

// The purse runs through the whole test, so the order of the steps matters: 100 - 10 for healing
// is 90, less 50 for mana is 40, less 30 for the blessing is 10, which is too little for a second
// one.
TEST_F(ServicesTest, HealerRestoresAndSellsBlessings) {
    Json healer = Json::parse(R"({"behavior": "HEALER", "blessings": ["warm_glow", "bolt_gift"], "blessing_cost": 30})");
    Player& p = w.player();
    p.current_hp = p.max_hp;
    EXPECT_FALSE(restore_health(s(), healer));
    EXPECT_EQ(w.last_message(), "The Healer says: \"You are already hale and whole.\"");
    // Seven missing points cost 10 gold, so a purse of 9 is one short.
    p.current_hp = p.max_hp - 7;
    p.money = 9;
    EXPECT_EQ(heal_cost(p, healer), 10);
    EXPECT_FALSE(restore_health(s(), healer));
    EXPECT_EQ(w.last_message(), "You need 10 gold for healing.");
    p.money = 100;
    EXPECT_TRUE(restore_health(s(), healer));
    EXPECT_EQ(p.current_hp, p.max_hp);
    EXPECT_EQ(p.money, 90);
    EXPECT_EQ(w.last_message(), "The Healer mends your wounds for 10 gold. <green>You are restored.</green>");

    // A character without a mana pool gets a different answer from one whose pool is full, though
    // both are refused.
    p.max_mp = 0;
    EXPECT_FALSE(restore_mana(s(), healer));
    EXPECT_EQ(w.last_message(), "The Healer says: \"You have no magic for me to restore.\"");
    p.max_mp = 40;
    // 25 points are missing from the pool of 40, and they cost 50 gold.
    p.current_mp = 15;
    EXPECT_EQ(mana_cost(p, healer), 50);
    EXPECT_TRUE(restore_mana(s(), healer));
    EXPECT_EQ(p.current_mp, 40);
    EXPECT_EQ(p.money, 40);
    EXPECT_FALSE(restore_mana(s(), healer));
    EXPECT_EQ(w.last_message(), "The Healer says: \"Your magic is already full.\"");

    // Being on the healer's list is not enough: bolt_gift is listed but strikes an enemy. The next
    // call fails the other way round, as flight_gift is not on the list. Neither costs anything.
    EXPECT_FALSE(buy_blessing(s(), healer, "bolt_gift"));
    EXPECT_EQ(w.last_message(), "The Healer cannot grant that blessing.");
    EXPECT_FALSE(buy_blessing(s(), healer, "flight_gift"));
    EXPECT_EQ(p.money, 40);
    size_t buffs = p.buffs.size();
    EXPECT_TRUE(buy_blessing(s(), healer, "warm_glow"));
    EXPECT_EQ(p.money, 10);
    EXPECT_EQ(p.buffs.size(), buffs + 1);
    EXPECT_EQ(p.current_mp, 40) << "a bought blessing costs no mana";
    EXPECT_FALSE(buy_blessing(s(), healer, "warm_glow"));
    EXPECT_EQ(w.last_message(), "You need 30 gold for Warm glow.");
}

}  // namespace
}  // namespace tw
