/*
 * Drives the service dialogs by opening one, reading the model it builds (texts, prices, colours,
 * rectangles) and pressing actions by name or by mouse. The outcome is then read from the player,
 * the last message and whether the dialog is still open. A model kept in a variable does not
 * follow later changes, so tests ask for a new one after a press that alters what is shown. A
 * refused purchase leaves its dialog open, while a completed identification, blessing or lesson
 * closes it.
 */
#include "ui/dialogs/service_dialogs.hpp"

#include <gtest/gtest.h>

#include "item_fixture.hpp"
#include "sdl_events.hpp"
#include "shell/tick_manager.hpp"
#include "ui/ui_style.hpp"

namespace tw {
namespace {

// The costs drive the sums below: identifying takes 30 for a cost of 100, and at that rate 6 for
// 20 and 12 for 40. The ring is the one item here with the cursed trait, which gives the witch
// something to lift.
const char* AUTHORED = R"([
  {"id": "orb-a", "name": "dim orb", "item_type": "ORB", "cost": 100, "x": 1, "y": 1},
  {"id": "orb-b", "name": "dull orb", "item_type": "ORB", "cost": 20, "x": 1, "y": 1},
  {"id": "hex-ring", "name": "hexed ring", "item_type": "RING", "cost": 40, "traits": ["cursed"], "x": 1, "y": 1}
])";

class ServiceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skills are written before the world starts, so they are in place for the healer and
        // trainer tests.
        w.w.dir.write("data/skills.json", R"([
          {"skill_id": "warm_glow", "name": "warm glow", "skill_type": "buff", "target_type": "self",
           "effect_type": "damage_dealt", "effect_value": 5, "duration_ticks": 20},
          {"skill_id": "flight_gift", "name": "gift of flight", "skill_type": "passive", "target_type": "passive",
           "grants_traits": ["flight"], "description": "Lighter than air."}
        ])");
        w.start(AUTHORED);
        // The loop walks a copy of the hub's list, so it stays valid even if giving an item
        // changes that list. Passing the dumped text hands over a description of the item, not the
        // hub's own record.
        for (const RecordPtr& item : std::vector<RecordPtr>(w.hub().items)) w.give(item->dump());
    }
    ServiceDialogs& dialogs() { return *w.game().service_dialogs(); }
    const SDL_Rect view{0, 0, 800, 600};
    // Returns a pointer into the model's own button list, so the model must outlive its use; the
    // tests pass a named local for that reason. The result is null when no button has the action.
    const DialogButton* button(const DialogModel& m, const std::string& action) {
        for (const DialogButton& b : m.buttons)
            if (b.action == action) return &b;
        return nullptr;
    }

    test::ItemWorld w;
};

TEST_F(ServiceDialogTest, LorekeeperSelectsAndIdentifiesAllOrNothing) {
    LorekeeperDialog& d = dialogs().lorekeeper;
    d.activate();
    DialogModel m = d.model(view);
    ASSERT_EQ(m.cells.size(), 3u);
    EXPECT_EQ(m.box.w, LorekeeperDialog::WIDTH);
    EXPECT_EQ(m.cells[0].price, 30);
    EXPECT_EQ(m.cells[0].rect.w, LorekeeperDialog::CELL_DRAWN);
    EXPECT_EQ(m.cells[1].rect.x - m.cells[0].rect.x, LorekeeperDialog::CELL);
    EXPECT_EQ(w.game().tick_manager().pause_reason(), PauseReason::lorekeeper_dialog);

    d.press("identify");
    EXPECT_EQ(w.last_message(), "No items selected for identification.");
    // 40 gold lies between the two totals: the orbs alone come to 30 + 6 = 36, but adding the
    // ring's 12 makes 48.
    w.player().money = 40;
    d.press("cell:orb-a");
    d.press("cell:orb-b");
    m = d.model(view);
    EXPECT_EQ(m.texts[1].text, "Select items to identify  -  3 unidentified, 2 selected");
    EXPECT_EQ(button(m, "identify")->fill.g, 120) << "selected and affordable: green";
    d.press("select_all");
    EXPECT_NE(d.model(view).texts.end(), std::find_if(d.model(view).texts.begin(), d.model(view).texts.end(),
                                                      [](const DialogText& t) { return t.text == "Total Cost: 48 gold"; }));
    d.press("identify");
    EXPECT_EQ(w.last_message(), "You don't have enough gold!");
    EXPECT_TRUE(d.active);
    // Pressing a selected cell takes it out again. That two items are then identified shows the
    // refusal kept the selection, and 40 - 36 leaves the 4 gold checked at the end.
    d.press("cell:hex-ring");
    d.press("identify");
    EXPECT_EQ(w.last_message(), "The Lorekeeper identified 2 item(s) for 36 gold.");
    EXPECT_FALSE(d.active);
    EXPECT_EQ(w.player().money, 4);
}

TEST_F(ServiceDialogTest, WitchColoursAndEscapeCloses) {
    WitchDialog& d = dialogs().witch;
    w.player().money = 100;
    d.activate();
    DialogModel m = d.model(view);
    // The hexed ring alone makes up this total, so with 100 gold the refusal must name a gap of
    // 400.
    EXPECT_EQ(d.offer().lift_total, 500);
    EXPECT_EQ(button(m, "lift")->fill.r, 160) << "something to lift but unaffordable: orange";
    EXPECT_EQ(button(m, "reverse")->fill.r, colors::button_disabled.r) << "nothing to turn: grey";
    d.press("lift");
    EXPECT_EQ(w.last_message(), "Not enough gold: lifting costs 500, you have 100 (need 400 more).");
    EXPECT_TRUE(d.active);
    // The key goes through the game's event manager and not to the dialog directly, so this also
    // checks that an open dialog is reached by events.
    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(w.game().event_manager().pump_event(esc));
    EXPECT_FALSE(d.active);
}

TEST_F(ServiceDialogTest, HealerRowsStayLiveAndABlessingCloses) {
    auto healer = std::make_shared<Json>(Json::parse(R"({"name": "lamp tender", "behavior": "HEALER",
        "blessings": ["warm_glow"], "blessing_cost": 30})"));
    HealerDialog& d = dialogs().healer;
    Player& p = w.player();
    p.money = 100;
    // 25 missing points cost 25 gold, and the blessing costs 30 more, which takes the 100 gold
    // down to 45.
    p.current_hp = p.max_hp - 25;
    p.max_mp = 0;
    d.activate(healer);
    DialogModel m = d.model(view);
    ASSERT_EQ(m.buttons.size(), 3u) << "health, one blessing, leave (no mana row without mana)";
    EXPECT_EQ(m.texts[0].text, "Lamp tender");
    EXPECT_EQ(m.buttons[0].label, "Restore Health  (25g)");
    EXPECT_EQ(m.buttons[1].label, "Warm glow  (30g)");
    EXPECT_EQ(m.box.h, 80 + HealerDialog::ROW * 3 + 50);
    d.press("hp");
    EXPECT_TRUE(d.active) << "restoring leaves the dialog open";
    // The model is built again here because m still holds the label and colour from before the
    // healing.
    EXPECT_EQ(d.model(view).buttons[0].label, "Restore Health  (full)");
    EXPECT_EQ(d.model(view).buttons[0].fill.r, colors::button_disabled.r);
    d.press("bless:warm_glow");
    EXPECT_FALSE(d.active);
    EXPECT_EQ(p.money, 45);
}

TEST_F(ServiceDialogTest, TrainerShowsTheSkillAndItsPrice) {
    auto trainer = std::make_shared<Json>(Json::parse(R"({"name": "tracker", "behavior": "TRAINER",
        "trains_skill": "flight_gift", "train_cost": 40})"));
    TrainerDialog& d = dialogs().trainer;
    // One coin short of the price, so the first attempt must fail; exactly 40 is enough for the
    // second, made in the same open dialog.
    w.player().money = 39;
    d.activate(trainer);
    DialogModel m = d.model(view);
    std::vector<std::string> texts;
    for (const DialogText& t : m.texts) texts.push_back(t.text);
    // Comparing the whole list pins the order of the lines as well as their wording, including the
    // capital put on the trainer's and the skill's names.
    EXPECT_EQ(texts, (std::vector<std::string>{"Tracker", "\"I can teach you, for the right coin.\"", "Gift of flight",
                                               "Grants: flight", "Lighter than air.", "Cost: 40 gold", "Your Gold: 39"}));
    EXPECT_EQ(button(m, "learn")->fill.r, colors::button_disabled.r);
    d.press("learn");
    EXPECT_TRUE(d.active) << "a refusal keeps the dialog open";
    w.player().money = 40;
    d.press("learn");
    EXPECT_FALSE(d.active);
    EXPECT_TRUE(w.player().has_trait("flight"));
}

TEST_F(ServiceDialogTest, ShrineMenuClicksOutsideCloseAndRowsAct) {
    ShrineMenu& menu = dialogs().shrine;
    // With no entries to show, the menu refuses to open.
    EXPECT_FALSE(menu.open("test-hub", {}, nullptr));
    bool saved = false;
    // The callback both records that it ran and returns true, since an assignment yields the
    // assigned value.
    ASSERT_TRUE(menu.open("test-hub", shrine_menu_entries(w.game().services(), "test-hub"), [&] { return saved = true; }));
    EXPECT_EQ(w.game().tick_manager().pause_reason(), PauseReason::shrine_menu);
    DialogModel m = menu.model(1024, 768);
    EXPECT_EQ(m.box.w, 460);
    ASSERT_EQ(m.buttons.size(), 1u);
    EXPECT_EQ(m.buttons[0].label, "Rest & Save here");
    // A click five pixels outside the box closes the menu and still counts as handled.
    EXPECT_TRUE(menu.handle_event(test::mouse_down(m.box.x - 5, m.box.y - 5), 1024, 768));
    EXPECT_FALSE(menu.active);

    // The menu is opened again with the same entries and screen size, so the button rectangle from
    // the earlier model still applies.
    menu.open("test-hub", shrine_menu_entries(w.game().services(), "test-hub"), [&] { return saved = true; });
    // Starting from 1 makes the healing done by the rest visible.
    w.player().current_hp = 1;
    const SDL_Rect& rest = m.buttons[0].rect;
    EXPECT_TRUE(menu.handle_event(test::mouse_down(rest.x + 5, rest.y + 5), 1024, 768));
    EXPECT_FALSE(menu.active);
    EXPECT_TRUE(saved);
    EXPECT_EQ(w.player().current_hp, w.player().max_hp);
    EXPECT_NE(w.last_message().find("(Game saved.)"), std::string::npos);
}

}  // namespace
}  // namespace tw
