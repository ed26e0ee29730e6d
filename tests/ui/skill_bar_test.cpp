// The skill bar: the number keys and their slots, the refusal ladder, what may be put on the bar (no
// passives, no items whose only skill is passive), item counts, the one-action-per-round wash, and the
// bar surviving a window resize with its assignments.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "combat/combat_manager.hpp"
#include "shell/event_manager.hpp"
#include "skill_fixture.hpp"
#include "skills/skill_targeting.hpp"
#include "ui/skill_bar.hpp"

#include "data/utilities.hpp"
#include "ui/ui.hpp"

namespace tw::test {
namespace {

// A drag of something the bar does not take.
DragData gold_drag() {
    DragData drag;
    drag.type = "gold";
    return drag;
}


// ---- The refusal ladder ----

struct LadderCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    const char* skill;
    // Written to the skill's ticks_remaining before the check; 0 means ready.
    int64_t cooldown;
    // In order: the mana at hand, whether a fight is on, and whether the round's action has been
    // spent.
    BarUseState state;
    // No value means the skill may be used; otherwise the whole refusal line has to match.
    std::optional<std::string> expected;
};

class RefusalLadder : public ::testing::TestWithParam<LadderCase> {
protected:
    // Parses the records anew on each call, so every case owns its Skill and the cooldown written
    // to it cannot leak into another case. An unknown id gives null, which the test catches before
    // it dereferences the pointer.
    static SkillPtr make(const std::string& id) {
        Json all = Json::parse(SKILL_RECORDS);
        for (const Json& r : all)
            if (r["skill_id"] == id) return std::make_shared<Skill>(r);
        return nullptr;
    }
};

TEST_P(RefusalLadder, GivesTheFirstReasonThatApplies) {
    const LadderCase& c = GetParam();
    SkillPtr skill = make(c.skill);
    ASSERT_TRUE(skill);
    skill->ticks_remaining = c.cooldown;
    EXPECT_EQ(bar_skill_refusal(*skill, c.state), c.expected);
}

// The rungs are cooldown, then acted, then mana. In acted_before_mana, Bolt needs 15 and the state
// has 0, yet the acted line is the one returned. The mana limit is inclusive: 15 against a cost of
// 15 passes, 10 does not. The acted flag counts only together with the fight flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalLadder,
    ::testing::Values(
        LadderCase{"ready", "bolt", 0, {40, false, false}, std::nullopt},
        LadderCase{"cooling_down", "bolt", 2, {40, false, false}, "Bolt is on cooldown (2 ticks remaining)."},
        LadderCase{"acted_in_a_fight", "jab", 0, {0, true, true}, "You've already acted this round."},
        LadderCase{"acted_flag_outside_a_fight_is_ignored", "jab", 0, {0, false, true}, std::nullopt},
        LadderCase{"short_of_mana", "bolt", 0, {10, false, false}, "Not enough MP to use Bolt (need 15, have 10)."},
        LadderCase{"mana_exactly_enough", "bolt", 0, {15, false, false}, std::nullopt},
        LadderCase{"upper_case_resource_counts_as_mana", "flick", 0, {0, false, false},
                   "Not enough MP to use Flick (need 1, have 0)."},
        LadderCase{"no_mana_cost_never_short", "jab", 0, {0, false, false}, std::nullopt},
        // Precedence: the earlier rung wins when two apply.
        LadderCase{"cooldown_before_acted", "bolt", 3, {0, true, true}, "Bolt is on cooldown (3 ticks remaining)."},
        LadderCase{"acted_before_mana", "bolt", 0, {0, true, true}, "You've already acted this round."}),
    [](const ::testing::TestParamInfo<LadderCase>& info) { return std::string(info.param.name); });

// ---- The bar in a game ----

class Bar : public ::testing::Test {
protected:
    // The assignments are cleared only once the game has started, and update_skills then brings
    // the bar in line with the empty list. Tests can thus rely on empty slots whatever the start
    // left there.
    void SetUp() override {
        world.hub();
        world.start("001", 10);
        bar()->assigned_skills.clear();
        bar()->update_skills();
    }
    // Asks the UI on each call instead of keeping a pointer, so a test that resizes the window
    // gets the bar that is current afterwards.
    SkillBar* bar() { return world.game->ui()->skill_bar(); }
    // The fields are filled by position: type, skill, item id, item record, source. The skill is
    // the world's own shared object, so a cooldown set through world.skill() is seen by the slot
    // as well.
    DragData skill_drag(const std::string& id) { return DragData{"skill", world.skill(id), {}, nullptr, "skill_menu"}; }
    // The drag's id is read from the record, so the two cannot disagree. Nothing is added to the
    // inventory here; a test that needs the item carried must push it itself.
    DragData item_drag(const std::string& json) {
        auto rec = std::make_shared<Json>(Json::parse(json));
        return DragData{"item", nullptr, get_str(*rec, "id"), rec, "inventory"};
    }
    // Presses and releases a key through the event manager, as a player would.
    std::vector<std::string> press(SDL_Keycode key) {
        // The serial is taken before the key goes down, so the result holds just the lines this
        // press produced and not those of earlier steps.
        uint64_t from = world.game->message_serial();
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        world.game->event_manager().pump_event(e);
        e.type = SDL_KEYUP;
        world.game->event_manager().pump_event(e);
        return world.messages_since(from);
    }

    SkillWorld world;
};

struct HotkeyCase {
    const char* name;
    SDL_Keycode key;
    std::optional<int> slot;  // the slot the key uses; none: the key uses no slot
};

// Bar is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Hotkeys : public Bar, public ::testing::WithParamInterface<HotkeyCase> {};

TEST_P(Hotkeys, UseTheirSlot) {
    const HotkeyCase& c = GetParam();
    // A cooling skill answers a use with its cooldown line and draws nothing.
    world.skill("bolt")->ticks_remaining = 4;
    if (c.slot) {
        bar()->assign(*c.slot, skill_drag("bolt"));
    } else {
        // With Bolt in every slot, a key wrongly mapped to any of them would produce the cooldown
        // line. A single filled slot could miss that.
        for (int i = 0; i < SkillBar::MAX_SKILLS; ++i) bar()->assign(i, skill_drag("bolt"));
    }
    std::vector<std::string> said = press(c.key);
    // A slot key must say this line and nothing else. A key without a slot may be bound to
    // something else, so there only the absence of the line is checked.
    if (c.slot) EXPECT_EQ(said, std::vector<std::string>{"Bolt is on cooldown (4 ticks remaining)."});
    else EXPECT_TRUE(std::find(said.begin(), said.end(), "Bolt is on cooldown (4 ticks remaining).") == said.end());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Hotkeys,
    ::testing::Values(HotkeyCase{"key_1_uses_the_first_slot", SDLK_1, 0},
                      HotkeyCase{"key_9_uses_the_ninth_slot", SDLK_9, 8},
                      HotkeyCase{"key_0_uses_the_tenth_slot", SDLK_0, 9},
                      HotkeyCase{"keypad_1_uses_no_slot", SDLK_KP_1, std::nullopt},
                      HotkeyCase{"keypad_0_uses_no_slot", SDLK_KP_0, std::nullopt}),
    [](const ::testing::TestParamInfo<HotkeyCase>& info) { return std::string(info.param.name); });

TEST_F(Bar, AnEmptySlotsKeyIsLeftAlone) {
    // False reports the key as not handled, which leaves it free for other uses.
    EXPECT_FALSE(bar()->handle_hotkey(SDLK_3));
}

TEST_F(Bar, HotKeyLabelsStopAfterTheTenthSlot) {
    // Slot indices start at 0 while the keys start at 1: index 0 is key 1, index 9 is key 0, and
    // indices 10 to 14 have an empty label.
    EXPECT_EQ(bar()->slot_view(0).hotkey, "1");
    EXPECT_EQ(bar()->slot_view(9).hotkey, "0");
    EXPECT_EQ(bar()->slot_view(10).hotkey, "");
    EXPECT_EQ(bar()->slot_view(14).hotkey, "");
}

struct AssignCase {
    const char* name;
    // Counted from 0, while the message counts from 1 and says Extra from index 10 on.
    int slot;
    const char* expected;
};

class Assigning : public Bar, public ::testing::WithParamInterface<AssignCase> {};

TEST_P(Assigning, NamesTheSlot) {
    const AssignCase& c = GetParam();
    EXPECT_TRUE(bar()->assign(c.slot, skill_drag("spark")));
    EXPECT_EQ(world.last_message(), c.expected);
    EXPECT_EQ(bar()->slot_view(c.slot).id, "spark");
    // Any assignment by hand switches the bar to manual mode; filling it from the recommendation
    // leaves that mode off.
    EXPECT_TRUE(bar()->manual_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, Assigning,
    ::testing::Values(AssignCase{"first", 0, "Spark assigned to skill slot 1"},
                      AssignCase{"tenth", 9, "Spark assigned to skill slot 10"},
                      AssignCase{"eleventh_is_extra", 10, "Spark assigned to skill slot Extra"},
                      AssignCase{"last_is_extra", 14, "Spark assigned to skill slot Extra"}),
    [](const ::testing::TestParamInfo<AssignCase>& info) { return std::string(info.param.name); });

TEST_F(Bar, PassiveSkillIsRefused) {
    // A refusal has three parts that belong together: a false result, a line giving the reason,
    // and a slot left as it was.
    EXPECT_FALSE(bar()->assign(2, skill_drag("evade")));
    EXPECT_EQ(world.last_message(), "Evade is passive -- it's always on, nothing to put on the bar.");
    EXPECT_EQ(bar()->slot_view(2).kind, "empty");
}

TEST_F(Bar, RingWhoseOnlySkillIsPassiveIsRefused) {
    // This item does have a skills list, so it gets past the check for items without skills and is
    // turned down because no entry in it is active. The message also capitalises the item's name.
    EXPECT_FALSE(bar()->assign(
        2, item_drag(R"({"id": "ring_1", "name": "ring of grace", "item_type": "JEWELRY",
                         "skills": [{"skill_id": "evade", "target_type": "PASSIVE"}]})")));
    EXPECT_EQ(world.last_message(), "Ring of grace has no active use -- it works while equipped.");
    EXPECT_EQ(bar()->slot_view(2).kind, "empty");
}

TEST_F(Bar, ItemWithoutSkillsIsRefused) {
    EXPECT_FALSE(bar()->assign(1, item_drag(R"({"id": "rock_1", "name": "rock"})")));
    EXPECT_EQ(world.last_message(), "This item has no usable skills.");
}

TEST_F(Bar, DropOnlyOverAButton) {
    const SDL_Rect& second = bar()->buttons[1].rect;
    // Three drops that differ in one thing at a time: the right payload 20 pixels above the
    // button, the wrong payload on the button, then the right payload on the button. Only the last
    // may fill the slot.
    EXPECT_FALSE(bar()->handle_skill_drop(second.x, second.y - 20, skill_drag("spark")));
    EXPECT_FALSE(bar()->handle_skill_drop(second.x + 1, second.y + 1, gold_drag()));
    EXPECT_TRUE(bar()->handle_skill_drop(second.x + 1, second.y + 1, skill_drag("spark")));
    EXPECT_EQ(bar()->slot_view(1).id, "spark");
}

TEST_F(Bar, ItemCountFollowsThePackAndAGoneItemSaysSo) {
    const char* potion = R"({"id": "tonic_1", "name": "tonic", "item_type": "POTION",
                             "skills": [{"skill_id": "mend", "target_type": "SELF", "charges": 1}]})";
    ASSERT_TRUE(bar()->assign(4, item_drag(potion)));
    // The item can be assigned without being carried. The count is worked out from the inventory
    // when the slot is viewed, so it goes from 0 to 2 with no call to refresh the bar.
    EXPECT_EQ(bar()->slot_view(4).quantity, 0);
    world.player().inventory.push_back(std::make_shared<Json>(Json::parse(potion)));
    world.player().inventory.push_back(std::make_shared<Json>(Json::parse(potion)));
    EXPECT_EQ(bar()->slot_view(4).quantity, 2);
    world.player().inventory.clear();
    // Emptying the pack does not clear the slot: the entry is still there to be used and answers
    // with a message. It goes away only through remove_item_from_bar, which finds it by item id.
    bar()->use_entry(bar()->assigned_skills.at(4));
    EXPECT_EQ(world.last_message(), "Tonic is no longer in your inventory.");
    bar()->remove_item_from_bar("tonic_1");
    EXPECT_EQ(bar()->slot_view(4).kind, "empty");
}

TEST_F(Bar, AfterThisRoundsSkillEveryButtonIsWashedAndASecondUseRefused) {
    bar()->assign(0, skill_drag("spark"));
    CombatManager* combat = world.game->combat_manager();
    // Both flags are needed, since the acted flag is ignored outside a fight.
    combat->in_combat = true;
    combat->skill_used_this_round = true;
    EXPECT_TRUE(bar()->slot_view(0).acted);
    // Slot 7 is empty, which shows that the wash covers the whole bar and not just the assigned
    // slots.
    EXPECT_TRUE(bar()->slot_view(7).acted);
    EXPECT_EQ(press(SDLK_1), std::vector<std::string>{"You've already acted this round."});
}

TEST_F(Bar, StunnedCharactersSkillsShowBlocked) {
    bar()->assign(0, skill_drag("spark"));
    world.player().active_effects = Json::parse(R"([{"effect": "control", "control": "stun", "remaining_ticks": 2}])");
    // The slot reports the name of the controlling effect, not merely that it is blocked.
    EXPECT_EQ(bar()->slot_view(0).blocked, "stun");
}

TEST_F(Bar, EnemySkillStartsAimingAndWhileAimingTheBarWaits) {
    bar()->assign(0, skill_drag("spark"));
    // The steps depend on each other: the first press opens targeting, the second must add no
    // message while it is open, and Escape then has something to cancel.
    EXPECT_EQ(press(SDLK_1), std::vector<std::string>{"Click on a target for Spark."});
    EXPECT_TRUE(world.game->skill_targeting()->active);
    EXPECT_TRUE(press(SDLK_1).empty()) << "the clock is held while aiming";
    EXPECT_EQ(press(SDLK_ESCAPE), std::vector<std::string>{"Targeting cancelled."});
}

TEST_F(Bar, ResizingKeepsTheAssignments) {
    bar()->assign(3, skill_drag("spark"));
    bar()->assign(12, skill_drag("flick"));
    // Copied by value, because the old button's rectangle is needed for comparison after the
    // resize.
    SDL_Rect before = bar()->buttons[3].rect;
    world.game->set_screen_size(1400, 900);
    // The bar is fetched again because a pointer taken before the resize may no longer be the UI's
    // bar. Slots 3 and 12 cover one slot with a number key and one without.
    SkillBar* rebuilt = bar();
    EXPECT_EQ(rebuilt->slot_view(3).id, "spark");
    EXPECT_EQ(rebuilt->slot_view(12).id, "flick");
    EXPECT_TRUE(rebuilt->manual_mode);
    EXPECT_GT(rebuilt->buttons[3].rect.w, before.w) << "the buttons follow the wider bar";
    EXPECT_EQ(rebuilt->rect.y, world.game->ui()->get_panel("skill_bar_panel")->rect.y);
}

TEST_F(Bar, ANewCharactersBarStartsWithTheRecommendation) {
    bar()->fill_from_recommendation();
    // A set, so an id that sits in two slots counts once and the sum below is the number of
    // different damage spells on the bar.
    std::set<std::string> ids;
    for (int i = 0; i < SkillBar::MAX_SKILLS; ++i)
        if (bar()->slot_view(i).kind == "skill") ids.insert(bar()->slot_view(i).id);
    // The mage's damage spells are all fire: one of them, and Mend as the heal.
    int nukes = 0;
    for (const char* id : {"bolt", "spark", "flick", "arc"}) nukes += static_cast<int>(ids.count(id));
    EXPECT_EQ(nukes, 1);
    EXPECT_TRUE(ids.count("mend"));
    EXPECT_FALSE(bar()->manual_mode);
}

}  // namespace
}  // namespace tw::test
