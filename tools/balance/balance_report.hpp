#pragma once
// Reading a balance run: win rates with their Wilson intervals, the targets the tuning aims at, and
// the report as aligned text for a terminal or as Markdown for docs/balance.md. Pure arithmetic and
// text; it plays nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "balance_sim.hpp"

namespace balance {

// The targets: at equal level a class wins inside the band and never outside the outer band; three
// levels up is dangerous, three levels down is safe.
inline constexpr double EQUAL_BAND_LOW = 0.45;
inline constexpr double EQUAL_BAND_HIGH = 0.60;
inline constexpr double OUTER_BAND_LOW = 0.35;
inline constexpr double OUTER_BAND_HIGH = 0.70;
inline constexpr double DANGEROUS_AT_PLUS_THREE = 0.25;
inline constexpr double SAFE_AT_MINUS_THREE = 0.80;
// z for a two-sided 95 % interval.
inline constexpr double WILSON_Z = 1.959963984540054;

// The 95 % Wilson score interval of `successes` out of `trials`: (low, high); (0, 1) with no trials.
std::pair<double, double> wilson_interval(int successes, int trials, double z = WILSON_Z);

// Share of fights won (capped fights count as lost); 0 with no fights.
double win_rate(const CellResult& cell);

// How many of the targets a run meets, and which it misses (one line each).
struct Verdict {
    int checked = 0;
    std::vector<std::string> misses;
};
Verdict judge(const Report& report);

// The whole report. Markdown is stable for a seed (no timings in it); text ends with the speed.
std::string render(const Report& report, bool markdown);

// Runs on several seeds, merged: each run writes its equal-level cells one a line ("cell SEED CLASS
// LEVEL WINS FIGHTS NAME"), and the merge reads the lines of every run (in any order, several runs
// per seed each holding some classes) and draws one table of the equal-level win rate, a column per
// level and in each cell the rate on every seed in seed order ("54% / 52%"), with the band verdict.
std::string equal_cells_text(const Report& report);
std::string render_seed_table(const std::vector<std::string>& lines, bool markdown);

// The first fights: a fresh graduate in its starting kit against each kind of creature placed near the
// hub wins at least this often against creatures up to one level above it, and at least the second
// figure against two levels above it.
inline constexpr double START_WIN_UP_TO_ONE_ABOVE = 0.75;
inline constexpr double START_WIN_TWO_ABOVE = 0.50;
// The wanted share for a creature `gap` levels above the player; none beyond two.
std::optional<double> start_target(int64_t gap);

// Runs by kind of creature, on several seeds, merged as the equal-level cells are: each run writes a
// line per cell ("kind SEED CLASS LEVEL CREATURE_LEVEL WINS FIGHTS CLASS NAME|KIND") and the merge draws
// one table, a row per kind and creature level and a column per class, each cell with the rate on
// every seed in seed order, and the verdict against the targets above.
std::string kind_cells_text(const std::vector<KindCell>& cells, uint32_t seed,
                            const std::vector<std::pair<std::string, std::string>>& classes);
std::string render_kind_table(const std::vector<std::string>& lines, bool markdown);

}  // namespace balance
