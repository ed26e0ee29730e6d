/*
 * Exercises ItemManager through a small game world: wearing and removing gear, the pack and the
 * ground, containers and keys, lock picking, doors, curse services and old record formats. The
 * test::ItemWorld fixture supplies the player, the hub area and a scripted random source, and it
 * records messages, reported item changes and crimes. A typical test starts the world, gives or
 * lays down JSON records, calls the manager, then checks the return value, the last message and
 * the state left behind. Records are shared pointers, so a test can hold one and watch the manager
 * change it. Many checks depend on the calls before them, so their order matters.
 */
#include "items/item_manager.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "item_fixture.hpp"
#include "rules/combat_formulas.hpp"

namespace tw {
namespace {

// ---- Wearing ----

const std::map<std::string, std::string> CATALOG = {
    {"sword", R"({"id": "sword", "name": "arming sword", "item_type": "WEAPON", "wear_location": "weapon",
                  "bonus": {"brawn": 1, "hit": 1}})"},
    {"dagger", R"({"id": "dagger", "name": "dagger", "item_type": "WEAPON", "wear_location": "weapon",
                   "bonus": {"agility": 1}})"},
    {"greatsword", R"({"id": "greatsword", "name": "greatsword", "item_type": "WEAPON", "wear_location": "weapon",
                       "traits": ["two_handed"], "bonus": {"BRAWN": 3, "damage": 2}})"},
    {"spear", R"({"id": "spear", "name": "boar spear", "item_type": "WEAPON", "wear_location": "weapon",
                  "two_handed": true, "bonus": {"agility": 2}})"},
    {"shield", R"({"id": "shield", "name": "kite shield", "item_type": "ARMOR", "wear_location": "offhand",
                   "bonus": {"fitness": 1}})"},
    {"hexed_shield", R"({"id": "hexed_shield", "name": "hexed buckler", "item_type": "ARMOR", "wear_location": "offhand",
                         "traits": ["cursed"], "bonus": {"fitness": -2}})"},
    {"breastplate", R"({"id": "breastplate", "name": "iron breastplate", "item_type": "ARMOR", "wear_location": "torso",
                        "material": "iron", "bonus": {"fitness": 2}})"},
    {"iron_sword", R"({"id": "iron_sword", "name": "iron sword", "item_type": "WEAPON", "wear_location": "weapon",
                       "material": "iron", "bonus": {"brawn": 2}})"},
};

// One row of the wearing table: a starting outfit, one action, and the full state expected
// afterwards. A refused action is described just as fully as a successful one, which is how the
// rows show that a refusal changes nothing.
struct EquipCase {
    const char* name;
    const char* class_id;
    std::vector<std::pair<std::string, std::string>> worn;  // put on first: item id, slot
    std::vector<std::string> pack;                           // in the pack besides
    std::string action;                                      // "equip ID", "to ID SLOT", "off SLOT"
    bool ok;
    std::string message;
    std::map<std::string, std::string> after;  // slot -> item id, or "lock:SLOT"; other slots empty
    std::vector<std::string> pack_after;
};

// GoogleTest prints a parameter through this operator when a test fails; without it the struct
// would be shown as raw bytes. It has to stay in the same namespace as EquipCase to be found.
std::ostream& operator<<(std::ostream& os, const EquipCase& c) { return os << c.name; }

// The answer when an item is aimed at a slot that holds a two-handed marker. It must be defined
// above EQUIP_CASES, which copies it during static initialization in the order of definition.
const std::string HELD = "That slot is held by a two-handed weapon. Unequip it first.";

// Class 001 may wield a second weapon, 000 may not, and 002 refuses metal armour but not metal
// weapons. In the first row the greatsword goes to mainhand, offhand receives a marker pointing to
// mainhand, and the displaced sword and shield return to the pack in that order. The order of
// pack_after counts, because it is compared as a list. In the cursed row the shield cannot be
// moved, so the sword must stay on as well: the partner slot has to be checked before anything is
// taken off.
const EquipCase EQUIP_CASES[] = {
    {"TwoHandedOverSwordAndShield", "000", {{"sword", "mainhand"}, {"shield", "offhand"}}, {"greatsword"},
     "equip greatsword", true, "Equipped greatsword (two-handed)",
     {{"mainhand", "greatsword"}, {"offhand", "lock:mainhand"}}, {"sword", "shield"}},
    {"CursedPartnerBlocksWithNoChange", "000", {{"sword", "mainhand"}, {"hexed_shield", "offhand"}}, {"greatsword"},
     "equip greatsword", false, "A dark curse binds hexed buckler to you -- only a Witch can lift it!",
     {{"mainhand", "sword"}, {"offhand", "hexed_shield"}}, {"greatsword"}},
    {"SecondWeaponWithoutDualWieldReplacesTheFirst", "000", {{"sword", "mainhand"}}, {"dagger"}, "equip dagger", true,
     "Equipped dagger", {{"mainhand", "dagger"}}, {"sword"}},
    {"SecondWeaponWithDualWieldTakesTheOffHand", "001", {{"sword", "mainhand"}}, {"dagger"}, "equip dagger", true,
     "Equipped dagger", {{"mainhand", "sword"}, {"offhand", "dagger"}}, {}},
    {"NoMetalClassRefusesMetalArmour", "002", {}, {"breastplate"}, "equip breastplate", false,
     "A Druid cannot wear metal armor.", {}, {"breastplate"}},
    {"NoMetalClassWieldsAMetalWeapon", "002", {}, {"iron_sword"}, "equip iron_sword", true, "Equipped iron sword",
     {{"mainhand", "iron_sword"}}, {}},
    {"MetalArmourForOthers", "000", {}, {"breastplate"}, "equip breastplate", true, "Equipped iron breastplate",
     {{"torso", "breastplate"}}, {}},
    {"MarkerSlotRefused", "001", {{"greatsword", "mainhand"}}, {"shield"}, "to shield offhand", false, HELD,
     {{"mainhand", "greatsword"}, {"offhand", "lock:mainhand"}}, {"shield"}},
    {"OffHandFreesBothHands", "000", {{"greatsword", "mainhand"}}, {}, "off offhand", true,
     "Unequipped greatsword from offhand", {}, {"greatsword"}},
    {"MainHandFreesBothHands", "000", {{"greatsword", "mainhand"}}, {}, "off MainHand", true,
     "Unequipped greatsword from MainHand", {}, {"greatsword"}},
    {"CursedItemStaysOn", "000", {{"hexed_shield", "offhand"}}, {}, "off offhand", false,
     "A dark curse binds hexed buckler to you -- only a Witch can lift it!", {{"offhand", "hexed_shield"}}, {}},
    {"CursedItemGoesOnFreely", "000", {}, {"hexed_shield"}, "to hexed_shield offhand", true, "Equipped hexed buckler",
     {{"offhand", "hexed_shield"}}, {}},
    {"SlotThatDoesNotAccept", "000", {}, {"shield"}, "to shield torso", false,
     "Cannot equip this item in the torso slot.", {}, {"shield"}},
    {"OffHandWeaponNeedsDualWield", "000", {}, {"dagger"}, "to dagger offhand", false,
     "You need the Dual Wield skill to wield a weapon in your off hand.", {}, {"dagger"}},
    {"TwoHandedNeverInTheOffHand", "001", {}, {"greatsword"}, "to greatsword offhand", false,
     "A two-handed weapon can't go in the off hand.", {}, {"greatsword"}},
    {"ShieldNeedsNoSkill", "000", {}, {"shield"}, "to shield offhand", true, "Equipped kite shield",
     {{"offhand", "shield"}}, {}},
    {"NothingToTakeOff", "000", {}, {}, "off head", false, "Nothing to unequip from head", {}, {}},
    {"OneHandedOverTwoHandedClearsTheMarker", "000", {{"greatsword", "mainhand"}}, {"sword"}, "equip sword", true,
     "Equipped arming sword", {{"mainhand", "sword"}}, {"greatsword"}},
    {"TwoHandedOverTwoHanded", "000", {{"greatsword", "mainhand"}}, {"spear"}, "equip spear", true,
     "Equipped boar spear (two-handed)", {{"mainhand", "spear"}, {"offhand", "lock:mainhand"}}, {"greatsword"}},
    {"UnknownItem", "000", {}, {}, "equip nothing_here", false, "Can't find data for item nothing_here", {}, {}},
};

class EquipTable : public ::testing::TestWithParam<EquipCase> {};

// Plays one row: dress the player, perform the action, compare the result, the message, the slots
// and the pack, then add up the bonuses of the worn items independently and compare them with the
// player's numbers. The last step catches a bonus that was applied twice or left behind when an
// item came off.
TEST_P(EquipTable, WearsAndKeepsBonusesEqualToTheWornItems) {
    const EquipCase& c = GetParam();
    test::ItemWorld w;
    w.start();
    w.become(c.class_id);
    ItemManager& items = w.items();
    Player& p = w.player();

    for (const auto& [id, slot] : c.worn) w.give(CATALOG.at(id));
    for (const std::string& id : c.pack) w.give(CATALOG.at(id));
    // The outfit goes on through the manager itself, so its bonuses are applied by the code under
    // test. A failure here stops the row, since the action would start from the wrong state.
    for (const auto& [id, slot] : c.worn) ASSERT_TRUE(items.equip_item_to_slot(id, slot)) << w.last_message();

    // "to shield offhand" gives the verb to, a = shield and b = offhand. For equip, a is an item
    // id and b stays empty; for off, a is a slot name, and the row with MainHand shows that its
    // letter case does not matter.
    std::istringstream words(c.action);
    std::string verb, a, b;
    words >> verb >> a >> b;
    bool ok = verb == "equip" ? items.equip_item(a) : verb == "to" ? items.equip_item_to_slot(a, b) : items.unequip_item(a);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(w.last_message(), c.message);

    // Walks the slots the body has and turns each entry into comparable text: empty for nothing
    // worn, lock:mainhand for a marker, otherwise the item id. A slot that the row does not list
    // must be empty.
    for (const auto& [slot, entry] : p.equipment) {
        auto want = c.after.find(slot);
        std::string got = !entry ? "" : is_two_handed_lock(entry) ? "lock:" + get_str(*entry, "_two_handed_lock") : get_item_id(entry);
        EXPECT_EQ(got, want == c.after.end() ? "" : want->second) << "slot " << slot;
        if (entry && !is_two_handed_lock(entry)) {
            EXPECT_EQ(get_str(*entry, "status"), "equipped");
        }
    }
    EXPECT_EQ(p.get_inventory_ids(), c.pack_after);

    // The numbers the body carries are exactly the sum over what it wears.
    StatMap expected = Player::baseline_stats(w.game().assets(), p.race, p.char_class);
    int64_t damage = 0, hit = 0;
    for (const auto& [slot, entry] : p.equipment) {
        // A two-handed weapon fills two slots but counts once: its bonus is read from the real
        // entry, and the marker is passed over. With the greatsword worn, its damage of 2 must
        // give a damage_bonus of 2, not 4.
        if (!entry || is_two_handed_lock(entry)) continue;
        Json bonus = sum_gear_bonuses({(*entry)["bonus"]});
        for (auto& [stat, value] : expected) value += get_int(bonus, stat, 0);
        // damage and hit are kept in fields of their own on the player, apart from the stats map,
        // so they are summed separately.
        damage += get_int(bonus, "damage", 0);
        hit += get_int(bonus, "hit", 0);
    }
    EXPECT_EQ(p.stats, expected);
    EXPECT_EQ(p.damage_bonus, damage);
    EXPECT_EQ(p.hit_bonus, hit);
}

// The row's name becomes part of the test name, which GoogleTest limits to letters, digits and
// underscores and requires to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(ItemManager, EquipTable, ::testing::ValuesIn(EQUIP_CASES),
                         [](const ::testing::TestParamInfo<EquipCase>& info) { return std::string(info.param.name); });

// The charm is never put in the pack: equip_item finds its record by id and wears it directly.
// Taking it off must then lower fortune by the same 2 points and leave the charm in the pack.
TEST(ItemManagerWearing, AnAuthoredItemPutOnFromTheCacheComesOffWithExactlyItsBonus) {
    test::ItemWorld w;
    w.start(R"([{"id": "kit_charm", "name": "lucky charm", "item_type": "JEWELRY", "wear_location": "neck",
                 "bonus": {"fortune": 2}}])");
    Player& p = w.player();
    int64_t fortune = p.stats["fortune"];
    ASSERT_TRUE(w.items().equip_item("kit_charm", false));
    EXPECT_TRUE(w.game().messages().back().find("Equipped") == std::string::npos);  // the kit is put on silently
    EXPECT_EQ(p.stats["fortune"], fortune + 2);
    RecordPtr worn = p.get_equipped_item("neck");
    ASSERT_TRUE(worn);
    EXPECT_EQ(get_str(*worn, "name"), "lucky charm");
    // Worn already: a second attempt would wear a second copy.
    EXPECT_FALSE(w.items().equip_item("kit_charm"));
    EXPECT_EQ(p.stats["fortune"], fortune + 2);
    ASSERT_TRUE(w.items().direct_unequip("", "kit_charm"));
    EXPECT_EQ(w.last_message(), "Unequipped lucky charm from neck");
    EXPECT_EQ(p.stats["fortune"], fortune);
    EXPECT_TRUE(p.has_item("kit_charm"));
    // The charm is in the pack by now and no longer worn, so the call fails even with the right
    // slot named.
    EXPECT_FALSE(w.items().direct_unequip("neck", "kit_charm"));
    EXPECT_EQ(w.last_message(), "Could not find item kit_charm in any equipment slot");
}

// Putting the ring on does not identify it; the failed attempt to take it off does. The message
// already says "ring of woe" and not "dull ring", so the item has to be identified before the text
// is built.
TEST(ItemManagerWearing, ACurseRevealsItselfWhenItBinds) {
    test::ItemWorld w;
    w.start();
    w.give(R"({"id": "ring1", "name": "dull ring", "identified_name": "ring of woe", "item_type": "JEWELRY",
               "wear_location": "finger", "traits": ["cursed", "magic"]})");
    ASSERT_TRUE(w.items().equip_item("ring1"));
    EXPECT_FALSE(w.player().is_item_identified("ring1"));
    // The record asks for "finger", while the slot that received the ring is called ring_left: a
    // wear location and a slot name are not the same thing.
    EXPECT_FALSE(w.items().unequip_item("ring_left"));
    EXPECT_TRUE(w.player().is_item_identified("ring1"));
    EXPECT_EQ(w.last_message(), "A dark curse binds ring of woe to you -- only a Witch can lift it!");
}

// ---- Pack and ground ----

TEST(ItemManagerGround, DropAndPickUpRoundTripTheRecordAndTakeTheClickedOneOfTwo) {
    test::ItemWorld w;
    w.start();
    Player& p = w.player();
    RecordPtr lamp = w.give(R"({"id": "lamp", "name": "brass lamp", "item_type": "MISC", "cost": 7, "weight": 1,
                                "description": "Smells of old oil."})");
    // A copy of the value, not of the pointer, so that changes made to the live record by dropping
    // it cannot reach the basis of the later comparison.
    Json before = *lamp;
    ASSERT_TRUE(w.items().drop_item("lamp"));
    EXPECT_EQ(w.last_message(), "You drop brass lamp.");
    EXPECT_FALSE(p.has_item("lamp"));
    // One report exactly: dropping is reported once, and the fixture's give is not reported at
    // all.
    ASSERT_EQ(w.tracked.size(), 1u);
    EXPECT_EQ(w.tracked[0].item["status"], "dropped");
    RecordPtr dropped = w.hub().items.back();
    EXPECT_EQ(get_int(*dropped, "grid_x"), p.x);
    EXPECT_EQ(get_int(*dropped, "grid_y"), p.y);

    // A second record of the same id lies on the same tile; the one clicked is the one taken.
    RecordPtr twin = w.lay(R"({"id": "lamp", "name": "dented lamp", "item_type": "MISC", "grid_x": 20, "grid_y": 13})");
    // The two lamps share an id, so the record pointer decides which one is taken. A search by id
    // could return the brass lamp instead of the dented one.
    ASSERT_TRUE(w.items().pick_up_item(twin));
    EXPECT_EQ(w.last_message(), "You pick up dented lamp.");
    EXPECT_NE(std::find(w.hub().items.begin(), w.hub().items.end(), dropped), w.hub().items.end());
    EXPECT_EQ(std::find(w.hub().items.begin(), w.hub().items.end(), twin), w.hub().items.end());

    ASSERT_TRUE(w.items().pick_up_item(dropped));
    RecordPtr back = p.inventory.back();
    Json after = *back;
    // Dropping and picking up may change these bookkeeping keys, so they are removed from both
    // sides. What remains, such as name, cost, weight and description, must come back unchanged.
    for (const char* key : {"status", "status_time", "grid_x", "grid_y", "container_id"}) {
        after.erase(key);
        before.erase(key);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(get_str(*back, "status"), "inventory");
    EXPECT_EQ(w.tracked.back().item["status"], "inventory");
    EXPECT_FALSE(w.items().drop_item("nothing"));
    EXPECT_EQ(w.last_message(), "You don't have that item.");
}

// The player stands at (20,13), so column 21 is within reach and column 25 is not. Three records
// share the tile at (21,13), and at first none can be taken: the chest is a container, the coin is
// shut inside it, and the lantern is invisible.
TEST(ItemManagerGround, GetOffersOnlyWhatThePlayerCanSenseAndReach) {
    test::ItemWorld w;
    w.start(R"([
      {"id": "chest", "name": "oak chest", "item_type": "CONTAINER", "is_open": false, "grid_x": 21, "grid_y": 13},
      {"id": "coin", "name": "old coin", "item_type": "TREASURE", "container_id": "chest", "grid_x": 21, "grid_y": 13},
      {"id": "ghost", "name": "ghost lantern", "item_type": "MISC", "traits": ["invisible"], "grid_x": 21, "grid_y": 13},
      {"id": "door", "item_type": "DOOR", "grid_x": 19, "grid_y": 13},
      {"id": "far", "name": "far stone", "item_type": "MISC", "grid_x": 25, "grid_y": 13}])");
    EXPECT_TRUE(w.items().pickable_items_at(w.hub(), 21, 13).empty());
    EXPECT_FALSE(w.items().get_at(21, 13));
    EXPECT_EQ(w.last_message(), "There's nothing there to pick up.");
    EXPECT_FALSE(w.items().get_at(25, 13));
    EXPECT_EQ(w.last_message(), "That's too far away to reach.");
    // Handing over the record directly does not get round the rule: a container is refused here as
    // well, with a hint to open it.
    EXPECT_FALSE(w.items().pick_up_item(w.hub().items[0]));
    EXPECT_EQ(w.last_message(), "The oak chest stays where it is -- (O)pen it and take what's inside.");

    ASSERT_TRUE(w.items().open_container("chest"));
    w.player().add_trait("detect_invisible");
    std::vector<RecordPtr> found = w.items().pickable_items_at(w.hub(), 21, 13);
    // Opening the chest reveals the coin and the new trait reveals the lantern, which makes two.
    // The chest itself is still not offered.
    ASSERT_EQ(found.size(), 2u);
    // Two items are available on the tile, so the id picks the coin out.
    EXPECT_TRUE(w.items().get_at(21, 13, "coin"));
    EXPECT_TRUE(w.player().has_item("coin"));
    // The link to the chest must go when the coin is taken, or the record would still claim to lie
    // inside it.
    EXPECT_FALSE(w.player().get_inventory_item("coin")->contains("container_id"));
}

// The expected sums fit half the cost rounded down, but at least 1: 81 gives 40, a cost of 1 would
// give 0 and is raised to 1, and a record without a cost also pays 1.
TEST(ItemManagerGround, SacrificePaysAShareOfTheCostAndReleasesTheItem) {
    struct Case { const char* item; int64_t gold; } cases[] = {
        {R"({"id": "gem", "name": "river garnet", "cost": 81})", 40},
        {R"({"id": "bone", "name": "old bone", "cost": 1})", 1},
        {R"({"id": "rag", "name": "rag"})", 1},
    };
    for (const Case& c : cases) {
        // A new world for each case, so neither the money nor the reports of one sacrifice carry
        // over into the next.
        test::ItemWorld w;
        w.start();
        RecordPtr item = w.give(c.item);
        std::string id = get_item_id(item);
        int64_t money = w.player().money;
        ASSERT_TRUE(w.items().sacrifice_item(id));
        EXPECT_EQ(w.player().money, money + c.gold) << c.item;
        // The test still holds the pointer, so the name can be read after the item has left the
        // player.
        EXPECT_EQ(w.last_message(), "You sacrifice " + get_str(*item, "name") + " and receive " + std::to_string(c.gold) + " gold.");
        EXPECT_FALSE(w.player().has_item(id));
        ASSERT_FALSE(w.tracked.empty());
        EXPECT_EQ(w.tracked.back().item["status"], "respawn_pool");
    }
}

// ---- Containers and keys ----

constexpr const char* CHEST_ROOM = R"([
  {"id": "chest", "name": "iron-bound chest", "item_type": "CONTAINER", "is_open": false, "is_locked": true,
   "lock_level": 3, "grid_x": 21, "grid_y": 13},
  {"id": "chest_key", "name": "small key", "item_type": "KEY", "container_parent": "chest", "grid_x": 19, "grid_y": 13},
  {"id": "gloves", "name": "riding cloak", "item_type": "ARMOR", "container_id": "chest", "grid_x": 21, "grid_y": 13}])";

// Follows one chest through its states: locked, unlocked but closed, open, and closed again. The
// key is tied to the chest by its container_parent and is spent by the unlocking, so it leaves the
// pack and is reported as returned to the respawn pool.
TEST(ItemManagerContainers, AKeyOpensItsChestAndIsUsedUp) {
    test::ItemWorld w;
    w.start(CHEST_ROOM);
    ItemManager& items = w.items();
    EXPECT_FALSE(items.open_container("chest"));
    EXPECT_EQ(w.last_message(), "The iron-bound chest is locked.");
    EXPECT_FALSE(items.unlock_container("chest"));
    EXPECT_EQ(w.last_message(), "The iron-bound chest is locked, and you don't have the key.");

    ASSERT_TRUE(items.get_at(19, 13));
    ASSERT_TRUE(items.unlock_container("chest"));
    EXPECT_EQ(w.last_message(), "You unlock the iron-bound chest with the small key -- the key stays behind in the lock.");
    EXPECT_FALSE(w.player().has_item("chest_key"));
    EXPECT_EQ(w.tracked.back().id, "chest_key");
    EXPECT_EQ(w.tracked.back().item["status"], "respawn_pool");
    // The lock is tested before the key: the key is gone by now, yet the answer is that the chest
    // is not locked.
    EXPECT_FALSE(items.unlock_container("chest"));
    EXPECT_EQ(w.last_message(), "The iron-bound chest is not locked.");

    // Unlocking does not open the chest, so its contents stay out of reach until the toggle below.
    // While it is closed this is the answer, even for an item that is inside.
    EXPECT_FALSE(items.get_item_from_container("chest", "gloves"));
    EXPECT_EQ(w.last_message(), "The iron-bound chest is closed.");
    ASSERT_TRUE(items.toggle_container("chest"));
    EXPECT_EQ(w.last_message(), "You open the iron-bound chest.");
    EXPECT_EQ(items.get_container_contents("chest").size(), 1u);
    EXPECT_FALSE(items.get_item_from_container("chest", "boots"));
    EXPECT_EQ(w.last_message(), "Item not found in container.");
    ASSERT_TRUE(items.get_item_from_container("chest", "gloves"));
    EXPECT_TRUE(items.get_container_contents("chest").empty());
    ASSERT_TRUE(items.toggle_container("chest"));
    EXPECT_EQ(w.last_message(), "You close the iron-bound chest.");
}

// Putting an item away is a hand-over like any other: the registry must not go on believing the
// player holds it.
TEST(ItemManagerContainers, PuttingAnItemInIsReportedAsLyingInTheContainer) {
    test::ItemWorld w;
    w.start(R"([{"id": "box", "name": "crate", "item_type": "CONTAINER", "is_open": true, "grid_x": 21, "grid_y": 13}])");
    w.give(R"({"id": "apple", "name": "red apple", "item_type": "MISC"})");
    ASSERT_TRUE(w.items().put_item_in_container("apple", "box"));
    EXPECT_EQ(w.last_message(), "You put red apple in the crate.");
    EXPECT_FALSE(w.player().has_item("apple"));
    ASSERT_FALSE(w.tracked.empty());
    EXPECT_EQ(w.tracked.back().id, "apple");
    EXPECT_EQ(w.tracked.back().item["status"], "in_container");
    EXPECT_EQ(w.tracked.back().item["container_id"], "box");
    // at(0) throws if the crate is empty, which fails the test instead of reading past the end.
    RecordPtr inside = w.items().get_container_contents("box").at(0);
    EXPECT_EQ(get_str(*inside, "home_container"), "box");
    // An item inside a container has no tile of its own; its place follows from container_id. The
    // coordinate is set to null, not removed.
    EXPECT_TRUE((*inside)["grid_x"].is_null());
    // What was put in comes back out through Get on the container's tile.
    EXPECT_TRUE(w.items().get_at(21, 13));
    EXPECT_TRUE(w.player().has_item("apple"));
}

// open_at works by tile and does whatever the thing there needs next. Without the key it refuses,
// and the wording depends on whether the character could pick the lock; with the key in the pack a
// single call unlocks the chest, opens it and lists what is inside.
TEST(ItemManagerContainers, TheOpenPathUnlocksWithAKeyOrSaysWhatWouldHelp) {
    test::ItemWorld w;
    w.start(CHEST_ROOM);
    EXPECT_FALSE(w.items().open_at(21, 13));
    EXPECT_EQ(w.last_message(), "The iron-bound chest is locked, and you don't have the key.");
    w.become("001");  // a thief knows how to pick it
    EXPECT_FALSE(w.items().open_at(21, 13));
    EXPECT_EQ(w.last_message(), "The iron-bound chest is locked. Use your Pick Lock skill, or find the key.");
    ASSERT_TRUE(w.items().get_at(19, 13));
    ASSERT_TRUE(w.items().open_at(21, 13));
    // The one call above produced three messages, so the two earlier ones are searched for and
    // just the listing is read as the last message.
    EXPECT_TRUE(w.said("You unlock the iron-bound chest with the small key"));
    EXPECT_TRUE(w.said("You open the iron-bound chest."));
    EXPECT_EQ(w.last_message(), "Inside you find a riding cloak.");
    // On a chest that is already open the same call closes it.
    EXPECT_TRUE(w.items().open_at(21, 13));
    EXPECT_EQ(w.last_message(), "You close the iron-bound chest.");
    // (22,10) is three rows away and is refused for distance before anything is looked up; (20,14)
    // is next to the player and simply holds nothing to open.
    EXPECT_FALSE(w.items().open_at(22, 10));
    EXPECT_EQ(w.last_message(), "That's too far away to reach.");
    EXPECT_FALSE(w.items().open_at(20, 14));
    EXPECT_EQ(w.last_message(), "There's nothing there to open.");
}

// ---- Lock picking ----

TEST(ItemManagerLockPicking, ChanceJamsProficiencyAndTheWatch) {
    test::ItemWorld w;
    w.start(R"([{"id": "strongbox", "name": "strongbox", "item_type": "CONTAINER", "is_locked": true,
                 "lock_level": 10, "grid_x": 21, "grid_y": 13}])");
    w.become("001", 5);
    Player& p = w.player();
    // Agility and proficiency are set to known values because the chance depends on them, and the
    // rolls below sit right at its edge.
    p.stats["agility"] = 10;
    p.skill_proficiency = Json{{"0024", 0}};
    RecordPtr box = w.hub().items.at(0);

    // Chance 15 at proficiency 0; a failure jams with probability 0.50.
    struct Attempt { int roll; double jam_draw; const char* outcome; int64_t proficiency; bool locked; bool jammed; };
    // A roll of 16 just misses a chance of 15, and a draw of 0.50 is not below 0.50, so nothing
    // jams. A roll of 100 misses too, and 0.499 is just below the limit, so the pick breaks. Each
    // failure still teaches 2 points, taking the proficiency from 0 to 2 and then to 4.
    const Attempt attempts[] = {
        {16, 0.50, "...no luck; the strongbox stays shut. (try again)", 2, true, false},
        {100, 0.499, "...your pick slips and snaps -- the lock is jammed now.", 4, true, true},
    };
    size_t crimes = 0;
    for (const Attempt& a : attempts) {
        // A failed attempt takes two random numbers in this order: the percentage roll first, then
        // the draw that decides whether the lock jams.
        w.rng.pct(a.roll).uniform(a.jam_draw);
        EXPECT_FALSE(w.items().pick_lock_at(21, 13));
        EXPECT_TRUE(w.said("You work at the strongbox's lock with your picks..."));
        EXPECT_EQ(w.last_message(), a.outcome);
        EXPECT_EQ(get_int(p.skill_proficiency, "0024"), a.proficiency);
        EXPECT_EQ(get_bool(*box, "is_locked"), a.locked);
        EXPECT_EQ(get_bool(*box, "jammed"), a.jammed);
        // Each failed attempt adds exactly one cry of thief, whether or not the lock jams.
        ASSERT_EQ(w.crimes.size(), ++crimes);
        EXPECT_EQ(w.crimes.back(), "catches you at the lock -- \"Thief! Step away from there!\"");
    }
    EXPECT_FALSE(w.items().pick_lock_at(21, 13));
    EXPECT_EQ(w.last_message(), "The strongbox's lock is jammed from a botched pick -- force it, or come back later.");
    EXPECT_EQ(get_int(p.skill_proficiency, "0024"), 4);  // no attempt was made

    // Unjammed, a roll at the chance (now 16 at proficiency 4: 60 - 45 + 1.2) opens it, and no one cries out.
    (*box)["jammed"] = false;
    // One roll and no jam draw is scripted, since a successful pick does not need the second
    // number. The check for an exhausted script at the end confirms that nothing was left unused.
    w.rng.pct(16);
    EXPECT_TRUE(w.items().pick_lock_at(21, 13));
    EXPECT_EQ(w.last_message(), "...the lock on the strongbox clicks open!");
    EXPECT_FALSE(get_bool(*box, "is_locked"));
    EXPECT_EQ(w.crimes.size(), crimes);
    EXPECT_TRUE(w.rng.exhausted());
}

// Using the skill names no target, so the manager has to find one. The player at (20,13) has the
// cellar door on one side and the sealed vault on the other, while the chest at column 24 is too
// far away.
TEST(ItemManagerLockPicking, TheSkillFindsTheLocksWithinReach) {
    test::ItemWorld w;
    w.start(R"([
      {"id": "a", "name": "cellar door", "item_type": "DOOR", "is_locked": true, "lock_level": 2, "grid_x": 21, "grid_y": 13},
      {"id": "b", "name": "sealed vault", "item_type": "DOOR", "is_locked": true, "lock_level": 2, "unpickable": true,
       "grid_x": 19, "grid_y": 13},
      {"id": "c", "name": "far chest", "item_type": "CONTAINER", "is_locked": true, "lock_level": 2, "grid_x": 24, "grid_y": 13}])");
    EXPECT_FALSE(w.items().activate_pick_lock_skill("Pick Lock"));
    EXPECT_EQ(w.last_message(), "You don't know how to pick locks.");
    w.become("001", 3);
    // One candidate: the vault is within reach but unpickable, and the chest is out of reach.
    ASSERT_EQ(w.items().adjacent_lockables().size(), 1u);
    w.rng.pct(1);
    EXPECT_TRUE(w.items().activate_pick_lock_skill("Pick Lock"));
    EXPECT_EQ(w.last_message(), "...the lock on the cellar door clicks open!");
    // The cellar door is now unlocked and drops out of the search, so nothing is left to try.
    EXPECT_FALSE(w.items().activate_pick_lock_skill("Pick Lock"));
    EXPECT_EQ(w.last_message(), "There's no lock within reach to pick.");
    // Naming the tile reaches the vault that the search leaves out, and the refusal then gives the
    // particular reason.
    EXPECT_FALSE(w.items().pick_lock_at(19, 13));
    EXPECT_EQ(w.last_message(), "This lock is magical and cannot be picked.");
    EXPECT_FALSE(w.items().pick_lock_at(24, 13));
    EXPECT_EQ(w.last_message(), "That's too far away to reach.");
    EXPECT_FALSE(w.items().pick_lock_at(20, 14));
    EXPECT_EQ(w.last_message(), "There's no locked door or chest there.");
}

// ---- Doors ----

TEST(ItemManagerDoors, ThirtyPointsFallToTheFifthBlowOfSevenAndWillNotClose) {
    test::ItemWorld w;
    w.start(R"([{"id": "gate", "name": "plank door", "item_type": "DOOR", "is_locked": true, "max_hp": 30,
                 "grid_x": 21, "grid_y": 13}])");
    // The pointer refers to the live record, so the hit points and flags read below are those that
    // damage_door has just changed.
    RecordPtr door = w.items().get_door("gate");
    ASSERT_TRUE(door);
    // The pool falls through 23, 16 and 9 to 2. These blows return false because the door still
    // stands.
    for (int blow = 1; blow <= 4; ++blow) {
        EXPECT_FALSE(w.items().damage_door(door, 7)) << blow;
        EXPECT_EQ(get_int(*door, "current_hp"), 30 - 7 * blow);
    }
    // 2 minus 7 would be below zero, so the pool stops at 0. This is the blow that returns true,
    // and it leaves the door open although it was locked.
    EXPECT_TRUE(w.items().damage_door(door, 7));
    EXPECT_EQ(get_int(*door, "current_hp"), 0);
    EXPECT_TRUE(get_bool(*door, "is_open"));
    EXPECT_FALSE(w.items().damage_door(door, 7));  // nothing left to batter
    // A door with no hit points left stays open for good: closing it is refused and is_open
    // remains true.
    EXPECT_FALSE(w.items().close_door("gate"));
    EXPECT_EQ(w.last_message(), "The plank door is smashed off its hinges -- it won't close.");
    EXPECT_TRUE(get_bool(*door, "is_open"));
}

TEST(ItemManagerDoors, OpenCloseAndTheUnbreakable) {
    test::ItemWorld w;
    w.start(R"([
      {"id": "d1", "name": "garden door", "item_type": "DOOR", "material": "wood", "level": 1, "grid_x": 21, "grid_y": 13},
      {"id": "d2", "name": "rune door", "item_type": "DOOR", "unbreakable": true, "grid_x": 19, "grid_y": 13}])");
    ItemManager& items = w.items();
    // open_at toggles a door by its present state, whereas open_door below goes one way and
    // refuses a door that is already open.
    EXPECT_TRUE(items.open_at(21, 13));
    EXPECT_EQ(w.last_message(), "You open the garden door.");
    EXPECT_FALSE(items.open_door("d1"));
    EXPECT_EQ(w.last_message(), "The garden door is already open.");
    EXPECT_TRUE(items.open_at(21, 13));
    EXPECT_EQ(w.last_message(), "You close the garden door.");
    EXPECT_FALSE(items.damage_door(items.get_door("d2"), 50));
    EXPECT_EQ(w.last_message(), "This door somehow resists your attacks!");
    // Without an authored toughness the first blow sets the pool from the door formula.
    items.damage_door(items.get_door("d1"), 1);
    // The expected figure is computed from the material and level written in the door's record.
    EXPECT_EQ(get_int(*items.get_door("d1"), "max_hp"), w.game().assets().door_max_hp("wood", 1));
}

// The sheepdog in the armoury doorway: a door closed on it left it on a tile it may not stand on.
// Closing a door on an occupied tile is refused, and the door stays open.
TEST(ItemManagerDoors, ADoorNeverClosesOnSomeoneInTheDoorway) {
    test::ItemWorld w;
    w.start(R"([{"id": "d1", "name": "armoury door", "item_type": "DOOR", "is_open": true, "grid_x": 21, "grid_y": 13}])");
    ItemManager& items = w.items();
    // The dog is laid down on the door's own tile, which is the situation the close must detect.
    // It goes straight into the area's list of creatures.
    auto dog = std::make_shared<Json>(Json::parse(R"({"id": "dog", "name": "sheepdog", "hp": 10, "max_hp": 10,
        "grid_x": 21, "grid_y": 13})"));
    w.hub().mobs.push_back(dog);
    EXPECT_FALSE(items.open_at(21, 13));
    EXPECT_EQ(w.last_message(), "The sheepdog stands in the doorway; the armoury door will not close.");
    EXPECT_TRUE(get_bool(*items.get_door("d1"), "is_open"));
    (*dog)["grid_x"] = 22;
    // The dog has moved on to column 22 and the player now stands in the doorway, so this checks
    // the player's own position, which is kept apart from the creature list and has its own
    // wording.
    w.player().x = 21;
    EXPECT_FALSE(items.open_at(21, 13));
    EXPECT_EQ(w.last_message(), "You are standing in the doorway; the armoury door will not close.");
    // Back next to the door with the doorway clear, the same call closes it, which shows that the
    // two refusals came from the occupants alone.
    w.player().x = 20;
    EXPECT_TRUE(items.open_at(21, 13));
    EXPECT_EQ(w.last_message(), "You close the armoury door.");
}

// ---- Curse services ----

TEST(ItemManagerCurses, FlippingAWornPenaltyChangesTheBodyAtOnce) {
    // Two cursed items cover both services: the hood has negative bonuses that can be flipped,
    // while the sack has a curse but no bonus. The hood is worn, so a change to its record must
    // reach the player's stats and resistances at once, without taking it off.
    test::ItemWorld w;
    w.start();
    Player& p = w.player();
    w.give(R"({"id": "hood", "name": "sallow hood", "item_type": "ARMOR", "wear_location": "head", "cost": 90,
               "traits": ["magic", "cursed"], "bonus": {"brawn": -2, "fire_resist": -10}})");
    w.give(R"({"id": "sack", "name": "sackcloth", "item_type": "ARMOR", "wear_location": "torso", "cost": 400,
               "traits": ["cursed"]})");
    ASSERT_TRUE(w.items().equip_item("hood"));
    // Read with the hood already on, so this figure includes its penalty of -2.
    int64_t brawn = p.stats["brawn"];
    // Items in the pack are listed before worn ones, which is why the sack comes first.
    EXPECT_EQ(w.items().get_cursed_items(), (std::vector<std::string>{"sack", "hood"}));
    EXPECT_EQ(w.items().reversible_items(), std::vector<std::string>{"hood"});
    // Both prices are eight times the cost: 90 gives 720 and 400 gives 3200.
    EXPECT_EQ(w.items().curse_removal_cost("hood"), 720);
    EXPECT_EQ(w.items().curse_removal_cost("sack"), 3200);
    // The flip prices fit fifteen times the cost with a floor of 1500: 400 gives 6000, while 90
    // would give 1350 and is raised to 1500.
    EXPECT_EQ(w.items().affix_flip_cost("hood"), 1500);
    EXPECT_EQ(w.items().affix_flip_cost("sack"), 6000);

    ASSERT_TRUE(w.items().flip_item_affixes("hood"));
    // The swing is 4, not 2: the old penalty of -2 has to be taken back before the new bonus of +2
    // is added.
    EXPECT_EQ(p.stats["brawn"], brawn + 4);
    // The fire_resist bonus of an item ends up under the key fire among the player's resistances,
    // and there it has gone from a penalty to +10.
    EXPECT_EQ(get_int(p.resistances, "fire"), 10);
    RecordPtr hood = p.get_equipped_item("head");
    EXPECT_EQ((*hood)["bonus"], Json::parse(R"({"brawn": 2, "fire_resist": 10})"));
    // Flipping also lifts the curse, which is why the hood can be taken off at the end of the
    // test.
    EXPECT_FALSE(item_has_trait(*hood, "cursed"));
    EXPECT_EQ(w.tracked.back().id, "hood");
    EXPECT_FALSE(w.items().flip_item_affixes("hood"));  // nothing negative left

    // Without a negative bonus there is nothing to flip, so the sack needs the plain curse
    // removal. That works once, and a second call reports false because no curse is left.
    EXPECT_FALSE(w.items().flip_item_affixes("sack"));
    ASSERT_TRUE(w.items().uncurse_item("sack"));
    EXPECT_FALSE(w.items().uncurse_item("sack"));
    EXPECT_TRUE(w.items().get_cursed_items().empty());
    EXPECT_TRUE(w.items().unequip_item("head"));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Old records carry `value`, `magic` and `cursed` keys; a bare id stands for the cache's record.
TEST(ItemManagerRecords, OldKeysAreFoldedAndBareIdsBecomeRecords) {
    test::ItemWorld w;
    w.start(R"([{"id": "old_mask", "name": "old mask", "item_type": "ARMOR", "wear_location": "head", "value": 20,
                 "cursed": true, "magic": false, "grid_x": 20, "grid_y": 13},
                {"id": "cached_cap", "name": "felt cap", "item_type": "ARMOR", "wear_location": "head", "cost": 6}])");
    // The mask lies on the player's own tile and is picked up there. By the time it is in the
    // pack, its cost holds the old value of 20 and the three old keys are gone.
    ASSERT_TRUE(w.items().get_at(20, 13));
    RecordPtr mask = w.player().get_inventory_item("old_mask");
    EXPECT_EQ(get_int(*mask, "cost"), 20);
    EXPECT_FALSE(mask->contains("value") || mask->contains("cursed") || mask->contains("magic"));
    ASSERT_TRUE(w.items().equip_item("old_mask"));
    // The old cursed flag must survive as a working curse, not merely disappear from the record.
    EXPECT_FALSE(w.items().unequip_item("head"));  // the folded curse binds
    EXPECT_TRUE(w.items().uncurse_item("old_mask"));

    // The pack entry is a plain JSON string instead of an object. The sacrifice has to look up the
    // full record by that id to find the name and the cost of 6, half of which is paid.
    w.player().inventory.push_back(std::make_shared<Json>("cached_cap"));
    ASSERT_TRUE(w.items().sacrifice_item("cached_cap"));
    EXPECT_EQ(w.last_message(), "You sacrifice felt cap and receive 3 gold.");
}

}  // namespace
}  // namespace tw
