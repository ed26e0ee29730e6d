/*
 * Plays one seeded character on a virtual clock and turns the outcome into text. `run` starts the
 * game and the character, then steps game time frame by frame: the bot decides when a decision is
 * due, the invariants are checked if asked for, the game updates, and new messages and hourly
 * memory figures go to the callbacks. The bot keeps its own counters during the loop; they are
 * copied into the Report once, after the last frame. The Report's formatting methods read only
 * those finished fields, so they need no live game.
 */
#include "autoplay_run.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "invariants.hpp"
#include "quests/quest_manager.hpp"
#include "shell/game.hpp"
#include "shell/tick_manager.hpp"
#include "watch/watch_bot.hpp"
#include "watch/watch_mode.hpp"

namespace autoplay {

namespace {

// Limits the stored lines, not the count: a break that lasts through 1000 decisions adds 1000 to
// `violation_count` but leaves 20 lines in `violations`.
constexpr size_t KEEP_VIOLATIONS = 20;
// 64 bits wide, as is all game time here: 1000 hours, the most the command line allows, are
// 3,600,000,000 ms, more than a signed 32-bit integer holds.
constexpr int64_t MS_PER_HOUR = 3600 * 1000;

// Resident memory of this process in kB (Linux), 0 when unknown.
int64_t rss_kb() {
    // Where /proc does not exist the stream fails to open, the loop body does not run and the
    // result is 0. "VmRSS:" is six characters long, so the number is parsed from just behind it;
    // atoll skips the padding and stops at the unit.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return 0;
}

// An empty list becomes "-", so that a report line shows there was nothing instead of ending in a
// blank.
std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
    return out.empty() ? "-" : out;
}

}  // namespace

// The fields copied from the options are set first, so even a run that is refused at the start
// returns a report naming its seed, class and race.
Report run(const Options& options) {
    Report r;
    r.seed = options.seed;
    r.class_id = options.class_id;
    r.race_id = options.race_id;
    r.hours = options.hours;
    r.honest = options.honest;
    // Wall time, used only for the speed figures. The game sees `now` alone, so a slow machine
    // changes `seconds` but not how far game time advances.
    auto t0 = std::chrono::steady_clock::now();

    tw::Game game(true, nullptr, tw::RootSeed{options.seed});
    // A refusal is stored as one violation, which makes the autoplay tool exit with 1. The other
    // results keep their zero defaults.
    if (std::optional<std::string> refusal = tw::start_watch_character(game, options.class_id, options.race_id)) {
        r.violations.push_back(*refusal);
        r.violation_count = 1;
        return r;
    }
    if (const tw::Json* cls = game.assets().get_class(options.class_id)) r.class_name = tw::get_str(*cls, "name", options.class_id);
    r.start_level = game.player().level;
    // The bot gets the same seed as the game, so one number fixes both. It is created after the
    // character has been started in this game.
    tw::WatchBot bot(game, tw::WatchBot::Options{options.honest, options.seed});

    // Rounded to the nearest millisecond, so a fraction that falls just short in floating point
    // does not lose one: 0.5 hours gives 1,800,000.
    const int64_t end = static_cast<int64_t>(std::llround(options.hours * MS_PER_HOUR));
    // At least 1 ms, because a frame of 0 would leave `now` standing and the loop would not end.
    const int64_t frame = std::max<int64_t>(1, options.frame_ms);
    int64_t next_decision = 0;
    int64_t next_hour = MS_PER_HOUR;
    // Both are baselines taken after the character's start: `rounds` counts only ticks from here
    // on, and messages added during the setup are not passed to `log`.
    const int64_t first_tick = game.tick_manager().get_current_tick();
    uint64_t seen = game.message_serial();
    // The end is included, so that a one-hour run reaches 3,600,000 and the hourly branch fires
    // for its last hour. With 50 ms frames that makes 72,001 passes.
    for (int64_t now = 0; now <= end; now += frame) {
        if (now >= next_decision) {
            // Counted from the actual time, so the gap is rounded up to whole frames. With the
            // default 50 and 300 ms, decisions fall at 0, 300 and 600; with 70 ms frames they fall
            // at 0, 350 and 700.
            next_decision = now + options.decision_ms;
            bot.decide();
            if (options.check) {
                // Checked right after the decision and before the update, so a break is seen
                // before this frame's game time has moved anything on.
                std::vector<std::string> broken = check_invariants(game);
                for (std::string& line : broken) {
                    ++r.violation_count;
                    if (r.violations.size() < KEEP_VIOLATIONS)
                        r.violations.push_back("at " + std::to_string(now / 1000) + " s: " + line);
                }
            }
        }
        game.update(now);
        if (options.log && game.message_serial() != seen) {
            // The rise of the serial is taken as the number of new lines, which stand at the end
            // of the log. If it rose from 10 to 13 and the log holds 100 lines, indexes 97 to 99
            // are passed on. The cap at the log's size keeps the unsigned start index from
            // wrapping below zero.
            uint64_t added = std::min<uint64_t>(game.message_serial() - seen, game.messages().size());
            for (size_t i = game.messages().size() - added; i < game.messages().size(); ++i)
                options.log(now / 1000, game.messages()[i]);
            seen = game.message_serial();
        }
        if (now >= next_hour) {
            int64_t rss = rss_kb();
            r.rss_kb_by_hour.push_back(rss);
            // The hour number comes from `next_hour`, not from `now`, so it is right even when a
            // frame lands a little past the hour.
            if (options.hourly) options.hourly(static_cast<int>(next_hour / MS_PER_HOUR), rss);
            next_hour += MS_PER_HOUR;
        }
    }

    const tw::WatchStats& s = bot.stats();
    const tw::Player& p = game.player();
    r.level = p.level;
    r.kills_by_band = s.kills_by_band;
    // The total is summed from the bands, so the two figures in the report agree.
    for (const auto& [band, n] : s.kills_by_band) r.kills += n;
    r.deaths = s.deaths;
    r.contracts = s.contracts_done;
    r.gold_earned = s.gold_earned;
    r.gold_spent = s.gold_spent;
    r.gold = p.money;
    r.areas.assign(s.areas_visited.begin(), s.areas_visited.end());
    r.dungeons.assign(s.dungeons_visited.begin(), s.dungeons_visited.end());
    // Skills known at the end of the run. Usage is counted only among these, so `skills_used` plus
    // the length of `skills_unused` equals `skills_known`.
    std::set<std::string> known = bot.known_active_skills();
    r.skills_known = static_cast<int64_t>(known.size());
    for (const std::string& id : known) {
        if (s.skills_used.count(id)) ++r.skills_used;
        else r.skills_unused.push_back(id);
    }
    r.stuck_events = s.stuck_events;
    r.longest_stuck_s = s.longest_stuck_ms / 1000;
    r.potions_drunk = s.potions_drunk;
    r.flights = s.flights;
    r.items_worn = s.items_worn;
    r.items_sold = s.items_sold;
    r.potions_bought = s.potions_bought;
    r.gear_bought = s.gear_bought;
    r.blessings = s.blessings;
    r.heals_bought = s.heals_bought;
    r.skills_trained = s.skills_trained;
    r.shrine_rests = s.shrine_rests;
    r.containers_opened = s.containers_opened;
    r.locks_picked = s.locks_picked;
    r.plans = s.plans;
    r.decisions = s.decisions;
    r.decisions_by_plan = s.decisions_by_plan;
    r.rounds = game.tick_manager().get_current_tick() - first_tick;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

// Twelve columns, which markdown_row must fill in the same order. The gear, blessings, chests,
// training and shrine figures share the one Services cell.
std::string Report::markdown_header() {
    return "| Class | Seed | Level | Kills | Deaths | Contracts | Areas | Dungeons | Skills used | Stuck (longest) | Services |"
           " Breaks |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
}

std::string Report::markdown_row() const {
    std::ostringstream o;
    o << "| " << class_name << " (" << class_id << ") | " << seed << " | " << start_level << " → " << level << " | " << kills;
    std::string bands;
    for (const auto& [band, n] : kills_by_band) bands += (bands.empty() ? "" : ", ") + band + " " + std::to_string(n);
    if (!bands.empty()) o << " (" << bands << ")";
    o << " | " << deaths << " | " << contracts << " | " << areas.size() << " | " << dungeons.size() << " | " << skills_used
      << " of " << skills_known;
    // The test avoids dividing by zero for a character without active skills. The division drops
    // the fraction: 7 of 9 shows as 77 %.
    if (skills_known > 0) o << " (" << (100 * skills_used / skills_known) << " %)";
    o << " | " << stuck_events << " (" << longest_stuck_s << " s) | gear " << gear_bought << ", blessings " << blessings
      << ", chests " << containers_opened << ", trained " << skills_trained << ", shrine " << shrine_rests << " | "
      << violation_count << " |\n";
    return o.str();
}

std::string Report::text(bool with_speed) const {
    std::ostringstream o;
    o << "autoplay: class " << class_id << " (" << class_name << "), race " << race_id << ", seed " << seed << ", "
      << hours << " game hours" << (honest ? ", honest (no refills)" : ", with refills") << "\n";
    o << "level: " << start_level << " -> " << level << "\n";
    o << "kills: " << kills << " (";
    bool first = true;
    for (const auto& [band, n] : kills_by_band) {
        o << (first ? "" : ", ") << band << " " << n;
        first = false;
    }
    o << ")\n";
    o << "deaths: " << deaths << "\n";
    o << "contracts done: " << contracts << "\n";
    o << "gold: earned " << gold_earned << ", spent " << gold_spent << ", held " << gold << "\n";
    o << "areas visited (" << areas.size() << "): " << join(areas) << "\n";
    o << "dungeons visited (" << dungeons.size() << "): " << join(dungeons) << "\n";
    o << "skills used: " << skills_used << " of " << skills_known << " known";
    if (skills_known > 0) o << " (" << (100 * skills_used / skills_known) << "%)";
    o << "; unused: " << join(skills_unused) << "\n";
    o << "stuck events: " << stuck_events << " (longest stand-still " << longest_stuck_s << " s)\n";
    o << "potions drunk " << potions_drunk << ", bought " << potions_bought << "; flights " << flights << "; items worn "
      << items_worn << ", sold " << items_sold << "; plans " << plans << "\n";
    o << "gear bought " << gear_bought << "; blessings " << blessings << "; healer visits " << heals_bought
      << "; skills trained " << skills_trained << "; shrine rests " << shrine_rests << "; chests opened "
      << containers_opened << " (locks picked " << locks_picked << ")\n";
    o << "time by plan:";
    // Each share is rounded down by itself, so the line may add up to less than 100: three plans
    // with one decision each show 33% three times.
    for (const auto& [plan, n] : decisions_by_plan)
        o << " " << plan << " " << (decisions > 0 ? 100 * n / decisions : 0) << "%";
    o << "\n";
    // This is the full count; the lines that follow may be fewer, since `run` stops storing them
    // at its limit.
    o << "invariant breaks: " << violation_count << "\n";
    for (const std::string& v : violations) o << "  " << v << "\n";
    if (with_speed) {
        // A refused run leaves `seconds` at 0, so a tiny divisor stands in for the rates, while
        // the wall time printed is still the real value.
        double secs = seconds > 0 ? seconds : 1e-9;
        char line[160];
        std::snprintf(line, sizeof line, "decisions: %lld (%.0f a second); rounds: %lld (%.0f a second); wall time %.1f s\n",
                      static_cast<long long>(decisions), decisions / secs, static_cast<long long>(rounds), rounds / secs,
                      seconds);
        o << line;
        // A run shorter than one game hour has no samples, and the line is left out.
        if (!rss_kb_by_hour.empty()) {
            o << "resident memory by game hour (kB):";
            for (int64_t kb : rss_kb_by_hour) o << " " << kb;
            o << "\n";
        }
    }
    return o.str();
}

}  // namespace autoplay
