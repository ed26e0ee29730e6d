// Driver commands for the journal and the quest givers: the journal's counts with the quest log, and
// a giver's actions run through the same action codes the talk menu uses.
#include <limits>

#include "driver.hpp"

#include "data/utilities.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"
#include "quests/quest_targets.hpp"

namespace twdrive {

namespace {

// Verbs are compared exactly as typed, whereas the giver is put in upper case first: "mobmaster"
// is accepted, "Request" is not.
constexpr const char* QUEST_VERBS[] = {"request", "status", "abandon", "turnin"};
// Serves both as the check on a giver's name and as the list of tracks in the journal's answer, so
// a role added here appears in both.
constexpr const char* QUEST_ROLES[] = {"MOBMASTER", "QUESTMASTER"};

Answer quest_answer(tw::QuestManager& quests, const tw::Quest& quest) {
    Answer a = quest.to_dict();
    // Added on top of the quest's own fields; the manager is asked by giver role, not by the quest
    // itself.
    a["satisfied"] = quests.is_satisfied(quest.giver_role);
    return a;
}

Answer journal_answer(Driver& d) {
    tw::Journal* journal = d.game().journal();
    tw::QuestManager* quests = d.game().quest_manager();
    // Both are needed: the counts and the log come from the journal, while satisfaction, cooldowns
    // and the summary come from the manager.
    if (!journal || !quests) return error("the game has no journal");
    const tw::QuestLog& log = journal->quests();
    Answer a;
    a["ok"] = true;
    a["kills"] = journal->total_kills();
    a["kinds_killed"] = journal->kinds_killed();
    a["deaths"] = journal->deaths();
    a["gold_earned"] = journal->gold_earned();
    a["people_met"] = journal->people_met();
    a["kinds_observed"] = journal->observations().size();
    a["quest_points"] = log.quest_points();
    a["completed"] = log.completed();
    Answer contracts = Answer::array();
    for (const tw::Quest& quest : log.active_quests()) contracts.push_back(quest_answer(*quests, quest));
    a["contracts"] = contracts;
    Answer tracks = Answer::object();
    for (const char* role : QUEST_ROLES)
        tracks[role] = {{"level", log.track_level(role)}, {"done", log.track_done(role)},
                        {"champion_next", log.wants_champion(role)}, {"cooldown", quests->cooldown_remaining(role)}};
    a["tracks"] = tracks;
    a["summary"] = quests->contract_summary();
    return a;
}

// Failure shows in three ways. Bad arguments throw, a missing manager or an action that was not
// run gives an error answer, and an action that ran without success still answers "ok" true with
// "done" false. A script must therefore read "done", since the exit status of twdrive follows "ok"
// alone.
Answer quest_command(Driver& d, const Args& args) {
    if (args.size() < 2) throw std::invalid_argument("missing arguments");
    const std::string& verb = args[0];
    std::string role = tw::to_upper(args[1]);
    if (std::find(std::begin(QUEST_VERBS), std::end(QUEST_VERBS), verb) == std::end(QUEST_VERBS))
        throw std::invalid_argument("unknown action '" + verb + "'");
    if (std::find(std::begin(QUEST_ROLES), std::end(QUEST_ROLES), role) == std::end(QUEST_ROLES))
        throw std::invalid_argument("unknown giver '" + args[1] + "'");
    tw::QuestManager* quests = d.game().quest_manager();
    if (!quests) return error("the game has no quest givers");
    std::optional<tw::QuestOutcome> outcome = quests->perform(tw::QuestManager::action_code(verb, role));
    if (!outcome) return error("the action was not run");
    Answer a;
    a["ok"] = true;
    a["done"] = outcome->ok;
    a["lines"] = outcome->lines;
    // Null when the outcome carries no quest, so the key is present either way.
    a["quest"] = outcome->quest ? quest_answer(*quests, *outcome->quest) : Answer(nullptr);
    a["finished"] = outcome->finished ? Answer(outcome->finished->to_dict()) : Answer(nullptr);
    Answer entries = Answer::array();
    // Read after the action has run, so the entries are those the giver offers next, not the ones
    // the action was picked from.
    for (const tw::QuestMenuEntry& entry : quests->menu_entries(role))
        entries.push_back({{"label", entry.label}, {"action", entry.action}});
    a["entries"] = entries;
    const tw::Journal* journal = d.game().journal();
    a["quest_points"] = journal ? journal->quests().quest_points() : 0;
    return a;
}

// Every creature a contract at `level` may name, where its area file puts it: a way for tests and
// content work to find a hunt's quarry without walking the world.
Answer quarry_answer(Driver& d, const Args& args) {
    int64_t level = int_arg(args, 0, "level");
    // Only the exact word "champion" switches the list; another second word is ignored without an
    // error and gives the ordinary quarry.
    bool champion = args.size() > 1 && args[1] == "champion";
    tw::Game& g = d.game();
    Answer list = Answer::array();
    // The callback appends to the list by reference, one entry per creature. A creature without a
    // kind is kept with an empty one, and a missing grid position is reported as 0.
    tw::for_each_quarry(g.world(), &g.assets(), level, champion, [&](const tw::Json& mob, const std::string& area) {
        list.push_back({{"kind", tw::creature_kind(mob).value_or("")},
                        {"id", tw::get_str(mob, "id")},
                        {"name", tw::get_str(mob, "name")},
                        {"area", area},
                        {"x", tw::get_int(mob, "grid_x", 0)},
                        {"y", tw::get_int(mob, "grid_y", 0)}});
    });
    Answer a;
    a["ok"] = true;
    a["level"] = level;
    a["quarry"] = list;
    return a;
}

}  // namespace

void add_quest_commands(Driver& driver) {
    driver.add("journal", "journal", [](Driver& d, const Args&) { return journal_answer(d); });
    driver.add("quest", "quest <request|status|abandon|turnin> <MOBMASTER|QUESTMASTER>", quest_command);
    driver.add("seed", "seed <n>", [](Driver& d, const Args& args) {
        int64_t n = int_arg(args, 0, "n");
        // Checked while still 64 bits wide, because the cast below would wrap: 4294967296 would
        // become 0 and -1 would become 4294967295.
        if (n < 0 || n > std::numeric_limits<uint32_t>::max()) return error("<n> must be 0..4294967295");
        // The same call that --seed makes before the first command, here usable in the middle of a
        // script.
        d.set_root_seed(static_cast<uint32_t>(n));
        return Answer{{"ok", true}, {"seed", n}};
    });
    driver.add("quarry", "quarry <level> [champion]", quarry_answer);
}

}  // namespace twdrive
