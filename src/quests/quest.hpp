#pragma once
// One contract (Quest) and the per-character book of contracts (QuestLog): at most one active contract
// per giver role, the ladder of creature levels each role sends the player after, the cooldowns left
// by abandoned contracts (absolute round numbers), the count of contracts turned in, and the Quest
// Points earned. Pure data with small rules: it chooses no targets, pays nothing but points when told
// to, posts no messages and knows nothing of the world (the quest manager does all that).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"
#include "quests/quest_types.hpp"

namespace tw {

// One contract taken from a giver. Saved as a record with these field names.
struct Quest {
    std::string giver_role;                     // "MOBMASTER", "QUESTMASTER"; any giver of the role serves it
    std::string kind = std::string(KIND_HUNT);  // "hunt" or "errand"
    std::string target_key;                     // creature kind (hunt) or item id (errand)
    std::string target_name = "?";              // what the player is told
    int64_t required = 1;                       // at least 1
    int64_t level = TRACK_START_LEVEL;          // the rung it was given at
    int64_t progress = 0;                       // 0..required

    bool is_hunt() const { return kind != KIND_ERRAND; }
    bool is_complete() const { return progress >= required; }
    int64_t remaining() const { return progress >= required ? 0 : required - progress; }
    // Adds n (a negative n counts as 0), never past `required`; true only on the call that completes it.
    bool advance(int64_t n = 1);

    Json to_dict() const;
    // A quest rebuilt from a saved record; none when it has no role or target key, or a number that
    // cannot be read. `role_key` (the key it was saved under) wins over the stored role when not empty.
    static std::optional<Quest> from_dict(const Json& data, std::string_view role_key = {});
};

// A number read from a saved record as a whole number (fractions truncated); none for anything that is
// not a finite number.
std::optional<int64_t> read_whole_number(const Json& value);

// "Contract complete: return to the Mobmaster to claim your reward!", said by the kill path.
std::string contract_complete_line(const Quest& quest);

class QuestLog {
public:
    // Contracts
    const Quest* quest_for(std::string_view role) const;
    Quest* quest_for(std::string_view role);
    bool has_quest(std::string_view role) const { return quest_for(role) != nullptr; }
    // Every active contract, by role name.
    std::vector<Quest> active_quests() const;
    // Takes a contract unless its role already has one (a second request never replaces a contract).
    bool accept(const Quest& quest);
    // Advances every active hunt for this creature kind; returns the hunts this kill completed.
    std::vector<Quest> record_kill(std::string_view kind);
    // Removes and returns the role's contract when it is complete (none otherwise); counts it done.
    std::optional<Quest> turn_in(std::string_view role);
    // Drops the role's contract; with a cooldown above 0 the role offers nothing until now + cooldown.
    // False when there is nothing to abandon.
    bool abandon(std::string_view role, int64_t now_tick, int64_t cooldown_ticks);
    int64_t completed() const { return completed_; }

    // Cooldowns (absolute round numbers)
    int64_t cooldown_remaining(std::string_view role, int64_t now_tick) const;
    // No active contract and no cooldown running; an expired cooldown stamp is dropped on the way.
    bool can_offer(std::string_view role, int64_t now_tick);
    const std::map<std::string, int64_t, std::less<>>& cooldowns() const { return cooldowns_; }

    // The ladder
    // The creature level this role sends the player after: 5..65.
    int64_t track_level(std::string_view role) const;
    // Contracts finished at the current rung.
    int64_t track_done(std::string_view role) const;
    // True when the next contract of this role is the last of a milestone rung: a champion's.
    bool wants_champion(std::string_view role) const;
    // Counts a turned-in contract; true when that finished the rung and the role moved up a level.
    bool advance_track(std::string_view role);
    // Roles that have a ladder entry, by name.
    std::vector<std::string> track_roles() const;

    // Quest Points
    int64_t quest_points() const { return quest_points_; }
    // Whole numbers above 0 only; anything else is ignored.
    void add_points(int64_t amount);
    // Refuses (changing nothing) when amount <= 0 or more than the balance.
    bool spend_points(int64_t amount);

    // The saved blob: active, completed, cooldowns, tracks, quest_points (and any keys it did not know).
    Json to_dict() const;
    // Replaces everything from a saved blob; anything missing or unreadable gives its default.
    void load(const Json& data);

private:
    struct Track {
        int64_t level = TRACK_START_LEVEL;
        int64_t done = 0;
    };

    std::map<std::string, Quest, std::less<>> active_;
    int64_t completed_ = 0;
    std::map<std::string, int64_t, std::less<>> cooldowns_;
    std::map<std::string, Track, std::less<>> tracks_;
    int64_t quest_points_ = 0;
    Json extra_ = Json::object();
};

}  // namespace tw
