/*
 * Checks the contract record and the log that holds contracts, ladder positions, cooldowns and
 * points, without a game world. The log keeps its state per giver role: accept fills a role's
 * slot, record_kill advances matching hunts, and turn_in or abandon empties the slot. The ladder
 * moves separately through advance_track, so these tests can climb it without any contract. The
 * last tests save and load the log and feed it damaged data, which must be dropped or brought into
 * range without an exception.
 */
#include "quests/quest.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The defaults describe a hunt for one rat, so a test names only what it changes. Level and
// progress stay at the record's own defaults.
Quest make_quest(std::string role, std::string kind = "hunt", std::string key = "1/2/rat", int64_t required = 1) {
    Quest q;
    q.giver_role = std::move(role);
    q.kind = std::move(kind);
    q.target_key = std::move(key);
    q.target_name = "rat";
    q.required = required;
    return q;
}

TEST(Quest, AdvanceClampsAndReportsCompletionOnce) {
    Quest q = make_quest("MOBMASTER", "hunt", "1/2/rat", 3);
    // A negative step is ignored. From 0 a step of 1 leaves 2 to go, and a step of 10 stops at 3
    // and returns true. Further steps return false, so a caller that announces completion does so
    // once.
    EXPECT_FALSE(q.advance(-4));
    EXPECT_EQ(q.progress, 0);
    EXPECT_FALSE(q.advance(1));
    EXPECT_EQ(q.remaining(), 2);
    EXPECT_TRUE(q.advance(10));
    EXPECT_EQ(q.progress, 3);
    EXPECT_TRUE(q.is_complete());
    EXPECT_FALSE(q.advance(1));
    EXPECT_EQ(q.progress, 3);
    EXPECT_EQ(q.remaining(), 0);
}

TEST(RoleNames, KindsTitlesAndRungCounts) {
    EXPECT_EQ(kind_for_role("MOBMASTER"), "hunt");
    EXPECT_EQ(kind_for_role("QUESTMASTER"), "errand");
    // A role without rules of its own counts as a hunt giver with five contracts per rung, and its
    // title is made by capitalising each word.
    EXPECT_EQ(kind_for_role("BOUNTY BOARD"), "hunt");
    EXPECT_EQ(contracts_per_rung("MOBMASTER"), 5);
    EXPECT_EQ(contracts_per_rung("QUESTMASTER"), 3);
    EXPECT_EQ(contracts_per_rung("SOMEONE"), 5);
    EXPECT_EQ(role_title("MOBMASTER"), "Mobmaster");
    EXPECT_EQ(role_title("QUESTMASTER"), "Questmaster");
    EXPECT_EQ(role_title("BOUNTY BOARD"), "Bounty Board");
    // Milestones are the multiples of five above the starting rung, up to the top rung 65; 5
    // itself isn't one.
    for (int64_t level : {10, 15, 60, 65}) EXPECT_TRUE(is_milestone_level(level)) << level;
    for (int64_t level : {5, 6, 9, 11, 64, 0}) EXPECT_FALSE(is_milestone_level(level)) << level;
}

// --- The ladder ------------------------------------------------------------------------------------

// Turning in contracts one after another from the first rung: the rung and count after each, and which
// contract had to be a champion's.
struct LadderCase {
    const char* label;
    const char* role;
    // Must agree with contracts_per_rung for the role, as the loops below count in full sets of
    // this size.
    int64_t per_rung;
};

const LadderCase LADDER_CASES[] = {{"Hunts", "MOBMASTER", 5}, {"Errands", "QUESTMASTER", 3}};

class Ladder : public ::testing::TestWithParam<LadderCase> {};

TEST_P(Ladder, ClimbsOneRungPerFullSetWithChampionsAtMilestones) {
    const LadderCase& c = GetParam();
    QuestLog log;
    // A role the log has never seen starts at rung 5 with nothing done.
    EXPECT_EQ(log.track_level(c.role), 5);
    EXPECT_EQ(log.track_done(c.role), 0);
    int64_t champions = 0;
    // Stops short of 65 because the top rung behaves differently and is checked after the loop.
    for (int64_t level = 5; level < 65; ++level) {
        for (int64_t n = 0; n < c.per_rung; ++n) {
            ASSERT_EQ(log.track_level(c.role), level);
            ASSERT_EQ(log.track_done(c.role), n);
            bool last = n == c.per_rung - 1;
            // Read before advance_track, which moves the count on. The question is whether the
            // contract about to be given is a champion's.
            bool champion = log.wants_champion(c.role);
            ASSERT_EQ(champion, last && level % 5 == 0 && level > 5) << "level " << level << " contract " << n;
            champions += champion;
            // Returns true only on the step that completes the set and moves up a rung: the fifth
            // hunt or the third errand.
            ASSERT_EQ(log.advance_track(c.role), last) << "level " << level;
        }
    }
    EXPECT_EQ(champions, 11);  // rungs 10, 15, ... 60
    // The top rung: one champion, then the count stops and the rung is offered for ever.
    for (int64_t n = 0; n < c.per_rung; ++n) {
        EXPECT_EQ(log.wants_champion(c.role), n == c.per_rung - 1);
        EXPECT_FALSE(log.advance_track(c.role));
    }
    // The count stays at the full set instead of starting again. Since a champion is due only at
    // one less than that, no second one is asked for here.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log.track_done(c.role), c.per_rung);
        EXPECT_FALSE(log.wants_champion(c.role));
        EXPECT_FALSE(log.advance_track(c.role));
        EXPECT_EQ(log.track_level(c.role), 65);
    }
}

INSTANTIATE_TEST_SUITE_P(Roles, Ladder, ::testing::ValuesIn(LADDER_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(QuestLog, FiveHuntsAtRungNineLeadToAChampionAfterFourMore) {
    QuestLog log;
    log.load(Json::parse(R"({"tracks": {"MOBMASTER": {"level": 9, "done": 0}}})"));
    // Trace: four steps take rung 9 from 0 to 4 done, and the fifth moves to rung 10 with 0 done.
    // Four more reach 4 of 5, where the milestone's champion is due.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(log.advance_track("MOBMASTER"));
    EXPECT_TRUE(log.advance_track("MOBMASTER"));
    EXPECT_EQ(log.track_level("MOBMASTER"), 10);
    EXPECT_EQ(log.track_done("MOBMASTER"), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(log.wants_champion("MOBMASTER"));
        log.advance_track("MOBMASTER");
    }
    EXPECT_TRUE(log.wants_champion("MOBMASTER"));
}

// --- Contracts, cooldowns, points ------------------------------------------------------------------

TEST(QuestLog, OneContractPerRoleAndOnlyCompleteOnesTurnIn) {
    // A second contract from the same role is refused and the first is kept, while another role
    // can still give one at the same time.
    QuestLog log;
    EXPECT_TRUE(log.accept(make_quest("MOBMASTER")));
    EXPECT_FALSE(log.accept(make_quest("MOBMASTER", "hunt", "1/2/bat")));
    EXPECT_EQ(log.quest_for("MOBMASTER")->target_key, "1/2/rat");
    EXPECT_TRUE(log.accept(make_quest("QUESTMASTER", "errand", "idol")));
    std::vector<Quest> active = log.active_quests();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].giver_role, "MOBMASTER");
    EXPECT_EQ(active[1].giver_role, "QUESTMASTER");

    // An early turn-in returns nothing and leaves the contract active, so the kill below can still
    // complete it.
    EXPECT_FALSE(log.turn_in("MOBMASTER").has_value());
    // Returns the contracts this kill completed: one here, as the errand isn't touched by kills.
    EXPECT_EQ(log.record_kill("1/2/rat").size(), 1u);
    auto done = log.turn_in("MOBMASTER");
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->progress, 1);
    EXPECT_FALSE(log.has_quest("MOBMASTER"));
    EXPECT_EQ(log.completed(), 1);
    EXPECT_TRUE(log.can_offer("MOBMASTER", 0));  // no cooldown after a turn-in
}

TEST(QuestLog, AbandonStartsACooldownInAbsoluteRounds) {
    QuestLog log;
    // With no contract there is nothing to abandon, so the call fails.
    EXPECT_FALSE(log.abandon("MOBMASTER", 1000, 300));
    log.accept(make_quest("MOBMASTER"));
    EXPECT_FALSE(log.can_offer("MOBMASTER", 0));  // a contract is in progress
    EXPECT_TRUE(log.abandon("MOBMASTER", 1000, 300));
    EXPECT_FALSE(log.has_quest("MOBMASTER"));
    // The cooldown ends at round 1000 + 300 = 1300. One round is left at 1299 and none at 1300,
    // when the role can offer again. Other roles aren't held back by it.
    EXPECT_EQ(log.cooldown_remaining("MOBMASTER", 1000), 300);
    EXPECT_EQ(log.cooldown_remaining("MOBMASTER", 1299), 1);
    EXPECT_FALSE(log.can_offer("MOBMASTER", 1299));
    EXPECT_TRUE(log.can_offer("QUESTMASTER", 1299));
    EXPECT_EQ(log.cooldown_remaining("MOBMASTER", 1300), 0);
    EXPECT_TRUE(log.can_offer("MOBMASTER", 1300));
    EXPECT_TRUE(log.cooldowns().empty());  // the expired stamp is dropped

    log.accept(make_quest("MOBMASTER"));
    // A negative length counts as none, so the role can offer again in the same round.
    EXPECT_TRUE(log.abandon("MOBMASTER", 50, -20));  // no cooldown
    EXPECT_TRUE(log.can_offer("MOBMASTER", 50));
}

TEST(QuestLog, PointsAreEarnedAndSpentInWholeNumbers) {
    QuestLog log;
    // Only the 4 counts; zero and negative amounts leave the total alone.
    for (int64_t n : {4, 0, -3}) log.add_points(n);
    EXPECT_EQ(log.quest_points(), 4);
    // Spending is all or nothing: 5 is more than the 4 held, so nothing is taken. Zero and
    // negative amounts are refused too, since a negative one would otherwise add points.
    EXPECT_FALSE(log.spend_points(5));
    EXPECT_FALSE(log.spend_points(0));
    EXPECT_FALSE(log.spend_points(-1));
    EXPECT_EQ(log.quest_points(), 4);
    EXPECT_TRUE(log.spend_points(3));
    EXPECT_EQ(log.quest_points(), 1);
}

// --- Saving ----------------------------------------------------------------------------------------

TEST(QuestLog, RoundTrip) {
    QuestLog log;
    // Two kills are needed and one is recorded, so a partly finished hunt is saved.
    log.accept(make_quest("MOBMASTER", "hunt", "1/2/rat", 2));
    log.record_kill("1/2/rat");
    log.accept(make_quest("QUESTMASTER", "errand", "idol"));
    // Leaves a stamp at round 310 and no active errand, so the saved data includes a cooldown.
    log.abandon("QUESTMASTER", 10, 300);
    // Seven steps at five per rung: rung 5 is completed and 2 are done on rung 6.
    for (int i = 0; i < 7; ++i) log.advance_track("MOBMASTER");
    log.add_points(9);
    QuestLog loaded;
    loaded.load(log.to_dict());
    EXPECT_EQ(loaded.to_dict(), log.to_dict());
    // Checked one by one as well, because a value missing from to_dict would be missing from both
    // sides of the comparison above.
    EXPECT_EQ(loaded.quest_for("MOBMASTER")->progress, 1);
    EXPECT_EQ(loaded.cooldown_remaining("QUESTMASTER", 10), 300);
    EXPECT_EQ(loaded.track_level("MOBMASTER"), 6);
    EXPECT_EQ(loaded.track_done("MOBMASTER"), 2);
}

TEST(QuestLog, DamagedEntriesAreDroppedOrClamped) {
    QuestLog log;
    // The active entries mix faults that cost the whole entry with faults that are repaired. An
    // empty target key, a required count given as text and a value that isn't an object each drop
    // the contract. Numbers out of range are clamped, and a kind or name of the wrong type gets a
    // default.
    ASSERT_NO_THROW(log.load(Json::parse(R"({
        "active": {
            "MOBMASTER": {"giver_role": "QUESTMASTER", "kind": "hunt", "target_key": "1/2/rat", "required": 3,
                          "progress": 9, "level": 7},
            "QUESTMASTER": {"kind": "errand", "target_key": "", "target_name": "idol"},
            "BOUNTY": {"target_key": "1/2/bat", "required": "three"},
            "WARDEN": "not a quest",
            "HERALD": {"target_key": "1/2/owl", "kind": 5, "target_name": 12, "required": -4, "level": 900}
        },
        "completed": -5,
        "cooldowns": {"MOBMASTER": "soon", "QUESTMASTER": 120.0, "BOUNTY": null},
        "tracks": {"MOBMASTER": {"level": 200, "done": 40}, "QUESTMASTER": {"level": "high"},
                   "BOUNTY": 7, "HERALD": {"level": 1, "done": -2}},
        "quest_points": -8
    })")));
    std::vector<Quest> active = log.active_quests();
    ASSERT_EQ(active.size(), 2u);
    const Quest* hunt = log.quest_for("MOBMASTER");
    ASSERT_NE(hunt, nullptr);
    EXPECT_EQ(hunt->giver_role, "MOBMASTER");  // the map key wins
    // Progress 9 is cut to the 3 required, so the loaded hunt counts as complete and no more.
    EXPECT_EQ(hunt->progress, 3);
    const Quest* herald = log.quest_for("HERALD");
    ASSERT_NE(herald, nullptr);
    EXPECT_EQ(herald->kind, "hunt");
    // A name that isn't text becomes a question mark, so the contract can still be shown.
    EXPECT_EQ(herald->target_name, "?");
    EXPECT_EQ(herald->required, 1);
    EXPECT_EQ(herald->level, 65);
    EXPECT_EQ(log.completed(), 0);
    // A cooldown given as text is ignored, while 120.0 is accepted as the whole number 120.
    EXPECT_EQ(log.cooldown_remaining("MOBMASTER", 0), 0);
    EXPECT_EQ(log.cooldown_remaining("QUESTMASTER", 0), 120);
    // Level 200 is cut to the top rung 65, and 40 done to the five contracts of a hunting rung.
    EXPECT_EQ(log.track_level("MOBMASTER"), 65);
    EXPECT_EQ(log.track_done("MOBMASTER"), 5);
    EXPECT_EQ(log.track_level("QUESTMASTER"), 5);
    // QUESTMASTER and BOUNTY have no usable track and are left out altogether; the level 5 read
    // for QUESTMASTER is the default for an unknown role.
    EXPECT_EQ(log.track_roles(), (std::vector<std::string>{"HERALD", "MOBMASTER"}));
    // Level 1 is raised to the starting rung 5, and the negative count to 0.
    EXPECT_EQ(log.track_level("HERALD"), 5);
    EXPECT_EQ(log.track_done("HERALD"), 0);
    EXPECT_EQ(log.quest_points(), 0);

    // Damage at the outer level: three values that aren't objects, and one object whose sections
    // have the wrong shape. Each must load without an exception and leave no contracts.
    for (const char* blob : {"null", "[]", "\"quests\"", "{\"active\": [1], \"tracks\": [], \"cooldowns\": 3}"}) {
        QuestLog other;
        ASSERT_NO_THROW(other.load(Json::parse(blob))) << blob;
        EXPECT_TRUE(other.active_quests().empty()) << blob;
    }
}

}  // namespace
}  // namespace tw
