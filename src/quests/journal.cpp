/*
 * Keeps one character's running record and turns it to and from a saved JSON blob. The creature
 * recorders first reduce the mob to a text key with creature_kind, and that same key indexes
 * kills, people and observations and is what hunt contracts are matched against, so changing its
 * format would orphan saved entries. A kill updates the tally here and is then passed on to the
 * quest log, whose completed hunts go back to the caller. Loading resets the object before
 * reading, and top-level keys it does not recognise are carried through to the next save.
 */
#include "quests/journal.hpp"

#include <algorithm>

#include "data/utilities.hpp"

namespace tw {

namespace {

// The top-level keys that to_dict writes itself. load puts every other key into extra_, and
// to_dict writes extra_ last, so a new saved field must be listed here too: otherwise its old
// loaded value would overwrite the current one on the next save.
constexpr const char* KNOWN_KEYS[] = {"kills", "deaths", "gold_earned", "people", "observations", "quests"};

// Resistance bands: the first whose ceiling the percentage does not exceed; above the last, immune_ish.
struct ResistBand {
    // Highest percentage that still belongs to the band, inclusive.
    double ceiling;
    const char* key;
    const char* phrase;  // "{t}" is the damage type
};
// Ceilings must stay in ascending order, because band_for takes the first match.
constexpr ResistBand RESIST_BANDS[] = {
    {-25, "ruinous", "Ruined by {t}."},
    {-1, "vulnerable", "Stung by {t}."},
    {0, "neutral", "Nothing special against {t}."},
    {25, "resistant", "Shrugs off {t}."},
};
// Its ceiling is never compared; the band is reached when every ceiling in the table has been
// passed.
constexpr ResistBand RESIST_ABOVE{0, "immune_ish", "Barely troubled by {t}."};

// For example -25 gives ruinous, -10 vulnerable, -0.5 neutral (above -1, not above 0), 25
// resistant and 26 immune_ish. The returned reference points at a constant with static lifetime,
// so callers may keep it.
const ResistBand& band_for(double pct) {
    for (const ResistBand& band : RESIST_BANDS)
        if (pct <= band.ceiling) return band;
    return RESIST_ABOVE;
}

// The first non-empty text among the keys, else "?".
std::string first_text(const Json& rec, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        // Trimming comes before the emptiness test, so a value of blanks falls through to the next
        // key.
        std::string value = trim(get_str(rec, key));
        if (!value.empty()) return value;
    }
    return "?";
}

// A creature's name as the journal writes it beside its kind.
std::string mob_name(const Json& mob) { return first_text(mob, {"name"}); }

// Unlike first_text this does not trim: a name made of spaces is kept as it was saved, and the
// default replaces an empty text alone.
std::string text_or(const Json& rec, std::string_view key, std::string_view def) {
    std::string value = get_str(rec, key);
    return value.empty() ? std::string(def) : value;
}

}  // namespace

// Missing parts become "?" so the key keeps its three-part shape: race "beast", no class and name
// " Grey Wolf " give "beast/?/grey wolf". Race and class are trimmed but keep their letter case,
// while the name is also lower-cased.
std::optional<std::string> creature_kind(const Json& mob) {
    if (!mob.is_object()) return std::nullopt;
    std::string race = first_text(mob, {"race", "race_id"});
    std::string cls = first_text(mob, {"class_type", "class"});
    std::string name = to_lower(trim(get_str(mob, "name")));
    if (name.empty()) name = "?";
    return race + "/" + cls + "/" + name;
}

std::optional<std::string> creature_kind(const Entity& mob) {
    // An entity without a record has no kind. The recorders below rely on this: once they hold a
    // kind, they dereference mob.record() without testing it again.
    const Json* record = mob.record();
    if (!record) return std::nullopt;
    return creature_kind(*record);
}

std::string resist_band(double pct) { return band_for(pct).key; }

std::string resist_phrase(double pct, std::string_view damage_type) {
    std::string phrase = band_for(pct).phrase;
    // The placeholder is three characters long, which is the count passed to replace. A phrase
    // without it would come back unchanged.
    size_t at = phrase.find("{t}");
    if (at != std::string::npos) phrase.replace(at, 3, damage_type);
    return phrase;
}

// --- Recorders -------------------------------------------------------------------------------------

std::vector<Quest> Journal::record_kill(const Entity& mob) {
    auto kind = creature_kind(mob);
    if (!kind) return {};
    // try_emplace finds or creates the entry in one lookup. The display name is stored on the
    // first kill alone, so later kills of the kind raise the count and leave the name as first
    // seen.
    auto [it, fresh] = kills_.try_emplace(*kind);
    if (fresh) it->second.name = mob_name(*mob.record());
    it->second.count = saturating_add(it->second.count, 1);
    // Contracts are matched on the same key as the tally, so a hunt's target_key has to be in
    // creature_kind's format.
    return quests_.record_kill(*kind);
}

void Journal::record_death() { deaths_ = saturating_add(deaths_, 1); }

void Journal::record_gold(int64_t amount) {
    if (amount > 0) gold_earned_ = saturating_add(gold_earned_, amount);
}

void Journal::record_person(const Entity& mob) {
    auto kind = creature_kind(mob);
    if (!kind) return;
    // An existing entry is left untouched, so meeting the same kind again neither adds a person
    // nor changes the stored name.
    people_.try_emplace(*kind, mob_name(*mob.record()));
}

void Journal::record_strike(const Entity& mob, std::string_view damage_type) {
    auto kind = creature_kind(mob);
    // Tested before the map is touched, so an ignored strike leaves no empty observation behind.
    if (!kind || damage_type.empty()) return;
    auto [it, fresh] = observations_.try_emplace(*kind);
    Observation& seen = it->second;
    if (fresh) {
        seen.name = mob_name(*mob.record());
        seen.race = first_text(*mob.record(), {"race", "race_id"});
    }
    // A linear search in a vector keeps the types unique and in the order they were first struck,
    // which a set would lose.
    if (std::find(seen.types.begin(), seen.types.end(), damage_type) == seen.types.end())
        seen.types.emplace_back(damage_type);
}

// --- Derived values --------------------------------------------------------------------------------

int64_t Journal::total_kills() const {
    int64_t total = 0;
    for (const auto& [kind, entry] : kills_) total = saturating_add(total, entry.count);
    return total;
}

std::vector<std::string> Journal::known_types(const Entity& mob) const {
    auto kind = creature_kind(mob);
    return kind ? known_types(*kind) : std::vector<std::string>{};
}

// The maps compare with std::less<>, so a string_view is looked up without building a string. An
// unknown kind gives an empty list, and the result is a copy that stays valid when the journal
// changes.
std::vector<std::string> Journal::known_types(std::string_view kind) const {
    auto it = observations_.find(kind);
    return it == observations_.end() ? std::vector<std::string>{} : it->second.types;
}

// --- Saving ----------------------------------------------------------------------------------------

Json Journal::to_dict() const {
    Json out = Json::object();
    Json kills = Json::object();
    for (const auto& [kind, entry] : kills_) kills[kind] = Json{{"name", entry.name}, {"count", entry.count}};
    Json people = Json::object();
    for (const auto& [kind, name] : people_) people[kind] = Json{{"name", name}};
    Json observations = Json::object();
    for (const auto& [kind, seen] : observations_)
        observations[kind] = Json{{"name", seen.name}, {"race", seen.race}, {"types", seen.types}};
    out["kills"] = std::move(kills);
    out["deaths"] = deaths_;
    out["gold_earned"] = gold_earned_;
    out["people"] = std::move(people);
    out["observations"] = std::move(observations);
    out["quests"] = quests_.to_dict();
    // Written last. load keeps the known keys out of extra_, so nothing here can replace a value
    // set above.
    for (auto it = extra_.begin(); it != extra_.end(); ++it) out[it.key()] = it.value();
    return out;
}

void Journal::load(const Json& data) {
    *this = Journal();
    // The journal has already been reset, so a blob that is not an object leaves an empty journal
    // and not the previous one.
    if (!data.is_object()) return;
    for (auto it = data.begin(); it != data.end(); ++it)
        if (std::find(std::begin(KNOWN_KEYS), std::end(KNOWN_KEYS), it.key()) == std::end(KNOWN_KEYS))
            extra_[it.key()] = it.value();

    if (const Json* kills = find_key(data, "kills"); kills && kills->is_object()) {
        for (auto it = kills->begin(); it != kills->end(); ++it) {
            const Json* count = find_key(it.value(), "count");
            // Fractions are truncated before the test, so 2.7 loads as 2 while 0.9 becomes 0 and
            // is dropped. Each loaded entry therefore has a count of at least 1.
            std::optional<int64_t> n = count ? read_whole_number(*count) : std::nullopt;
            if (!n || *n <= 0) continue;  // an entry without a readable count says nothing
            kills_[it.key()] = KillEntry{text_or(it.value(), "name", "?"), *n};
        }
    }
    // Negative and unreadable totals both end as 0.
    if (const Json* deaths = find_key(data, "deaths"))
        deaths_ = std::max<int64_t>(0, read_whole_number(*deaths).value_or(0));
    if (const Json* gold = find_key(data, "gold_earned"))
        gold_earned_ = std::max<int64_t>(0, read_whole_number(*gold).value_or(0));
    if (const Json* people = find_key(data, "people"); people && people->is_object()) {
        for (auto it = people->begin(); it != people->end(); ++it) {
            const Json& entry = it.value();
            // Two shapes are accepted: an object with a name, and a bare non-empty string taken as
            // the name itself. to_dict writes the object shape, so bare strings are converted on
            // the next save.
            if (entry.is_object()) people_[it.key()] = text_or(entry, "name", "?");
            else if (entry.is_string() && !entry.get<std::string>().empty())
                people_[it.key()] = entry.get<std::string>();
        }
    }
    if (const Json* observations = find_key(data, "observations"); observations && observations->is_object()) {
        for (auto it = observations->begin(); it != observations->end(); ++it) {
            if (!it.value().is_object()) continue;
            // Built apart and moved in at the end. Types that are not text, are empty or repeat an
            // earlier one are skipped, keeping the uniqueness that record_strike maintains.
            Observation seen;
            seen.name = text_or(it.value(), "name", "?");
            seen.race = text_or(it.value(), "race", "?");
            if (const Json* types = find_key(it.value(), "types"); types && types->is_array())
                for (const Json& t : *types)
                    if (t.is_string() && !t.get<std::string>().empty() &&
                        std::find(seen.types.begin(), seen.types.end(), t.get<std::string>()) == seen.types.end())
                        seen.types.push_back(t.get<std::string>());
            observations_[it.key()] = std::move(seen);
        }
    }
    if (const Json* quests = find_key(data, "quests")) quests_.load(*quests);
}

}  // namespace tw
