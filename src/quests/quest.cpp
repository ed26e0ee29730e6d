/*
 * Holds the rules of single contracts and of the log that keeps them by giver role. A contract
 * enters through accept, gains progress from kills or from advance, and leaves through turn_in
 * when complete or through abandon, which may start a cooldown. Turning in does not move the
 * ladder or pay points: the caller does that with advance_track and add_points. Ticks are passed
 * in by the caller, so the log has no clock. Loading clamps or drops bad values, so the other
 * methods start from numbers within range.
 */
#include "quests/quest.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "data/utilities.hpp"

namespace tw {

namespace {

// Sane bounds for numbers read from saves.
constexpr int64_t MAX_REQUIRED = 1000000;

// The value under `key` as a whole number: `def` when absent or null, none when it is there but is
// not a number (text, a flag, a list).
std::optional<int64_t> whole_or_default(const Json& rec, std::string_view key, int64_t def) {
    // Absent and unreadable are kept apart on purpose: a missing field gets its default, while a
    // damaged one lets the caller reject the whole record.
    const Json* v = find_key(rec, key);
    if (!v || v->is_null()) return def;
    return read_whole_number(*v);
}

}  // namespace

std::optional<int64_t> read_whole_number(const Json& value) {
    // Must come before the signed test, because the JSON library also reports unsigned values as
    // integers. Values above the int64_t maximum are capped there instead of turning negative in
    // the conversion.
    if (value.is_number_unsigned()) {
        uint64_t u = value.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The limit lies below 2^63 (about 9.22e18), so the conversion to int64_t cannot overflow.
        // NaN and infinity are refused with it.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
        return truncate_to_int(d);
    }
    return std::nullopt;
}

std::string role_title(std::string_view role) {
    // Lower-casing everything first lets the loop touch word starts alone: "QUESTMASTER" becomes
    // "Questmaster".
    std::string out = to_lower(role);
    bool word_start = true;
    for (char& c : out) {
        // The cast is needed because the character functions are undefined for negative char
        // values.
        if (std::isspace(static_cast<unsigned char>(c))) {
            word_start = true;
        } else if (word_start) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            word_start = false;
        }
    }
    return out;
}

// --- Quest ---------------------------------------------------------------------------------------

bool Quest::advance(int64_t n) {
    // Refusing a complete contract is what makes `true` a one-time signal. With required 5 and
    // progress 4, advance(3) stops at 5 and returns true; a further call returns false.
    if (n <= 0 || is_complete()) return false;
    progress = std::min(required, saturating_add(progress, n));
    return is_complete();
}

Json Quest::to_dict() const {
    return Json{{"giver_role", giver_role}, {"kind", kind},         {"target_key", target_key},
                {"target_name", target_name}, {"required", required}, {"level", level},
                {"progress", progress}};
}

std::optional<Quest> Quest::from_dict(const Json& data, std::string_view role_key) {
    if (!data.is_object()) return std::nullopt;
    Quest q;
    // The saved map key takes precedence so that a loaded contract's role agrees with the key
    // QuestLog files it under.
    q.giver_role = role_key.empty() ? get_str(data, "giver_role") : std::string(role_key);
    q.target_key = get_str(data, "target_key");
    if (q.giver_role.empty() || q.target_key.empty()) return std::nullopt;
    // Any kind other than errand loads as a hunt, the same reading that is_hunt uses.
    q.kind = get_str(data, "kind") == KIND_ERRAND ? std::string(KIND_ERRAND) : std::string(KIND_HUNT);
    q.target_name = get_str(data, "target_name");
    if (trim(q.target_name).empty()) q.target_name = "?";
    auto required = whole_or_default(data, "required", 1);
    auto level = whole_or_default(data, "level", TRACK_START_LEVEL);
    auto progress = whole_or_default(data, "progress", 0);
    if (!required || !level || !progress) return std::nullopt;
    // required is clamped before progress because it is the upper bound for it: required 3 with
    // progress 7 loads as 3 of 3, a complete contract.
    q.required = std::clamp<int64_t>(*required, 1, MAX_REQUIRED);
    q.level = std::clamp<int64_t>(*level, 1, MAX_TRACK_LEVEL);
    q.progress = std::clamp<int64_t>(*progress, 0, q.required);
    return q;
}

std::string contract_complete_line(const Quest& quest) {
    return "Contract complete: return to the " + role_title(quest.giver_role) + " to claim your reward!";
}

// --- QuestLog: contracts ---------------------------------------------------------------------------

const Quest* QuestLog::quest_for(std::string_view role) const {
    // The pointer refers to the entry inside the map. It survives other contracts being added, but
    // not this one being turned in or abandoned, nor a load.
    auto it = active_.find(role);
    return it == active_.end() ? nullptr : &it->second;
}

Quest* QuestLog::quest_for(std::string_view role) {
    auto it = active_.find(role);
    return it == active_.end() ? nullptr : &it->second;
}

// Returns copies, so changing them does not affect the log; map order makes the list sorted by
// role.
std::vector<Quest> QuestLog::active_quests() const {
    std::vector<Quest> out;
    for (const auto& [role, quest] : active_) out.push_back(quest);
    return out;
}

bool QuestLog::accept(const Quest& quest) {
    if (quest.giver_role.empty() || has_quest(quest.giver_role)) return false;
    // The contract's own role is the key, which is what limits each role to one.
    active_.emplace(quest.giver_role, quest);
    return true;
}

std::vector<Quest> QuestLog::record_kill(std::string_view kind) {
    std::vector<Quest> completed;
    if (kind.empty()) return completed;
    // The test order matters: advance changes progress, so it runs last and for matching hunts
    // alone. One kill can advance hunts from several roles. Finished contracts are returned as
    // copies and stay active until turn_in.
    for (auto& [role, quest] : active_)
        if (quest.is_hunt() && quest.target_key == kind && quest.advance(1)) completed.push_back(quest);
    return completed;
}

std::optional<Quest> QuestLog::turn_in(std::string_view role) {
    auto it = active_.find(role);
    if (it == active_.end() || !it->second.is_complete()) return std::nullopt;
    // Copied before the erase, which destroys the stored contract.
    Quest done = it->second;
    active_.erase(it);
    completed_ = saturating_add(completed_, 1);
    return done;
}

bool QuestLog::abandon(std::string_view role, int64_t now_tick, int64_t cooldown_ticks) {
    auto it = active_.find(role);
    if (it == active_.end()) return false;
    active_.erase(it);
    // Stores the tick at which the cooldown ends, not its length: abandoning at tick 100 with a
    // cooldown of 50 stores 150.
    if (cooldown_ticks > 0) cooldowns_[std::string(role)] = saturating_add(now_tick, cooldown_ticks);
    return true;
}

// --- QuestLog: cooldowns ---------------------------------------------------------------------------

int64_t QuestLog::cooldown_remaining(std::string_view role, int64_t now_tick) const {
    auto it = cooldowns_.find(role);
    // The end tick itself counts as expired. With a stamp of 150, tick 120 leaves 30 and tick 150
    // leaves 0.
    if (it == cooldowns_.end() || it->second <= now_tick) return 0;
    return saturating_add(it->second, -now_tick);
}

// Not const, because an expired stamp is erased here. An active contract returns earlier and
// leaves its stamp in place.
bool QuestLog::can_offer(std::string_view role, int64_t now_tick) {
    if (has_quest(role)) return false;
    if (cooldown_remaining(role, now_tick) > 0) return false;
    if (auto it = cooldowns_.find(role); it != cooldowns_.end()) cooldowns_.erase(it);
    return true;
}

// --- QuestLog: the ladder --------------------------------------------------------------------------

int64_t QuestLog::track_level(std::string_view role) const {
    auto it = tracks_.find(role);
    int64_t level = it == tracks_.end() ? TRACK_START_LEVEL : it->second.level;
    // A role without an entry is treated as standing on the first rung, and asking does not create
    // one.
    return std::clamp(level, TRACK_START_LEVEL, MAX_TRACK_LEVEL);
}

int64_t QuestLog::track_done(std::string_view role) const {
    auto it = tracks_.find(role);
    return it == tracks_.end() ? 0 : std::max<int64_t>(0, it->second.done);
}

bool QuestLog::wants_champion(std::string_view role) const {
    // The comparison is with one less than the rung's quota because the contract about to be given
    // is not counted yet: with a quota of 3, it is true at 2 done.
    return is_milestone_level(track_level(role)) && track_done(role) == contracts_per_rung(role) - 1;
}

bool QuestLog::advance_track(std::string_view role) {
    // operator[] creates the entry on a role's first turned-in contract, which is also when the
    // role starts to appear in track_roles.
    Track& track = tracks_[std::string(role)];
    track.level = std::clamp(track.level, TRACK_START_LEVEL, MAX_TRACK_LEVEL);
    int64_t per_rung = contracts_per_rung(role);
    track.done = std::clamp<int64_t>(track.done + 1, 0, per_rung);
    // With a quota of 3, going from 2 to 3 done moves the role up one level and restarts at 0. On
    // the top level there is nowhere to go, so done stays at the quota and the result is false.
    if (track.done < per_rung || track.level >= MAX_TRACK_LEVEL) return false;
    track.level += 1;
    track.done = 0;
    return true;
}

std::vector<std::string> QuestLog::track_roles() const {
    std::vector<std::string> out;
    for (const auto& [role, track] : tracks_) out.push_back(role);
    return out;
}

// --- QuestLog: Quest Points ------------------------------------------------------------------------

void QuestLog::add_points(int64_t amount) {
    if (amount > 0) quest_points_ = saturating_add(quest_points_, amount);
}

bool QuestLog::spend_points(int64_t amount) {
    // Together with add_points ignoring amounts of 0 or less, this keeps the balance from going
    // below 0. Spending the exact balance is allowed.
    if (amount <= 0 || amount > quest_points_) return false;
    quest_points_ -= amount;
    return true;
}

// --- QuestLog: saving ------------------------------------------------------------------------------

Json QuestLog::to_dict() const {
    Json out = Json::object();
    Json active = Json::object();
    for (const auto& [role, quest] : active_) active[role] = quest.to_dict();
    Json cooldowns = Json::object();
    for (const auto& [role, stamp] : cooldowns_) cooldowns[role] = stamp;
    Json tracks = Json::object();
    for (const auto& [role, track] : tracks_) tracks[role] = Json{{"level", track.level}, {"done", track.done}};
    out["active"] = std::move(active);
    out["completed"] = completed_;
    out["cooldowns"] = std::move(cooldowns);
    out["tracks"] = std::move(tracks);
    out["quest_points"] = quest_points_;
    // Unknown keys go last; load filtered out the five names set above, so they cannot be
    // overwritten.
    for (auto it = extra_.begin(); it != extra_.end(); ++it) out[it.key()] = it.value();
    return out;
}

void QuestLog::load(const Json& data) {
    *this = QuestLog();
    if (!data.is_object()) return;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        // This list has to match the keys to_dict writes. A field missing from it would also be
        // stored in extra_, and its stale copy would win on the next save.
        if (key != "active" && key != "completed" && key != "cooldowns" && key != "tracks" && key != "quest_points")
            extra_[key] = it.value();
    }
    // Contracts are read one by one, so a damaged record is dropped without losing the others.
    if (const Json* active = find_key(data, "active"); active && active->is_object())
        for (auto it = active->begin(); it != active->end(); ++it)
            if (auto quest = Quest::from_dict(it.value(), it.key())) active_.emplace(it.key(), *quest);
    completed_ = std::max<int64_t>(0, whole_or_default(data, "completed", 0).value_or(0));
    if (const Json* stamps = find_key(data, "cooldowns"); stamps && stamps->is_object())
        for (auto it = stamps->begin(); it != stamps->end(); ++it)
            if (auto stamp = read_whole_number(it.value())) cooldowns_[it.key()] = *stamp;
    if (const Json* tracks = find_key(data, "tracks"); tracks && tracks->is_object()) {
        for (auto it = tracks->begin(); it != tracks->end(); ++it) {
            auto level = whole_or_default(it.value(), "level", TRACK_START_LEVEL);
            auto done = whole_or_default(it.value(), "done", 0);
            // A track with a damaged number is skipped whole, which puts that role back on the
            // first rung. A merely missing number takes its default.
            if (!it.value().is_object() || !level || !done) continue;
            Track track;
            track.level = std::clamp(*level, TRACK_START_LEVEL, MAX_TRACK_LEVEL);
            // The quota depends on the role, so the bound is looked up with the key the track was
            // saved under.
            track.done = std::clamp<int64_t>(*done, 0, contracts_per_rung(it.key()));
            tracks_[it.key()] = track;
        }
    }
    quest_points_ = std::max<int64_t>(0, whole_or_default(data, "quest_points", 0).value_or(0));
}

}  // namespace tw
