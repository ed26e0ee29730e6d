#pragma once
// The headless twin of watch mode: a seeded headless game, the character "WatchBot", the automated
// player deciding every 300 ms of game time on a virtual clock, optionally the world's invariants checked
// after every decision, and a report of how the character fared. The autoplay tool prints it; tests and
// the soak script run it too.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace autoplay {

struct Options {
    uint32_t seed = 1;
    std::string class_id = "000";
    std::string race_id = "000";
    double hours = 1.0;         // of game time
    bool honest = false;        // no free refills out of a fight
    bool check = false;         // the invariants after every decision
    int64_t frame_ms = 50;      // game time per update
    int64_t decision_ms = 300;  // game time between decisions
    // Every message-log line as it is added, with the game time in seconds (for following a run).
    std::function<void(int64_t seconds, const std::string& line)> log;
    // Called once per game hour with the hour number and the resident memory in kB (0 when unknown).
    std::function<void(int hour, int64_t rss_kb)> hourly;
};

struct Report {
    std::string class_id, class_name, race_id;
    uint32_t seed = 0;
    double hours = 0;
    bool honest = false;
    int64_t start_level = 0, level = 0;
    std::map<std::string, int64_t> kills_by_band;
    int64_t kills = 0, deaths = 0, contracts = 0;
    int64_t gold_earned = 0, gold_spent = 0, gold = 0;
    std::vector<std::string> areas, dungeons;
    int64_t skills_used = 0, skills_known = 0;
    std::vector<std::string> skills_unused;
    int64_t stuck_events = 0, longest_stuck_s = 0;
    int64_t potions_drunk = 0, flights = 0, items_worn = 0, items_sold = 0, potions_bought = 0, plans = 0;
    int64_t gear_bought = 0, blessings = 0, heals_bought = 0, skills_trained = 0, shrine_rests = 0;
    int64_t containers_opened = 0, locks_picked = 0;
    int64_t decisions = 0, rounds = 0;
    std::map<std::string, int64_t> decisions_by_plan;
    std::vector<std::string> violations;  // the first few invariant breaks
    int64_t violation_count = 0;
    double seconds = 0;  // wall time
    std::vector<int64_t> rss_kb_by_hour;

    // The report as text; without the speed lines (decisions and rounds per second) it depends only on
    // the options, so two runs on one seed give the same text.
    std::string text(bool with_speed = true) const;
    // One row of the Markdown table of docs/autoplay.md (see markdown_header).
    std::string markdown_row() const;
    static std::string markdown_header();
};

Report run(const Options& options);

}  // namespace autoplay
