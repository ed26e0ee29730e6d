#pragma once
// The transaction between the player and a quest giver: ask for work (asking is accepting), ask about
// the current contract, walk away from it, and hand it in for Quest Points, the only reward. A contract
// belongs to a role, not to one giver: any Mobmaster pays for a Mobmaster hunt. The manager owns no
// state (the journal's quest log keeps it), chooses targets only through the hunt and errand queries,
// and posts every giver line itself. It also offers the talk-menu entries of a role as data (label and
// action code) and runs an action code, so the Talk command and the headless driver share one path.
// It does not record kills (the kill path does, through the journal) and draws nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/random_source.hpp"
#include "quests/quest.hpp"

namespace tw {

class AssetManager;
class GameConfig;
class GameServices;
class World;

// The numbers a giver works with, read from the game configuration.
struct QuestTuning {
    int64_t abandon_cooldown_ticks = 300;  // rounds a giver refuses work after a contract is abandoned
    int64_t points_base = 2;               // Quest Points for any finished contract
    int64_t points_per_ten_levels = 1;     // extra points per full ten levels of the contract's rung
    double tick_duration_ms = 2000;        // the length of a round, to say a cooldown in minutes

    static QuestTuning from_config(const GameConfig& config);
};

// What one giver action did: the lines it posted (the first is the giver's answer), the contract it
// was about (the one in hand, the one just given, or the one walked away from), whether it did what was
// asked, and the contract it paid for.
struct QuestOutcome {
    std::vector<std::string> lines;
    std::optional<Quest> quest;
    bool ok = false;
    std::optional<Quest> finished;

    const std::string& line() const;
};

// One talk-menu entry of a giver: the button label and the action code it runs.
struct QuestMenuEntry {
    std::string label;
    std::string action;
    bool operator==(const QuestMenuEntry&) const = default;
};

// A minutes figure for a cooldown: max(1, rounds x round length / 60000, rounded up).
int64_t cooldown_minutes(int64_t rounds, double tick_duration_ms);
// "1 minute", "10 minutes".
std::string minutes_text(int64_t minutes);

class QuestManager {
public:
    static constexpr std::string_view ACTION_PREFIX = "quest:";

    explicit QuestManager(GameServices& services, QuestTuning tuning = {});

    // The role's contract (null when none), the rounds until it offers again, and whether its contract
    // can be handed in now.
    const Quest* current(std::string_view role) const;
    int64_t cooldown_remaining(std::string_view role) const;
    bool is_satisfied(std::string_view role) const;

    // Giver actions; each posts its lines.
    QuestOutcome describe(std::string_view role);
    QuestOutcome request(std::string_view role);
    QuestOutcome abandon(std::string_view role);
    QuestOutcome turn_in(std::string_view role);

    // Quest Points for a finished contract: base + per-ten x ((rung - 1) / 10).
    int64_t reward_for(const Quest& quest) const;

    // The talk-menu entries of a role, by the state of its contract.
    std::vector<QuestMenuEntry> menu_entries(std::string_view role) const;
    static std::string action_code(std::string_view verb, std::string_view role);
    static bool is_quest_action(std::string_view action);
    // Runs "quest:{request|turnin|status|abandon}:{ROLE}"; none when the code is not one of these.
    std::optional<QuestOutcome> perform(std::string_view action);

    // The contracts, their progress and the standing as message-log lines (the Journal button's view
    // until the journal overlay exists).
    std::vector<std::string> contract_summary() const;

    // The manager's own random source, used only to choose among targets.
    RandomSource& rng() { return rng_; }
    const QuestTuning& tuning() const { return tuning_; }

    // Gives the offer draw a fixed seed (the headless driver's `seed`), so a scripted run is repeatable.
    void seed(uint32_t seed) { rng_.seed(seed); }

private:
    QuestLog* log() const;
    int64_t now() const;
    // The pack entry that satisfies an errand: the exact id first, then the first whose name matches.
    RecordPtr find_handover_item(const Quest& quest) const;
    // Takes a handed-over object out of the pack; false when it cannot.
    bool release_item(const RecordPtr& item);
    QuestOutcome post(QuestOutcome outcome);

    GameServices& services_;
    QuestTuning tuning_;
    RandomSource rng_;
};

}  // namespace tw
