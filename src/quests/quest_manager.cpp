/*
 * Carries a player's dealings with a quest giver from asking for work to being paid, with the
 * journal's quest log as the single record of contracts, cooldowns, points and rungs. A menu
 * choice comes back as an action code, which is split into verb and role and sent to one of four
 * giver actions. Each action reads the log, changes it where the request is granted, and passes
 * its lines through one posting step on the way out. Whether a contract is done is worked out
 * afresh each time: hunts by their recorded progress, errands by searching the pack. The log is
 * looked up on every call and may be absent, which reads as no contract.
 */
#include "quests/quest_manager.hpp"

#include <algorithm>
#include <cmath>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "quests/journal.hpp"
#include "quests/quest_items.hpp"
#include "quests/quest_targets.hpp"
#include "shell/game_config.hpp"
#include "services/game_services.hpp"
#include "world/respawn_manager.hpp"

namespace tw {

namespace {

constexpr double MS_PER_MINUTE = 60000.0;
// A cooldown figure is never told in more minutes than this (a damaged save could hold any stamp).
constexpr double MAX_MINUTES = 1.0e9;
// Rungs a contract's level is read in; its reward never grows past the top rung's.
constexpr int64_t MIN_REWARD_LEVEL = 1;
// Tuning numbers from the configuration are held to this, so no sum of them can wrap round.
constexpr int64_t MAX_TUNED_NUMBER = 1000000000;

// These verbs are written into action codes by menu_entries and matched by perform, so both sides
// must keep using the same constants.
constexpr std::string_view VERB_REQUEST = "request";
constexpr std::string_view VERB_TURN_IN = "turnin";
constexpr std::string_view VERB_STATUS = "status";
constexpr std::string_view VERB_ABANDON = "abandon";

// A giver's own words are shown in double quotes.
std::string giver_says(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The match is exact: any role other than "QUESTMASTER", even the same word in lower case, counts
// as a hunt role.
bool is_errand_role(std::string_view role) { return kind_for_role(role) == KIND_ERRAND; }

// The form in which names are compared: both sides must go through it, so that " Old Lantern" and
// "old lantern" meet.
std::string same_name(std::string_view name) { return to_lower(trim(name)); }

}  // namespace

// The three whole numbers are held to 0..MAX_TUNED_NUMBER, so a negative setting becomes 0. The
// round length is taken as it is, because cooldown_minutes copes with odd values itself.
QuestTuning QuestTuning::from_config(const GameConfig& config) {
    QuestTuning t;
    t.abandon_cooldown_ticks = std::clamp<int64_t>(config.quest_abandon_cooldown_ticks(), 0, MAX_TUNED_NUMBER);
    t.points_base = std::clamp<int64_t>(config.quest_points_base(), 0, MAX_TUNED_NUMBER);
    t.points_per_ten_levels = std::clamp<int64_t>(config.quest_points_per_ten_levels(), 0, MAX_TUNED_NUMBER);
    t.tick_duration_ms = config.tick_duration_ms();
    return t;
}

// The static empty string gives the reference something to point at when there are no lines.
// Otherwise the reference leads into this outcome and lasts only as long as its lines are left
// alone.
const std::string& QuestOutcome::line() const {
    static const std::string none;
    return lines.empty() ? none : lines.front();
}

// With rounds of 2000 ms, 300 rounds give 600000 / 60000 = 10 minutes, while 301 give 10.03,
// rounded up to 11. Zero or negative rounds still read as 1 minute.
int64_t cooldown_minutes(int64_t rounds, double tick_duration_ms) {
    double minutes = std::ceil(static_cast<double>(std::max<int64_t>(0, rounds)) * tick_duration_ms / MS_PER_MINUTE);
    // This must come before the cap and the conversion: std::min would let a NaN through, and a
    // NaN has no whole-number value.
    if (!std::isfinite(minutes)) minutes = MAX_MINUTES;
    return std::max<int64_t>(1, truncate_to_int(std::min(minutes, MAX_MINUTES)));
}

std::string minutes_text(int64_t minutes) {
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// The services are kept by reference and must outlive the manager. The random seed set here holds
// until seed() replaces it.
QuestManager::QuestManager(GameServices& services, QuestTuning tuning) : services_(services), tuning_(tuning) {
    rng_.seed_from_entropy();
}

// The pointer is fetched anew on each call and not stored, so a journal that appears or is
// replaced later is picked up. Callers must handle null.
QuestLog* QuestManager::log() const {
    Journal* journal = services_.journal();
    return journal ? &journal->quests() : nullptr;
}

int64_t QuestManager::now() const { return services_.get_current_tick(); }

// --- State of a role -------------------------------------------------------------------------------

const Quest* QuestManager::current(std::string_view role) const {
    const QuestLog* quests = log();
    return quests ? quests->quest_for(role) : nullptr;
}

// Without a log the answer is 0, the same as for a role that is free to offer.
int64_t QuestManager::cooldown_remaining(std::string_view role) const {
    const QuestLog* quests = log();
    return quests ? quests->cooldown_remaining(role, now()) : 0;
}

bool QuestManager::is_satisfied(std::string_view role) const {
    const Quest* quest = current(role);
    if (!quest) return false;
    if (quest->is_hunt()) return quest->is_complete();
    // An errand depends on what the pack holds at this moment, so losing the object makes the
    // contract unfinished again.
    return find_handover_item(*quest) != nullptr;
}

// Two passes over the pack, so that an exact id anywhere wins over a matching name that happens to
// come earlier. The result is the pack's own entry, which release_item needs in order to find it
// again.
RecordPtr QuestManager::find_handover_item(const Quest& quest) const {
    const Player* player = services_.player();
    if (!player) return nullptr;
    for (const RecordPtr& entry : player->inventory)
        if (entry && get_item_id(entry) == quest.target_key) return entry;
    std::string wanted = same_name(quest.target_name);
    // A blank target name would otherwise match the first entry whose own name is blank.
    if (wanted.empty()) return nullptr;
    for (const RecordPtr& entry : player->inventory) {
        if (!entry) continue;
        // A pack entry may be a bare id: its name is the item's record's.
        RecordPtr record = entry->is_object() ? entry : services_.get_item_data(get_item_id(entry));
        if (record && same_name(get_str(*record, "name")) == wanted) return entry;
    }
    return nullptr;
}

// Returns true only once the object has been handed to the item manager or erased from the pack. A
// null item gives false, so turn_in can pass the search result straight in.
bool QuestManager::release_item(const RecordPtr& item) {
    Player* player = services_.player();
    if (!player || !item) return false;
    // Looks for the same handle rather than the same id, so the entry that was chosen is the one
    // that goes, even if the pack holds another of its kind.
    auto it = std::find(player->inventory.begin(), player->inventory.end(), item);
    if (it == player->inventory.end()) return false;
    // The registry takes the object out of the pack into limbo: it goes home, or back to its creature at
    // the next respawn, so the errand can be run again later.
    if (ItemManager* items = services_.item_manager()) {
        RespawnManager* registry = services_.respawn_manager();
        const Json* known = registry ? registry->get_item_data(get_item_id(item)) : nullptr;
        // An object entry carries its own record, so null is passed for it. A bare id has none, so
        // the registry's record goes along instead.
        items->release_to_pool(item, item->is_object() ? nullptr : known);
        return true;
    }
    // Reached only without an item manager: the entry is simply dropped from the pack.
    player->inventory.erase(it);
    return true;
}

// Takes the outcome by value and hands it back, so an action can end with a single return. Each
// action calls it once on each path; calling it twice would post the lines twice.
QuestOutcome QuestManager::post(QuestOutcome outcome) {
    for (const std::string& line : outcome.lines) services_.add_message(line);
    return outcome;
}

// --- Giver actions ---------------------------------------------------------------------------------

QuestOutcome QuestManager::describe(std::string_view role) {
    // The outcome starts with ok false, and the refusal below relies on that.
    QuestOutcome out;
    const Quest* quest = current(role);
    if (!quest) {
        out.lines.push_back(giver_says("I've given you nothing. Ask, if you want work."));
        return post(std::move(out));
    }
    out.ok = true;
    // A copy, so the outcome stays readable after the log changes.
    out.quest = *quest;
    const std::string& target = quest->target_name;
    // Tested before the progress lines, so a finished hunt is told to claim its reward instead of
    // being given a count.
    if (is_satisfied(role)) {
        out.lines.push_back(quest->is_hunt() ? giver_says(cap_first(target) + " is dealt with. Claim your reward.")
                                             : giver_says("You have " + target + ". Hand it over and be paid."));
    } else if (!quest->is_hunt()) {
        out.lines.push_back(giver_says("I asked you for " + target + ". Bring it to me."));
    } else if (quest->required > 1) {
        out.lines.push_back(giver_says("You're hunting " + target + " -- " + std::to_string(quest->progress) + " of " +
                                   std::to_string(quest->required) + " so far."));
    } else {
        out.lines.push_back(giver_says("You're hunting " + target + ". It still lives."));
    }
    return post(std::move(out));
}

// Works through its refusals in order: a contract already in hand, a cooldown still running, then
// no fitting target. Nothing is written to the log until all three are passed, and ok stays false
// on each refusal.
QuestOutcome QuestManager::request(std::string_view role) {
    QuestOutcome out;
    QuestLog* quests = log();
    bool errand = is_errand_role(role);
    if (const Quest* quest = quests ? quests->quest_for(role) : nullptr) {
        out.quest = *quest;
        if (is_satisfied(role))
            out.lines.push_back(giver_says("You've already done what I asked -- claim your reward."));
        else if (!quest->is_hunt())
            out.lines.push_back(giver_says("You still owe me " + quest->target_name + ". Bring that first."));
        else
            out.lines.push_back(giver_says("You're already hunting " + quest->target_name + ". Finish that first."));
        return post(std::move(out));
    }
    if (quests && !quests->can_offer(role, now())) {
        // The remaining rounds become a rounded-up figure, so the giver does not name a time that
        // is too short.
        int64_t minutes = cooldown_minutes(quests->cooldown_remaining(role, now()), tuning_.tick_duration_ms);
        out.lines.push_back(
            giver_says("You walked away from my last contract. Come back in about " + minutes_text(minutes) + "."));
        return post(std::move(out));
    }

    // The starting rung is only a placeholder when there is no log, since no offer is drawn in
    // that case.
    int64_t rung = quests ? quests->track_level(role) : TRACK_START_LEVEL;
    // When the log calls for a champion, the draw is limited to champions. If none is found the
    // request is refused, with no fall back to an ordinary target.
    bool champion = quests && quests->wants_champion(role);
    std::optional<Quest> offer;
    if (quests) {
        World* world = services_.world();
        const AssetManager* assets = services_.assets();
        // Fields not set below, such as the required count and the progress, keep the defaults of
        // Quest.
        Quest q;
        q.giver_role = std::string(role);
        q.kind = std::string(kind_for_role(role));
        q.level = rung;
        if (world && errand) {
            if (auto target = pick_errand_target(*world, assets, rung, rng_, champion)) {
                // For an errand this key is later compared with the item ids in the pack.
                q.target_key = target->key;
                q.target_name = target->name;
                offer = q;
            }
        } else if (world) {
            if (auto target = pick_hunt_target(*world, assets, rung, rng_, champion)) {
                // For a hunt the key is a creature kind, not one particular creature.
                q.target_key = target->kind;
                q.target_name = target->name;
                offer = q;
            }
        }
    }
    if (!offer) {
        if (champion)
            out.lines.push_back(giver_says("No champion worth the name at that level. Nothing for you today."));
        else
            out.lines.push_back(giver_says(errand ? "Nothing worth your time at the moment."
                                              : "Nothing worth hunting at your level right now."));
        return post(std::move(out));
    }
    // An offer can exist only if the log was there to draw it, so quests is not null here.
    quests->accept(*offer);
    out.ok = true;
    out.quest = offer;
    const std::string& target = offer->target_name;
    if (champion)
        out.lines.push_back(giver_says(errand ? "This one's a champion's. Bring me " + target + "."
                                          : "This one's a champion. Go and slay " + target + "."));
    else
        out.lines.push_back(giver_says(errand ? "Bring me " + target + ". I'll make it worth the walk."
                                          : "Go and slay " + target + ". Come back when it's done."));
    // What the contract pays, so nobody has to take it on trust (never where the target is).
    int64_t points = reward_for(*offer);
    // The promised figure and the payment in turn_in both come from reward_for on the contract's
    // own level, so they agree as long as the tuning and that level stay unchanged.
    out.lines.push_back(giver_says("It pays " + std::to_string(points) + (points == 1 ? " Quest Point" : " Quest Points") +
                                   ", to spend with the quartermaster."));
    return post(std::move(out));
}

QuestOutcome QuestManager::abandon(std::string_view role) {
    QuestOutcome out;
    QuestLog* quests = log();
    const Quest* quest = quests ? quests->quest_for(role) : nullptr;
    if (!quest) {
        out.lines.push_back(giver_says("I haven't given you anything to walk away from."));
        return post(std::move(out));
    }
    // Copied first, because the pointer leads into the log that the next call changes, and the
    // lines below still need the name.
    Quest dropped = *quest;
    quests->abandon(role, now(), tuning_.abandon_cooldown_ticks);
    out.ok = true;
    out.quest = dropped;
    std::string narration = dropped.is_hunt() ? "You give up the hunt for " + dropped.target_name + "."
                                              : "You stop looking for " + dropped.target_name + ".";
    out.lines.push_back(narration + " " + giver_says("Then we're done for now. Ask me again later."));
    return post(std::move(out));
}

// The order matters: check that the contract is done, take the object, close the contract in the
// log, pay, then move the role up its ladder. Each failure returns before any points are added.
QuestOutcome QuestManager::turn_in(std::string_view role) {
    QuestOutcome out;
    QuestLog* quests = log();
    Quest* quest = quests ? quests->quest_for(role) : nullptr;
    if (!quest) {
        out.lines.push_back(giver_says("You're not carrying any of my contracts."));
        return post(std::move(out));
    }
    out.quest = *quest;
    if (!is_satisfied(role)) {
        out.lines.push_back(giver_says(quest->is_hunt() ? "Not yet -- " + quest->target_name + " still draws breath."
                                                    : "Not yet -- you don't have " + quest->target_name + "."));
        return post(std::move(out));
    }
    if (!quest->is_hunt()) {
        if (!release_item(find_handover_item(*quest))) {
            out.lines.push_back(giver_says("Something's wrong -- keep it for now."));
            return post(std::move(out));
        }
        // An errand has no kills to count, so its progress is filled in here, before the log is
        // asked to close the contract.
        quest->progress = quest->required;
    }
    std::optional<Quest> done = quests->turn_in(role);
    if (!done) {
        out.lines.push_back(giver_says("Something's wrong -- keep it for now."));
        return post(std::move(out));
    }
    // Paid by the closed contract's own level, so a rung gained below does not alter this reward.
    int64_t points = reward_for(*done);
    quests->add_points(points);
    out.ok = true;
    out.finished = done;
    // The contract is no longer in hand, so it is reported through finished and the earlier copy
    // is cleared.
    out.quest.reset();
    out.lines.push_back(giver_says("Well done.") + " You earn " + std::to_string(points) +
                        (points == 1 ? " Quest Point (" : " Quest Points (") + std::to_string(quests->quest_points()) +
                        " in all).");
    // Only a true result adds the second line. The level is read after the advance, so the player
    // is told the new one.
    if (quests->advance_track(role)) {
        out.lines.push_back(giver_says("You're ready for worse.") + " The " + role_title(role) +
                            " will now send you after level " + std::to_string(quests->track_level(role)) +
                            (is_errand_role(role) ? " objects." : " creatures."));
    }
    return post(std::move(out));
}

// The level is held to 1..65 and the division drops the remainder. On the default tuning level 5
// pays 2 + 1 * (4 / 10) = 2, level 11 pays 2 + 1 = 3, and level 65 pays 2 + 6 = 8. With the tuning
// held to MAX_TUNED_NUMBER, the largest sum is 7000000000, well within 64 bits.
int64_t QuestManager::reward_for(const Quest& quest) const {
    int64_t level = std::clamp(quest.level, MIN_REWARD_LEVEL, MAX_TRACK_LEVEL);
    return tuning_.points_base + tuning_.points_per_ten_levels * ((level - 1) / 10);
}

// --- The talk menu ---------------------------------------------------------------------------------

std::string QuestManager::action_code(std::string_view verb, std::string_view role) {
    // For example, "request" and "MOBMASTER" give "quest:request:MOBMASTER", the shape that
    // perform takes apart.
    return std::string(ACTION_PREFIX) + std::string(verb) + ":" + std::string(role);
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test.
// It does not check the verb or the role.
bool QuestManager::is_quest_action(std::string_view action) { return action.rfind(ACTION_PREFIX, 0) == 0; }

// The menu follows the contract's state: none offers a request, a finished one offers only the
// hand-in, and an unfinished one offers its status and a way out. The actions check the state
// again, so a stale entry is answered with a refusal line.
std::vector<QuestMenuEntry> QuestManager::menu_entries(std::string_view role) const {
    const Quest* quest = current(role);
    if (!quest)
        return {{is_errand_role(role) ? "Ask for an errand" : "Ask for a hunting contract",
                 action_code(VERB_REQUEST, role)}};
    if (is_satisfied(role))
        return {{quest->is_hunt() ? "Claim your reward" : "Hand it over", action_code(VERB_TURN_IN, role)}};
    return {{"About my contract", action_code(VERB_STATUS, role)},
            {quest->is_hunt() ? "Give up the hunt" : "Give up the search", action_code(VERB_ABANDON, role)}};
}

// "quest:turnin:QUESTMASTER" loses its prefix, then splits at the colon into "turnin" and
// "QUESTMASTER". Both parts are views into the given text, which must last for the whole call. An
// empty result means that no action ran and nothing was posted, unlike an outcome with ok false,
// where the giver refused.
std::optional<QuestOutcome> QuestManager::perform(std::string_view action) {
    if (!is_quest_action(action)) return std::nullopt;
    std::string_view rest = action.substr(ACTION_PREFIX.size());
    // The first colon ends the verb, so any further colons stay part of the role.
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view verb = rest.substr(0, colon);
    std::string_view role = rest.substr(colon + 1);
    if (role.empty()) return std::nullopt;
    if (verb == VERB_REQUEST) return request(role);
    if (verb == VERB_TURN_IN) return turn_in(role);
    if (verb == VERB_STATUS) return describe(role);
    if (verb == VERB_ABANDON) return abandon(role);
    return std::nullopt;
}

// --- The Journal button's view ---------------------------------------------------------------------

std::vector<std::string> QuestManager::contract_summary() const {
    // The lines are returned without being posted, so showing them is up to the caller. With no
    // log the list is empty, whereas a log without contracts still yields a notice and the points
    // line.
    std::vector<std::string> lines;
    const QuestLog* quests = log();
    if (!quests) return lines;
    std::vector<Quest> active = quests->active_quests();
    if (active.empty()) {
        lines.push_back("You are not carrying any contracts.");
    } else {
        lines.push_back("<gold>Your contracts:</gold>");
        for (const Quest& quest : active) {
            std::string giver = role_title(quest.giver_role);
            std::string state;
            // Asked by role, so an errand's line reflects the pack as it is now.
            if (is_satisfied(quest.giver_role))
                state = quest.is_hunt() ? "done; return to a " + giver + " to claim your reward."
                                        : "you have it; take it to a " + giver + " to claim your reward.";
            else if (!quest.is_hunt())
                state = "for the " + giver + "; not found yet.";
            else if (quest.required > 1)
                state = "for the " + giver + "; " + std::to_string(quest.progress) + " of " +
                        std::to_string(quest.required) + " slain.";
            else
                state = "for the " + giver + "; not yet slain.";
            lines.push_back(cap_first(quest.target_name) + " -- " + state);
        }
    }
    for (const auto& [role, stamp] : quests->cooldowns()) {
        // The remaining rounds are worked out again for the current tick, so entries whose time
        // has run out are skipped even if the log still lists them.
        int64_t rounds = quests->cooldown_remaining(role, now());
        if (rounds <= 0) continue;
        lines.push_back("The " + role_title(role) + " has nothing for you for about " +
                        minutes_text(cooldown_minutes(rounds, tuning_.tick_duration_ms)) + ".");
    }
    lines.push_back("Quest Points: " + std::to_string(quests->quest_points()) +
                    ". Contracts completed: " + std::to_string(quests->completed()) + ".");
    return lines;
}

}  // namespace tw
