// Drops on the worn slots (wear, move, swap, and every refusal with its reason), the drag manager's
// routes (the skill bar first, a worn slot, the open inventory, nowhere), and a swap and its undoing
// leaving the character exactly as it was.
#include "ui/drag_manager.hpp"

#include <gtest/gtest.h>

#include "data/utilities.hpp"
#include "item_fixture.hpp"

namespace tw {
namespace {

using test::ItemWorld;

// The two rings raise different figures, so a bonus lost or counted twice during a swap would show
// in the snapshots below.
const char* RING_A = R"({"id": "ring_a", "name": "copper ring", "item_type": "JEWELRY", "wear_location": "finger", "bonus": {"brawn": 2, "hp": 5}})";
const char* RING_B = R"({"id": "ring_b", "name": "tin ring", "item_type": "JEWELRY", "wear_location": "finger", "bonus": {"smarts": 1}})";
const char* SWORD = R"({"id": "sword", "name": "sword", "item_type": "WEAPON", "wear_location": "weapon", "min_damage": 3, "max_damage": 5})";
// The two_handed trait is what holds the off hand closed in the locked-slot cases.
const char* AXE = R"({"id": "axe", "name": "great axe", "item_type": "WEAPON", "wear_location": "weapon", "traits": ["two_handed"]})";
const char* DAGGER = R"({"id": "dagger", "name": "dagger", "item_type": "WEAPON", "wear_location": "weapon"})";
const char* CAP = R"({"id": "cap", "name": "cap", "item_type": "ARMOR", "wear_location": "head", "armor_value": 1})";

// One row of the drop table: what is worn beforehand, which item goes from where to where, and the
// expected outcome. An empty message means that no message is checked, not that none may appear.
struct DropCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> worn;  // item, slot worn in first
    const char* item;
    const char* from;  // "" from the pack
    const char* to;
    bool done;
    const char* message;
};

class DropOnSlot : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropOnSlot, MovesSwapsOrRefusesWithTheReason) {
    const DropCase& c = GetParam();
    ItemWorld w;
    w.start();
    // All six items are handed over in every case, and then the case's own are put on in the
    // listed order. A row therefore needs to state just what is worn, and the id "nothing" is
    // unknown in all of them.
    for (const char* item : {RING_A, RING_B, SWORD, AXE, DAGGER, CAP}) w.give(item);
    for (const auto& [item, slot] : c.worn) ASSERT_TRUE(w.items().equip_item_to_slot(item, slot)) << item;
    EXPECT_EQ(drop_on_slot(w.game().services(), c.item, c.from, c.to), c.done);
    // Looks at the first character, so an empty string skips the check.
    if (*c.message) {
        EXPECT_TRUE(w.said(c.message)) << "last: " << w.last_message();
    }
}

// Some rows also fix which reason is given. A ring would not fit the off hand anyway, yet under
// the axe the two-handed message is expected, not the wrong-slot one. In the cap row it is the
// dragged item that fails to fit, so the message names the slot it was dropped on; the opposite
// failure has its own test below. The last argument turns each row's name into the test's name, so
// names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, DropOnSlot,
    ::testing::Values(
        DropCase{"FromThePackWears", {}, "sword", "", "mainhand", true, ""},
        DropCase{"MoveToAnEmptySlot", {{"ring_a", "ring_left"}}, "ring_a", "ring_left", "ring_right", true,
                 "Moved item to ring_right slot."},
        DropCase{"SwapWithAnOccupiedSlot", {{"ring_a", "ring_left"}, {"ring_b", "ring_right"}}, "ring_a", "ring_left",
                 "ring_right", true, "Swapped items between slots."},
        DropCase{"SameSlotDoesNothing", {{"ring_a", "ring_left"}}, "ring_a", "ring_left", "ring_left", false, ""},
        DropCase{"LockedByATwoHandedWeapon", {{"axe", "mainhand"}}, "dagger", "", "offhand", false,
                 "That slot is held by a two-handed weapon. Unequip it first."},
        DropCase{"WornItemOntoALockedSlot", {{"axe", "mainhand"}, {"ring_a", "ring_left"}}, "ring_a", "ring_left", "offhand",
                 false, "That slot is held by a two-handed weapon. Unequip it first."},
        DropCase{"WrongSlot", {{"ring_a", "ring_left"}}, "ring_a", "ring_left", "head", false,
                 "Cannot equip this item in the head slot."},
        DropCase{"OffhandNeedsDualWield", {{"sword", "mainhand"}}, "sword", "mainhand", "offhand", false,
                 "You need the Dual Wield skill to wield a weapon in your off hand."},
        DropCase{"CannotSwapWhenTheOtherDoesNotFit", {{"ring_a", "ring_left"}, {"cap", "head"}}, "cap", "head", "ring_left",
                 false, "Cannot equip this item in the ring_left slot."},
        DropCase{"UnknownItem", {}, "nothing", "", "head", false, "Cannot find data for item nothing"}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// Here the dragged item does fit its target: a thief may hold the dagger in the off hand. The swap
// fails on the other half, because the shield cannot go to the main hand, and the shield must
// still be worn afterwards.
TEST(DropOnSlotSwap, RefusedWhenTheTargetsItemCannotTakeTheSourceSlot) {
    ItemWorld w;
    w.start();
    w.become("001");  // a thief, who wields a blade in either hand
    w.give(DAGGER);
    w.give(R"({"id": "shield", "name": "shield", "item_type": "ARMOR", "wear_location": "offhand", "armor_value": 2})");
    ASSERT_TRUE(w.items().equip_item_to_slot("dagger", "mainhand"));
    ASSERT_TRUE(w.items().equip_item_to_slot("shield", "offhand"));
    EXPECT_FALSE(drop_on_slot(w.game().services(), "dagger", "mainhand", "offhand"));
    EXPECT_EQ(w.last_message(), "Cannot swap these items.");
    EXPECT_EQ(w.player().get_equipped_item_id("offhand"), std::optional<std::string>("shield"));
}

// The figures that worn items may change. The defaulted comparison covers all members, so a new
// figure is checked once it is added here and in snapshot().
struct Snapshot {
    StatMap stats;
    int64_t max_hp, current_hp, max_mp, current_mp, damage_bonus, hit_bonus;
    Json resistances;
    bool operator==(const Snapshot&) const = default;
};
// Values are matched to the members by position. Six neighbouring members share one type, so a
// mix-up in the order would still compile.
Snapshot snapshot(const Player& p) {
    return {p.stats, p.max_hp, p.current_hp, p.max_mp, p.current_mp, p.damage_bonus, p.hit_bonus, p.resistances};
}

TEST(DragSwap, SwappingAndSwappingBackLeavesEveryFigureAsBefore) {
    ItemWorld w;
    w.start();
    w.give(RING_A);
    w.give(RING_B);
    ASSERT_TRUE(w.items().equip_item_to_slot("ring_a", "ring_left"));
    ASSERT_TRUE(w.items().equip_item_to_slot("ring_b", "ring_right"));
    // Taken with both rings already on, so their bonuses are part of the figures. Moving them
    // between the two finger slots must then change nothing, neither halfway nor after the way
    // back.
    Snapshot before = snapshot(w.player());
    GameServices& g = w.game().services();
    ASSERT_TRUE(drop_on_slot(g, "ring_a", "ring_left", "ring_right"));
    EXPECT_EQ(w.player().get_equipped_item_id("ring_right"), std::optional<std::string>("ring_a"));
    EXPECT_EQ(w.player().get_equipped_item_id("ring_left"), std::optional<std::string>("ring_b"));
    EXPECT_EQ(snapshot(w.player()), before);
    ASSERT_TRUE(drop_on_slot(g, "ring_a", "ring_right", "ring_left"));
    EXPECT_EQ(w.player().get_equipped_item_id("ring_left"), std::optional<std::string>("ring_a"));
    EXPECT_EQ(snapshot(w.player()), before);
    // A refused drop must leave the figures alone too, and a ring does not fit the head slot.
    ASSERT_TRUE(drop_on_slot(g, "ring_a", "ring_left", "head") == false);
    EXPECT_EQ(snapshot(w.player()), before);
}

// Gives the drag manager a simple made-up screen: the main hand slot fills the top left 100 by 100
// pixels, the inventory everything from x = 500 while it is open, and a point such as (300, 300)
// hits neither.
class Drags : public ::testing::Test {
protected:
    void SetUp() override {
        w.start();
        drag = std::make_unique<DragManager>(&w.game().services());
        drag->slot_at = [](int x, int y) -> std::optional<std::string> {
            if (y < 100 && x < 100) return std::string("mainhand");
            return std::nullopt;
        };
        drag->over_inventory = [this](int x, int) { return inventory_open && x >= 500; };
        drag->clear_pressed = [this] { ++cleared; };
    }
    ItemWorld w;
    // Declared after the world, so it is destroyed first; it holds a pointer to that world's
    // services.
    std::unique_ptr<DragManager> drag;
    bool inventory_open = true;
    int cleared = 0;
};

TEST_F(Drags, APackItemDroppedOnASlotIsWornAndAWornOneOnTheInventoryComesOff) {
    w.give(SWORD);
    // A drag from the pack carries an index and no slot name; one from a worn slot carries -1 and
    // the slot it left.
    drag->start_item_drag("sword", "inventory", 0, "", SDL_Point{600, 300});
    EXPECT_TRUE(drag->handle_drop(SDL_Point{50, 50}));
    EXPECT_FALSE(drag->dragging);
    EXPECT_EQ(w.player().get_equipped_item_id("mainhand"), std::optional<std::string>("sword"));
    drag->start_item_drag("sword", "equipment", -1, "mainhand", SDL_Point{50, 50});
    EXPECT_FALSE(drag->handle_drop(SDL_Point{300, 300})) << "dropped on the map: nothing";
    EXPECT_EQ(w.player().get_equipped_item_id("mainhand"), std::optional<std::string>("sword"));
    // The failed drop above ended that drag, so taking the sword off needs a new one.
    drag->start_item_drag("sword", "equipment", -1, "mainhand", SDL_Point{50, 50});
    EXPECT_TRUE(drag->handle_drop(SDL_Point{600, 300}));
    EXPECT_FALSE(w.player().get_equipped_item_id("mainhand"));
    EXPECT_TRUE(w.player().has_item("sword"));
    // Three drops were made, and the lower bound allows a drop to clear the marks more than once.
    EXPECT_GE(cleared, 3) << "every drop ends with the pressed marks cleared";
}

TEST_F(Drags, APackItemOverTheInventoryStaysInThePack) {
    w.give(SWORD);
    drag->start_item_drag("sword", "inventory", 0, "", SDL_Point{600, 300});
    // False means that the drop changed nothing: the release point is over the inventory the sword
    // came from.
    EXPECT_FALSE(drag->handle_drop(SDL_Point{600, 300}));
    EXPECT_TRUE(w.player().has_item("sword"));
    EXPECT_FALSE(w.player().get_equipped_item_id("mainhand"));
}

TEST_F(Drags, OnlySlotsThatWouldTakeTheItemAreDropTargets) {
    GameServices& g = w.game().services();
    // These items are parsed here and not given to the player, so the answers do not depend on
    // holding them. The ring's "finger" location fits both ring slots.
    Json ring = Json::parse(RING_A), sword = Json::parse(SWORD);
    EXPECT_TRUE(slot_accepts_item(g, ring, "ring_left"));
    EXPECT_TRUE(slot_accepts_item(g, ring, "ring_right"));
    EXPECT_FALSE(slot_accepts_item(g, ring, "head"));
    EXPECT_TRUE(slot_accepts_item(g, sword, "mainhand"));
    EXPECT_FALSE(slot_accepts_item(g, sword, "offhand")) << "the off-hand rule marks it out without Dual Wield";
}

}  // namespace
}  // namespace tw
