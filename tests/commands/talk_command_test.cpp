/*
 * Drives the Talk command in a small scripted world and checks the entry list, the logged
 * messages, the reply box and the keys. A test starts the world from HUB_PEOPLE, calls perform
 * with a creature's tile, then picks an entry by index, topic name or key press. The start has to
 * come first, because the people are in that data. The TalkCommand carries the state between
 * steps: its entries, its highlight and whether it is armed. The layout test at the end needs no
 * world and checks plain pixel arithmetic.
 */
#include "commands/talk_command.hpp"

#include <gtest/gtest.h>

#include "quests/journal.hpp"
#include "ui/overlays.hpp"
#include "ui/panels/game_menu.hpp"
#include "ui/skill_bar.hpp"
#include "ui/ui.hpp"
#include "command_fixture.hpp"

namespace tw {
namespace {

using test::CommandWorld;

// A fisher with three topics written out of alphabetical order (one without a reply), a shopkeeper
// with two, a hunt giver with none, and a rat that has nothing to say.
const char* HUB_PEOPLE = R"({"mobs": [
  {"id": "fisher", "name": "old fisher", "race": "000", "level": 3, "grid_x": 21, "grid_y": 13,
   "conversation": {"weather": "Rain by nightfall in <area>, mark me.", "boats": "Mine leaks.", "secrets": ""}},
  {"id": "shop", "name": "trader", "race": "000", "behavior": "SHOPKEEPER", "level": 3, "grid_x": 19, "grid_y": 13,
   "conversation": {"wares": "Rope, lamp oil, bread.", "prices": "Fair ones."}},
  {"id": "hunt", "name": "huntmaster", "race": "000", "behavior": "MOBMASTER", "level": 3, "grid_x": 20, "grid_y": 12},
  {"id": "rat", "name": "rat", "race": "100", "level": 1, "grid_x": 20, "grid_y": 14},
  {"id": "far", "name": "far fisher", "race": "000", "level": 3, "grid_x": 25, "grid_y": 13,
   "conversation": {"hello": "Hello."}}]})";

std::vector<std::string> labels(const TalkCommand& t) {
    std::vector<std::string> out;
    for (const TalkCommand::Entry& e : t.entries) out.push_back(e.label);
    return out;
}

// Sorted by name the topics would read boats, secrets, weather, so the expected list fails if the
// order of the JSON text is lost. A topic with an empty reply is still listed.
TEST(TalkCommand, TopicsAppearInAuthoredOrderThenBye) {
    CommandWorld w;
    w.start(HUB_PEOPLE);
    ASSERT_TRUE(w.talk().perform(21, 13));
    EXPECT_TRUE(w.talk().active) << "Talk stays armed while the conversation is open";
    EXPECT_EQ(labels(w.talk()), (std::vector<std::string>{"weather", "boats", "secrets", "Bye"}));
    ASSERT_NE(w.game().journal(), nullptr);
    EXPECT_EQ(w.game().journal()->people_met(), 1);
}

TEST(TalkCommand, ATopicIsSaidAloudWithTokensFilledAndShownInTheReplyBox) {
    CommandWorld w;
    w.start(HUB_PEOPLE);
    ASSERT_TRUE(w.talk().perform(21, 13));
    std::string area = w.hub().name;
    // The topic is authored as "weather" and asked for as "Weather", so the lookup has to ignore
    // case. The area token is filled in both the logged line and the reply box.
    ASSERT_TRUE(w.talk().say_topic("Weather"));
    EXPECT_EQ(w.last_message(), "The old fisher says: \"Rain by nightfall in " + area + ", mark me.\"");
    EXPECT_EQ(w.talk().last_reply, "\"Rain by nightfall in " + area + ", mark me.\"");
    ASSERT_TRUE(w.talk().say_topic("secrets"));
    EXPECT_EQ(w.last_message(), "The old fisher has nothing to say about that.");
    EXPECT_EQ(w.talk().last_reply, "(no answer)");
    // Text that merely contains a topic's name is refused, so the match is on the whole name.
    EXPECT_FALSE(w.talk().say_topic("the weather tomorrow"));
}

TEST(TalkCommand, ByeEndsTheConversationNamingTheCreature) {
    CommandWorld w;
    w.start(HUB_PEOPLE);
    ASSERT_TRUE(w.talk().perform(21, 13));
    ASSERT_TRUE(w.talk().choose(w.talk().entries.size() - 1));
    EXPECT_EQ(w.last_message(), "You end your conversation with the old fisher.");
    EXPECT_FALSE(w.talk().active);
    EXPECT_FALSE(w.talk().conversation_open());
}

TEST(TalkCommand, AServiceShowsOnlyOnceItsWindowExistsAndComesFirst) {
    CommandWorld w;
    w.start(HUB_PEOPLE);
    // The game registers its own shop offer at the start, so it must be cleared before a list
    // without a service can be seen.
    w.talk().service_offers.clear();
    ASSERT_TRUE(w.talk().perform(19, 13));
    EXPECT_EQ(labels(w.talk()), (std::vector<std::string>{"wares", "prices", "Bye"}));
    w.talk().deactivate();

    RecordPtr opened;
    // The offer is keyed by the behavior string in the creature's record. The callback keeps the
    // record it is handed, which shows that choosing the entry passes on the shopkeeper being
    // talked to.
    w.talk().add_service("SHOPKEEPER", [&opened](const RecordPtr& mob) { opened = mob; });
    ASSERT_TRUE(w.talk().perform(19, 13));
    EXPECT_EQ(labels(w.talk()), (std::vector<std::string>{"Buy / Sell Items", "wares", "prices", "Bye"}));
    ASSERT_TRUE(w.talk().choose(0));
    EXPECT_EQ(opened, w.mob("shop"));
    EXPECT_FALSE(w.talk().active) << "a service's window takes over from the conversation";
}

TEST(TalkCommand, TheShopEntryOpensTheTradingViewOnTheShopkeeper) {
    CommandWorld w;
    w.start(HUB_PEOPLE);
    ASSERT_TRUE(w.talk().perform(19, 13));
    std::vector<std::string> shown = labels(w.talk());
    ASSERT_EQ(shown.front(), "Buy / Sell Items") << "the game offers its shops from the start, once";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Buy / Sell Items"), 1);
    ASSERT_TRUE(w.talk().choose(0));
    ASSERT_TRUE(w.game().ui()->trade_open());
    ASSERT_TRUE(w.game().ui()->shop_ui()->active) << "Talk opens the shop window";
    EXPECT_EQ(w.game().ui()->shop_ui()->shop_id(), get_str(*w.mob("shop"), "id"));
    EXPECT_EQ(w.game().tick_manager().pause_reason(), PauseReason::shop_ui);
}

TEST(TalkCommand, AHuntGiverOffersItsContractEntriesAndTheyRebuildAfterAnAction) {
    CommandWorld w;
    w.start(HUB_PEOPLE);
    ASSERT_TRUE(w.talk().perform(20, 12));
    ASSERT_FALSE(w.talk().entries.empty());
    // The huntmaster has no authored topics, so what stands ahead of Bye comes from the quest
    // side, as the entry's kind confirms.
    EXPECT_EQ(w.talk().entries.front().label, "Ask for a hunting contract");
    EXPECT_EQ(w.talk().entries.front().kind, TalkCommand::Entry::Kind::quest);
    EXPECT_EQ(w.talk().entries.back().label, "Bye");
}

// The keyboard inside a conversation, through the event manager as a player presses the keys.
class TalkKeys : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps googletest from running the test body, so the key tests can
    // rely on an open conversation with these four entries in this order.
    void SetUp() override {
        w.start(HUB_PEOPLE);
        ASSERT_TRUE(w.talk().perform(21, 13));
        ASSERT_EQ(labels(w.talk()), (std::vector<std::string>{"weather", "boats", "secrets", "Bye"}));
    }
    void press(SDL_Keycode key) { w.w.press(key); }
    CommandWorld w;
};

TEST_F(TalkKeys, ADigitChoosesItsEntryAndAMissingOneDoesNothing) {
    // Digits count from one and entries from zero: key 2 takes index 1, "boats", and key 4 further
    // down takes index 3, Bye.
    press(SDLK_2);
    EXPECT_EQ(w.last_message(), "The old fisher says: \"Mine leaks.\"");
    EXPECT_TRUE(w.talk().conversation_open());
    press(SDLK_9);
    press(SDLK_0);
    EXPECT_EQ(w.last_message(), "The old fisher says: \"Mine leaks.\"") << "no ninth entry, and 0 is no entry";
    EXPECT_TRUE(w.talk().conversation_open());
    press(SDLK_4);
    EXPECT_EQ(w.last_message(), "You end your conversation with the old fisher.");
    EXPECT_FALSE(w.talk().active);
}

TEST_F(TalkKeys, ArrowsMoveTheHighlightWithoutSteppingAndEnterTakesIt) {
    int64_t x = w.player().x, y = w.player().y;
    press(SDLK_RETURN);
    EXPECT_TRUE(w.talk().conversation_open()) << "Enter before any arrow takes nothing";
    // Nothing is highlighted at first, so Down lands on 0; two more and an Up give 1. The next
    // four keys add up to one step down, to 2, and Up returns to 1, so Enter asks about "boats".
    press(SDLK_DOWN);
    EXPECT_EQ(w.talk().highlighted(), 0);
    press(SDLK_DOWN);
    press(SDLK_DOWN);
    press(SDLK_UP);
    EXPECT_EQ(w.talk().highlighted(), 1);
    press(SDLK_LEFT);
    press(SDLK_RIGHT);
    press(SDLK_KP_2);
    press(SDLK_KP_7);
    EXPECT_EQ(w.talk().highlighted(), 2);
    EXPECT_EQ(std::make_pair(w.player().x, w.player().y), std::make_pair(x, y)) << "no key stepped";
    press(SDLK_UP);
    press(SDLK_RETURN);
    EXPECT_EQ(w.last_message(), "The old fisher says: \"Mine leaks.\"");
    EXPECT_EQ(w.talk().highlighted(), 1) << "the highlight stays for the next question";
    press(SDLK_UP);
    press(SDLK_UP);
    EXPECT_EQ(w.talk().highlighted(), 3) << "it wraps round to Bye";
    press(SDLK_KP_ENTER);
    EXPECT_FALSE(w.talk().conversation_open());
}

TEST_F(TalkKeys, EscapeSaysByeAndOpensNoMenu) {
    press(SDLK_ESCAPE);
    EXPECT_EQ(w.last_message(), "You end your conversation with the old fisher.");
    EXPECT_FALSE(w.talk().active);
    EXPECT_FALSE(w.talk().conversation_open());
    ASSERT_NE(w.game().overlays(), nullptr);
    EXPECT_FALSE(w.game().overlays()->menu().visible) << "the same Escape does not also open the game menu";
}

TEST_F(TalkKeys, TheSkillBarIsNotUsedWhileTheConversationHoldsTheDigits) {
    SkillBar* bar = w.game().ui()->skill_bar();
    ASSERT_NE(bar, nullptr);
    std::map<int, BarEntry> before = bar->assigned_skills;
    size_t lines = w.game().messages().size();
    press(SDLK_1);
    EXPECT_EQ(w.last_message(), "The old fisher says: \"Rain by nightfall in " + w.hub().name + ", mark me.\"");
    EXPECT_EQ(w.game().messages().size(), lines + 1) << "the digit spoke one line, the fisher's, and nothing else";
    EXPECT_EQ(bar->assigned_skills.size(), before.size());
    // Once the talk is over the digits are the bar's again.
    press(SDLK_ESCAPE);
    EXPECT_FALSE(w.talk().handle_key(SDLK_1));
}

struct RefusalCase {
    const char* name;
    int x, y;
    const char* message;
};

class TalkRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TalkRefusal, SaysWhyAndDisarms) {
    const RefusalCase& c = GetParam();
    CommandWorld w;
    w.start(HUB_PEOPLE);
    // Arming through the action first makes active true, so finding it false at the end shows that
    // the refusal itself disarmed the command.
    w.game().perform_action("talk");
    ASSERT_TRUE(w.talk().active);
    EXPECT_FALSE(w.talk().perform(c.x, c.y));
    EXPECT_EQ(w.last_message(), c.message);
    EXPECT_FALSE(w.talk().active);
    EXPECT_FALSE(w.talk().conversation_open());
}

// Each tile isolates one reason. The far fisher at (25, 13) does have a topic, so distance alone
// refuses him; (21, 14) holds no creature; the rat at (20, 14) is near enough but has no
// conversation. The names become test suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Refusals, TalkRefusal,
                         ::testing::Values(RefusalCase{"TooFar", 25, 13, "You're too far away to talk."},
                                           RefusalCase{"EmptyTile", 21, 14, "There's no one here to talk to."},
                                           RefusalCase{"NothingToSay", 20, 14, "The rat has nothing to say right now."}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(ConversationLayout, RowsShrinkToFitAndTheButtonsStayInsideThePane) {
    SDL_Rect pane{10, 20, 700, 500};
    // The 700 pixel pane leaves 300 beside a 400 pixel panel, so the panel starts 150 in, at x =
    // 160. The first button lies 40 + 62 + 6 = 108 pixels below the panel's top, the 62 being
    // three text lines of 18 plus 8.
    ConversationLayout roomy = conversation_layout(pane, 4, 16);
    EXPECT_EQ(roomy.panel.w, 400);
    EXPECT_EQ(roomy.row_height, 38);
    ASSERT_EQ(roomy.buttons.size(), 4u);
    EXPECT_EQ(roomy.buttons[0].w, 360);
    EXPECT_EQ(roomy.buttons[0].h, 30);
    EXPECT_EQ(roomy.buttons[0].y, roomy.panel.y + 40 + (3 * 18 + 8) + 6);
    EXPECT_EQ(roomy.panel.x, pane.x + (pane.w - 400) / 2);

    // Thirty rows of 38 pixels would need 1140, and even at 24 they need 720, more than the pane's
    // 500. The panel's height is therefore capped by the pane and does not follow the row count.
    ConversationLayout crowded = conversation_layout(pane, 30, 16);
    EXPECT_EQ(crowded.row_height, 24) << "never below 24 pixels a row";
    EXPECT_LE(crowded.panel.h, pane.h - 12);
    EXPECT_EQ(crowded.buttons[0].h, 18);

    ConversationLayout narrow = conversation_layout(SDL_Rect{0, 0, 300, 500}, 2, 16);
    EXPECT_EQ(narrow.panel.w, 276);
    // A hit gives the button's index, and a point on the panel's margin gives no value. Callers
    // must test for presence, since index 0 is a real button.
    EXPECT_EQ(conversation_button_at(narrow, narrow.buttons[1].x + 3, narrow.buttons[1].y + 3), 1);
    EXPECT_FALSE(conversation_button_at(narrow, narrow.panel.x + 2, narrow.panel.y + 2));
}

}  // namespace
}  // namespace tw
