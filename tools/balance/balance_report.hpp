#pragma once
// Reading a balance run: win rates with their Wilson intervals, the targets the tuning aims at, and
// the report as aligned text for a terminal or as Markdown for docs/balance.md. Pure arithmetic and
// text; it plays nothing.
#include <string>
#include <utility>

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

}  // namespace balance
