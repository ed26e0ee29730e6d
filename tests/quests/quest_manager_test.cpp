/*
 * Plays the contract givers through hunts and errands: asking, describing, killing or collecting,
 * turning in, giving up, being paid and climbing the ladder. The QuestManager makes the offers and
 * the spoken lines, the QuestLog holds contracts, points, cooldowns and ladder state, and the
 * journal takes the kills, so a test often acts on one and reads the effect from another. Where a
 * test needs a particular state, it writes it into the log with set_track, load or accept instead
 * of playing up to it. Spoken lines are compared word for word, so a change of wording has to be
 * made here too.
 */
#include "quests/quest_manager.hpp"

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "quest_fixture.hpp"
#include "ui/overlays.hpp"
#include "ui/panels/journal_panel.hpp"
#include "world/world.hpp"

namespace tw {
namespace {

// The role strings are also the last part of the action codes, as in "quest:request:MOBMASTER".
constexpr const char* MOB = "MOBMASTER";
constexpr const char* QUEST = "QUESTMASTER";

// Gives each test its own started world, since GoogleTest builds a new fixture object per test,
// and offers shortcuts for scripting contracts.
class QuestManagerTest : public ::testing::Test {
protected:
    void SetUp() override { qw.start(); }

    QuestManager& manager() { return qw.manager(); }
    QuestLog& log() { return qw.log(); }
    // The live creature of a kind somewhere in the loaded world.
    RecordPtr live_creature(const std::string& kind) {
        // Only areas already loaded are searched, and the first match is returned. Null means no
        // such creature, so callers assert before using the result.
        for (const auto& [id, area] : qw.game->world().areas())
            for (const RecordPtr& mob : area->mobs)
                if (creature_kind(*mob) == kind) return mob;
        return nullptr;
    }
    // What the kill path does for a credited kill.
    void kill(const RecordPtr& mob) {
        // Adds one message for each contract that record_kill hands back.
        for (const Quest& done : qw.journal().record_kill(mob)) qw.game->add_message(contract_complete_line(done));
    }
    // Id and name are set separately because an errand can be met by either.
    RecordPtr item(const std::string& id, const std::string& name) {
        return std::make_shared<Json>(Json{{"id", id}, {"name", name}, {"item_type", "TREASURE"}});
    }
    // Puts the ladder of a role at a rung with some contracts done.
    void set_track(const char* role, int64_t level, int64_t done) {
        // Editing the log's own dictionary and loading it back changes one track and keeps the
        // rest, such as points already earned. FinishingARungPromotesTheGiver relies on that when
        // it adds up the pay of two givers.
        Json blob = log().to_dict();
        blob["tracks"][role] = {{"level", level}, {"done", done}};
        log().load(blob);
    }
    // Builds a contract without asking a giver, so its target need not exist in the world.
    // Required and progress keep Quest's own initial values; a test that needs others sets them
    // before accept.
    Quest contract(const char* role, const char* kind, const char* key, const char* name, int64_t level = 5) {
        Quest q;
        q.giver_role = role;
        q.kind = kind;
        q.target_key = key;
        q.target_name = name;
        q.level = level;
        return q;
    }

    test::QuestWorld qw;
};

// Follows one contract through its states. The menu changes with each: ask, then status or give
// up, then claim, and the refusals to ask again or turn in early change with it.
TEST_F(QuestManagerTest, AHuntIsTakenKilledAndPaid) {
    EXPECT_EQ(manager().menu_entries(MOB),
              (std::vector<QuestMenuEntry>{{"Ask for a hunting contract", "quest:request:MOBMASTER"}}));
    QuestOutcome asked = manager().request(MOB);
    ASSERT_TRUE(asked.ok) << asked.line();
    ASSERT_TRUE(asked.quest.has_value());
    // A copy, because the comparisons go on after the log has let the contract go.
    const Quest hunt = *asked.quest;
    EXPECT_EQ(hunt.kind, "hunt");
    EXPECT_EQ(hunt.level, 5);
    // With one kill required, the single kill below is enough to finish the hunt.
    EXPECT_EQ(hunt.required, 1);
    EXPECT_EQ(asked.line(), "\"Go and slay " + hunt.target_name + ". Come back when it's done.\"");
    // The giver then names the pay (and still never where the target lives).
    int64_t pay = manager().reward_for(hunt);
    ASSERT_EQ(asked.lines.size(), 2u);
    EXPECT_EQ(asked.lines[1], "\"It pays " + std::to_string(pay) + (pay == 1 ? " Quest Point" : " Quest Points") +
                                  ", to spend with the quartermaster.\"");
    // The outcome's lines also reach the message log, so its last line is the newest message.
    EXPECT_EQ(qw.last_message(), asked.lines[1]);
    EXPECT_EQ(manager().current(MOB)->target_key, hunt.target_key);

    EXPECT_EQ(manager().menu_entries(MOB),
              (std::vector<QuestMenuEntry>{{"About my contract", "quest:status:MOBMASTER"},
                                           {"Give up the hunt", "quest:abandon:MOBMASTER"}}));
    EXPECT_EQ(manager().describe(MOB).line(), "\"You're hunting " + hunt.target_name + ". It still lives.\"");
    EXPECT_EQ(manager().request(MOB).line(), "\"You're already hunting " + hunt.target_name + ". Finish that first.\"");
    // A turn-in made too early is refused without ending the contract; the kill below still
    // completes it.
    QuestOutcome early = manager().turn_in(MOB);
    EXPECT_FALSE(early.ok);
    EXPECT_EQ(early.line(), "\"Not yet -- " + hunt.target_name + " still draws breath.\"");

    // A hunt's target key is a creature kind, which is how the quarry is found among the live
    // creatures.
    RecordPtr quarry = live_creature(hunt.target_key);
    ASSERT_NE(quarry, nullptr) << hunt.target_key;
    kill(quarry);
    EXPECT_EQ(qw.last_message(), "Contract complete: return to the Mobmaster to claim your reward!");
    EXPECT_TRUE(manager().is_satisfied(MOB));
    EXPECT_EQ(manager().menu_entries(MOB),
              (std::vector<QuestMenuEntry>{{"Claim your reward", "quest:turnin:MOBMASTER"}}));
    EXPECT_EQ(manager().describe(MOB).line(),
              "\"" + cap_first(hunt.target_name) + " is dealt with. Claim your reward.\"");
    // Asking again is refused here as well, but with a different line than while the target lived.
    EXPECT_EQ(manager().request(MOB).line(), "\"You've already done what I asked -- claim your reward.\"");

    QuestOutcome paid = manager().turn_in(MOB);
    ASSERT_TRUE(paid.ok);
    // Rung 5 pays the base 2 points, and the log started with none, so the total is also 2.
    EXPECT_EQ(paid.line(), "\"Well done.\" You earn 2 Quest Points (2 in all).");
    ASSERT_TRUE(paid.finished.has_value());
    EXPECT_EQ(paid.finished->target_key, hunt.target_key);
    EXPECT_EQ(log().quest_points(), 2);
    EXPECT_EQ(log().completed(), 1);
    EXPECT_EQ(log().track_done(MOB), 1);
    // Payment clears the slot, so the second turn-in on the next line finds no contract and cannot
    // pay twice.
    EXPECT_EQ(manager().current(MOB), nullptr);
    EXPECT_EQ(manager().turn_in(MOB).line(), "\"You're not carrying any of my contracts.\"");
    EXPECT_EQ(qw.journal().total_kills(), 1);
}

// When more than one kill is required, the status line gives the count in place of "It still
// lives": progress 1 and required 3 read as "1 of 3 so far".
TEST_F(QuestManagerTest, HuntsNeedingSeveralKillsCountThem) {
    Quest hunt = contract(MOB, "hunt", "100/000/grey wolf", "grey wolf");
    hunt.required = 3;
    hunt.progress = 1;
    log().accept(hunt);
    EXPECT_EQ(manager().describe(MOB).line(), "\"You're hunting grey wolf -- 1 of 3 so far.\"");
}

TEST_F(QuestManagerTest, RewardGrowsEveryTenRungs) {
    // The figures follow 2 + (rung - 1) / 10 in whole numbers: rung 10 gives 2 + 0, rung 11 gives
    // 2 + 1, rung 61 gives 2 + 6. The last two entries lie off the ladder: 0 pays like the lowest
    // rungs and 900 like rung 65.
    const std::pair<int64_t, int64_t> cases[] = {{5, 2},  {10, 2}, {11, 3}, {20, 3},  {21, 4},
                                                 {61, 8}, {65, 8}, {0, 2},  {900, 8}};
    for (auto [rung, points] : cases) {
        QuestManager defaults(qw.game->services());
        EXPECT_EQ(defaults.reward_for(contract(MOB, "hunt", "k", "n", rung)), points) << "rung " << rung;
    }
    QuestTuning rich;
    rich.points_base = 5;
    rich.points_per_ten_levels = 3;
    QuestManager generous(qw.game->services(), rich);
    // Rung 21 has two full tens below it, so the pay is 5 + 2 * 3 = 11.
    EXPECT_EQ(generous.reward_for(contract(MOB, "hunt", "k", "n", 21)), 11);
}

TEST_F(QuestManagerTest, AbandoningStartsTheCooldownAndAskingExplainsIt) {
    EXPECT_EQ(manager().abandon(MOB).line(), "\"I haven't given you anything to walk away from.\"");
    ASSERT_TRUE(manager().request(MOB).ok);
    // The name has to be read before giving up, because current() is null afterwards.
    std::string target = manager().current(MOB)->target_name;
    QuestOutcome left = manager().abandon(MOB);
    EXPECT_TRUE(left.ok);
    EXPECT_EQ(left.line(), "You give up the hunt for " + target + ". \"Then we're done for now. Ask me again later.\"");
    EXPECT_EQ(manager().current(MOB), nullptr);
    // No tick passes between the two calls, so the whole cooldown is still left.
    EXPECT_EQ(manager().cooldown_remaining(MOB), manager().tuning().abandon_cooldown_ticks);
    // Asking is still on the menu, and explains the wait.
    EXPECT_EQ(manager().menu_entries(MOB).front().action, "quest:request:MOBMASTER");

    // The figure in minutes, with 2000 ms rounds: 300 rounds is 10 minutes, 1 round is about 1.
    QuestTuning tuning;
    tuning.tick_duration_ms = 2000;
    tuning.abandon_cooldown_ticks = 300;
    // A second manager on the same services works on the same log, so state written through log()
    // applies to it while the tuning is its own.
    QuestManager giver(qw.game->services(), tuning);
    // Loading an empty object clears the cooldown left by the first half, so the contract below
    // starts from a blank log.
    log().load(Json::object());
    log().accept(contract(MOB, "hunt", "k", "wolf"));
    // Goes to the log directly, which takes the current tick and the length of the wait: 300
    // rounds of 2000 ms are 600 seconds, the 10 minutes in the reply.
    log().abandon(MOB, qw.game->services().get_current_tick(), 300);
    QuestOutcome refused = giver.request(MOB);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.line(), "\"You walked away from my last contract. Come back in about 10 minutes.\"");
    log().load(Json::object());
    log().accept(contract(QUEST, "errand", "k", "idol"));
    QuestOutcome stopped = giver.abandon(QUEST);
    EXPECT_EQ(stopped.line(), "You stop looking for idol. \"Then we're done for now. Ask me again later.\"");
    // A cooldown is stored as the tick at which it ends, so current tick + 1 leaves one round. Its
    // 2 seconds are still announced as a full minute.
    log().load(Json{{"cooldowns", {{QUEST, qw.game->services().get_current_tick() + 1}}}});
    EXPECT_EQ(giver.request(QUEST).line(), "\"You walked away from my last contract. Come back in about 1 minute.\"");
    // Part minutes round up: 31 rounds of 2 seconds are 62 seconds, so 2 minutes. Nothing left
    // still reads as 1.
    EXPECT_EQ(cooldown_minutes(31, 2000), 2);
    EXPECT_EQ(cooldown_minutes(0, 2000), 1);
}

TEST_F(QuestManagerTest, ErrandsMatchByIdOrNameAndHandOverExactlyOne) {
    set_track(QUEST, 10, 0);  // rung 10 offers the tin ring and the crown; script the troll's ring
    log().accept(contract(QUEST, "errand", "marsh-tin-ring", "tin ring", 10));
    EXPECT_EQ(manager().describe(QUEST).line(), "\"I asked you for tin ring. Bring it to me.\"");
    EXPECT_EQ(manager().turn_in(QUEST).line(), "\"Not yet -- you don't have tin ring.\"");
    EXPECT_EQ(manager().menu_entries(QUEST),
              (std::vector<QuestMenuEntry>{{"About my contract", "quest:status:QUESTMASTER"},
                                           {"Give up the search", "quest:abandon:QUESTMASTER"}}));

    // Two rings of that name in any capitalisation, and an unrelated cup.
    Player& player = qw.player();
    RecordPtr cup = item("cup", "silver cup");
    // The leading spaces and the capitals must not matter when the name is compared with "tin
    // ring".
    RecordPtr first = item("ring-a", "  TIN Ring");
    RecordPtr second = item("ring-b", "tin ring");
    // The cup goes in first, so a turn-in that simply took the first item would be caught.
    for (const RecordPtr& it : {cup, first, second}) player.add_item(it);
    EXPECT_TRUE(manager().is_satisfied(QUEST));
    EXPECT_EQ(manager().describe(QUEST).line(), "\"You have tin ring. Hand it over and be paid.\"");
    EXPECT_EQ(manager().menu_entries(QUEST),
              (std::vector<QuestMenuEntry>{{"Hand it over", "quest:turnin:QUESTMASTER"}}));
    QuestOutcome paid = manager().turn_in(QUEST);
    ASSERT_TRUE(paid.ok) << paid.line();
    EXPECT_EQ(paid.line(), "\"Well done.\" You earn 2 Quest Points (2 in all).");
    EXPECT_EQ(paid.finished->progress, 1);
    // Two of three items remain. The checks below compare pointers, so they show that the first
    // match went, not merely some ring.
    ASSERT_EQ(player.inventory.size(), 2u);
    EXPECT_EQ(player.inventory[0], cup);
    EXPECT_EQ(player.inventory[1], second);

    // The exact id is handed over before an earlier entry that only shares the name.
    log().accept(contract(QUEST, "errand", "marsh-tin-ring", "tin ring", 10));
    // Its name matches nothing in the contract, so only the id can select it. It also lies behind
    // the second tin ring, which a plain first-match search would take.
    RecordPtr exact = item("marsh-tin-ring", "dull band");
    player.add_item(exact);
    ASSERT_TRUE(manager().turn_in(QUEST).ok);
    ASSERT_EQ(player.inventory.size(), 2u);
    EXPECT_EQ(player.inventory[1], second);
}

TEST_F(QuestManagerTest, ARequestedErrandNamesAnObjectACreatureHolds) {
    QuestOutcome asked = manager().request(QUEST);
    ASSERT_TRUE(asked.ok);
    EXPECT_EQ(asked.quest->kind, "errand");
    // The objects a rung 5 errand may ask for; the test accepts any of them, so it does not depend
    // on which one is picked.
    const std::vector<std::string> possible{"bandit-blade", "bandit-ring", "bandit-cap"};
    EXPECT_NE(std::find(possible.begin(), possible.end(), asked.quest->target_key), possible.end());
    EXPECT_EQ(asked.line(), "\"Bring me " + asked.quest->target_name + ". I'll make it worth the walk.\"");
    EXPECT_EQ(manager().request(QUEST).line(),
              "\"You still owe me " + asked.quest->target_name + ". Bring that first.\"");
}

TEST_F(QuestManagerTest, TheLastContractOfAMilestoneRungIsAChampions) {
    // A hunting rung takes five contracts and an errand rung three, so 4 and 2 done make the next
    // one the last. Rung 10 is a milestone, and there the last one goes to a champion.
    set_track(MOB, 10, 4);
    QuestOutcome hunt = manager().request(MOB);
    ASSERT_TRUE(hunt.ok);
    EXPECT_EQ(hunt.line(), "\"This one's a champion. Go and slay bog king.\"");
    set_track(QUEST, 10, 2);
    QuestOutcome errand = manager().request(QUEST);
    ASSERT_TRUE(errand.ok);
    EXPECT_EQ(errand.line(), "\"This one's a champion's. Bring me reed crown.\"");
    EXPECT_EQ(errand.quest->target_key, "marsh-crown");
}

// Rungs where the world has nothing to offer: the giver says so, gives nothing and the ladder stays.
struct EmptyRungCase {
    const char* label;
    const char* role;
    int64_t level;
    // Contracts already finished on the rung; this decides whether the next one is an ordinary
    // contract or the last.
    int64_t done;
    const char* line;
};

constexpr const char* NO_CHAMPION = "\"No champion worth the name at that level. Nothing for you today.\"";

// With 0 done the giver looks for an ordinary target. At level 15, 4 hunts or 2 errands done make
// the next contract the rung's last, so a champion is looked for and the refusal says so.
const EmptyRungCase EMPTY_RUNG_CASES[] = {
    {"NoHuntAtEight", "MOBMASTER", 8, 0, "\"Nothing worth hunting at your level right now.\""},
    {"NoErrandAtSix", "QUESTMASTER", 6, 0, "\"Nothing worth your time at the moment.\""},
    {"NoHuntChampionAtFifteen", "MOBMASTER", 15, 4, NO_CHAMPION},
    {"NoErrandChampionAtFifteen", "QUESTMASTER", 15, 2, NO_CHAMPION},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from QuestManagerTest.
class EmptyRung : public QuestManagerTest, public ::testing::WithParamInterface<EmptyRungCase> {};

TEST_P(EmptyRung, OffersNothing) {
    const EmptyRungCase& c = GetParam();
    set_track(c.role, c.level, c.done);
    QuestOutcome outcome = manager().request(c.role);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.quest.has_value());
    EXPECT_EQ(outcome.line(), c.line);
    // A refusal must leave the log as it was: no contract taken, and neither the rung nor its
    // count moved.
    EXPECT_EQ(manager().current(c.role), nullptr);
    EXPECT_EQ(log().track_level(c.role), c.level);
    EXPECT_EQ(log().track_done(c.role), c.done);
}

INSTANTIATE_TEST_SUITE_P(Rungs, EmptyRung, ::testing::ValuesIn(EMPTY_RUNG_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// Starts each giver one contract short of the end of rung 5, so a single turn-in finishes the
// rung: 4 + 1 hunts, 2 + 1 errands.
TEST_F(QuestManagerTest, FinishingARungPromotesTheGiver) {
    struct Case {
        const char* role;
        const char* kind;
        int64_t done;
        const char* promotion;
    };
    const Case cases[] = {
        {MOB, "hunt", 4, "\"You're ready for worse.\" The Mobmaster will now send you after level 6 creatures."},
        {QUEST, "errand", 2, "\"You're ready for worse.\" The Questmaster will now send you after level 6 objects."},
    };
    for (const Case& c : cases) {
        set_track(c.role, 5, c.done);
        Quest q = contract(c.role, c.kind, "bandit-cap", "leather cap");
        // Full progress lets the hunt be turned in without a kill.
        q.progress = q.required;
        log().accept(q);
        // An errand is judged by what the player carries, so the object itself has to be in the
        // inventory.
        if (std::string(c.kind) == "errand") qw.player().add_item(item("bandit-cap", "leather cap"));
        QuestOutcome paid = manager().turn_in(c.role);
        ASSERT_TRUE(paid.ok) << paid.line();
        ASSERT_EQ(paid.lines.size(), 2u);
        EXPECT_EQ(paid.lines[1], c.promotion);
        EXPECT_EQ(qw.last_message(), c.promotion);
        EXPECT_EQ(log().track_level(c.role), 6);
        // The count starts again at 0 on the new rung.
        EXPECT_EQ(log().track_done(c.role), 0);
    }
    // Two rung 5 payments of 2 points each; the second set_track kept the first payment.
    EXPECT_EQ(log().quest_points(), 4);
}

TEST_F(QuestManagerTest, ActionCodesRunTheSameActions) {
    // Four codes that name no action: no quest prefix, an unknown verb, an empty role and a
    // missing role. They give no outcome at all, unlike a valid code whose action is refused.
    EXPECT_FALSE(manager().perform("journal").has_value());
    EXPECT_FALSE(manager().perform("quest:dance:MOBMASTER").has_value());
    EXPECT_FALSE(manager().perform("quest:request:").has_value());
    EXPECT_FALSE(manager().perform("quest:request").has_value());
    auto status = manager().perform("quest:status:MOBMASTER");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->line(), "\"I've given you nothing. Ask, if you want work.\"");
    // Feeds the menu's own code back in, so the menu and perform must agree on its form.
    auto asked = manager().perform(manager().menu_entries(MOB).front().action);
    ASSERT_TRUE(asked.has_value());
    EXPECT_TRUE(asked->ok);
    EXPECT_TRUE(manager().perform("quest:abandon:MOBMASTER")->ok);
    // The contract was given up on the line before, so this turn-in is understood but refused: an
    // outcome exists and its ok is false.
    EXPECT_FALSE(manager().perform("quest:turnin:MOBMASTER")->ok);
}

TEST_F(QuestManagerTest, TheJournalButtonOpensTheJournalWithTheContractsOnItsQuestsPage) {
    Overlays& overlays = *qw.game->overlays();
    log().accept(contract(MOB, "hunt", "100/000/grey wolf", "grey wolf"));
    log().accept(contract(QUEST, "errand", "bandit-cap", "leather cap"));
    // Only the errand is met, so the page has to show one open and one claimable contract side by
    // side.
    qw.player().add_item(item("bandit-cap", "leather cap"));
    qw.game->perform_action("journal");
    ASSERT_TRUE(overlays.journal().visible);
    std::vector<JournalRow> rows = journal_rows("quests", overlays.journal().facts());
    auto has = [&](const std::string& text) {
        // The whole row text is compared, so the leading spaces of the detail rows count.
        return std::any_of(rows.begin(), rows.end(), [&](const JournalRow& r) { return r.text == text; });
    };
    EXPECT_TRUE(has("Grey wolf"));
    EXPECT_TRUE(has("      For the Mobmaster. Not yet slain."));
    EXPECT_TRUE(has("      You have it -- take it to a Questmaster to claim your reward."));
    // The same action closes the journal when it is open.
    qw.game->perform_action("journal");
    EXPECT_FALSE(overlays.journal().visible);
}

TEST_F(QuestManagerTest, GoldIncomeIsRecordedInTheJournal) {
    GameServices& services = qw.game->services();
    int64_t start = qw.player().money;
    // Zero and negative amounts are not income and must leave the tally at 0.
    services.credit_gold(0);
    services.credit_gold(-20);
    EXPECT_EQ(qw.journal().gold_earned(), 0);
    // credit_gold returns the new balance. Since start was read before the calls above, start + 35
    // also shows that the -20 took nothing from the purse.
    EXPECT_EQ(services.credit_gold(35), start + 35);
    EXPECT_EQ(qw.journal().gold_earned(), 35);
    qw.player().money -= 30;  // spending never lowers the tally
    services.credit_gold(5);
    // 35 + 5, untouched by the 30 spent in between.
    EXPECT_EQ(qw.journal().gold_earned(), 40);
}

}  // namespace
}  // namespace tw
