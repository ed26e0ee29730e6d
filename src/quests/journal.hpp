#pragma once
// The per-character journal: kills by kind of creature, deaths, lifetime gold earned, people spoken
// with, what each kind of creature has been struck with (the bestiary), and the quest log. Pure data
// with one small recorder per fact; each recorder is called from the one path every case of its fact
// passes through (the kill and death paths of the fight, the gold income of the services, the opening
// of a conversation, a blow of the player's landing), so nothing is counted twice. It posts no
// messages and knows nothing of the engine: the kill path announces the contracts a kill completes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/entity_resources.hpp"
#include "data/json_types.hpp"
#include "quests/quest.hpp"

namespace tw {

// The identity of a kind of creature, "{race}/{class}/{name}": race (else race_id, else "?"), class
// (class_type, else class, else "?"), name trimmed and lower-cased (else "?"). None for anything that
// is not a creature record (the player included).
std::optional<std::string> creature_kind(const Json& mob);
std::optional<std::string> creature_kind(const Entity& mob);

// Bestiary phrases for a species resistance percentage: the band key ("ruinous", "vulnerable",
// "neutral", "resistant", "immune_ish") and its sentence with the damage type filled in.
std::string resist_band(double pct);
std::string resist_phrase(double pct, std::string_view damage_type);

class Journal {
public:
    struct KillEntry {
        std::string name;
        int64_t count = 0;
    };
    struct Observation {
        std::string name;
        std::string race;
        std::vector<std::string> types;  // damage types struck with, in first-struck order
    };

    // Recorders, one per fact. Anything that is not a creature record is ignored.
    // A kill credited to the player; returns the hunts it completed, for the kill path to announce.
    std::vector<Quest> record_kill(const Entity& mob);
    void record_death();
    // Income only, whole amounts above 0.
    void record_gold(int64_t amount);
    // Once per kind of creature.
    void record_person(const Entity& mob);
    // Damage the player caused landing on a creature; once per kind and type, an empty type ignored.
    void record_strike(const Entity& mob, std::string_view damage_type);

    // What was recorded
    const std::map<std::string, KillEntry, std::less<>>& kills() const { return kills_; }
    int64_t deaths() const { return deaths_; }
    int64_t gold_earned() const { return gold_earned_; }
    const std::map<std::string, std::string, std::less<>>& people() const { return people_; }
    const std::map<std::string, Observation, std::less<>>& observations() const { return observations_; }
    QuestLog& quests() { return quests_; }
    const QuestLog& quests() const { return quests_; }

    // Derived values
    int64_t people_met() const { return static_cast<int64_t>(people_.size()); }
    int64_t total_kills() const;
    int64_t kinds_killed() const { return static_cast<int64_t>(kills_.size()); }
    // The damage types struck so far against a creature's kind, or against a kind given as text.
    std::vector<std::string> known_types(const Entity& mob) const;
    std::vector<std::string> known_types(std::string_view kind) const;

    // The saved blob: kills, deaths, gold_earned, people, observations, quests, and every key it did
    // not know, written back unchanged.
    Json to_dict() const;
    // Replaces everything from a saved blob; missing or damaged parts give their defaults, never an error.
    void load(const Json& data);

private:
    std::map<std::string, KillEntry, std::less<>> kills_;
    int64_t deaths_ = 0;
    int64_t gold_earned_ = 0;
    std::map<std::string, std::string, std::less<>> people_;  // kind -> name
    std::map<std::string, Observation, std::less<>> observations_;
    QuestLog quests_;
    Json extra_ = Json::object();
};

}  // namespace tw
