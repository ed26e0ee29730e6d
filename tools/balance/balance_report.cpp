/*
 * Turns the tallies of played fights into text: win rates, their uncertainty, a verdict against
 * fixed targets and the tables that show them. There are two ways in. A finished Report goes
 * through render, which looks cells up with find_cell, has judge count the targets and draws its
 * tables with Table; the same kind of data can also leave as plain lines through equal_cells_text
 * and kind_cells_text. Lines gathered from several runs come back through render_seed_table and
 * render_kind_table, which add them up by key, sort, and draw one merged table. Nothing is kept
 * between calls, and the writers and readers of the lines must agree on the field order.
 */
#include "balance_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

namespace balance {

namespace {

std::string pct(double v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.0f%%", v * 100.0);
    return buf;
}

// snprintf cuts the text at the buffer's size, so a very long number is shortened rather than
// written past the end.
std::string fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Width on screen: UTF-8 continuation bytes take no column.
size_t columns(const std::string& text) {
    // Counts the bytes that start a character. "45%–60%" is 9 bytes, the dash taking 3 of them,
    // but 7 columns; padding by bytes would push the columns out of line.
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// to_string already gives the minus sign, so a plus is added for positive gaps alone: "+3", "0",
// "-3".
std::string gap_label(int64_t gap) { return gap > 0 ? "+" + std::to_string(gap) : std::to_string(gap); }

// A table drawn as Markdown or as space-aligned text.
class Table {
public:
    // The header is stored as row 0, and str relies on that to know where the rule line goes.
    explicit Table(std::vector<std::string> header) : rows_{std::move(header)} {}
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    // Works in two passes, since a column's width is known only after its longest cell in any row
    // has been seen. Rows may differ in length; a short row simply ends early.
    std::string str(bool markdown) const {
        std::vector<size_t> width;
        for (const auto& row : rows_)
            for (size_t i = 0; i < row.size(); ++i) {
                // Rows are scanned left to right, so the width list grows by one column at a time
                // and the index below is always in range.
                if (width.size() <= i) width.push_back(0);
                width[i] = std::max(width[i], columns(row[i]));
            }
        std::ostringstream out;
        for (size_t r = 0; r < rows_.size(); ++r) {
            const auto& row = rows_[r];
            for (size_t i = 0; i < row.size(); ++i) {
                // The subtraction is unsigned and cannot wrap: width[i] is the maximum over a set
                // that includes this very cell.
                std::string cell = row[i] + std::string(width[i] - columns(row[i]), ' ');
                out << (markdown ? "| " : (i ? "  " : "")) << cell << (markdown ? " " : "");
            }
            out << (markdown ? "|" : "") << "\n";
            // The rule under the header. In Markdown it is two dashes wider than the column, to
            // cover the space on either side of a cell: a column of width 5 takes 7 dashes between
            // its bars.
            if (r == 0) {
                for (size_t i = 0; i < row.size(); ++i)
                    out << (markdown ? "|" : (i ? "  " : "")) << std::string(width[i] + (markdown ? 2 : 0), '-');
                out << (markdown ? "|" : "") << "\n";
            }
        }
        return out.str();
    }

private:
    std::vector<std::vector<std::string>> rows_;
};

// A linear search that returns the first match. The pointer leads into report.cells, so it is good
// only while the report lives and its cells are not changed. Null means the pairing was not run,
// for instance a creature level below 1.
const CellResult* find_cell(const Report& report, const std::string& class_id, int64_t level, int64_t creature) {
    for (const CellResult& c : report.cells)
        if (c.class_id == class_id && c.level == level && c.creature_level == creature) return &c;
    return nullptr;
}

// A pairing that was not run and one that played no fights both read as a dash, which keeps them
// apart from a true 0%.
std::string rate_text(const CellResult* cell) {
    if (!cell || cell->fights == 0) return "—";
    return pct(win_rate(*cell));
}

// Rounds to take `hp` away at `damage` per `rounds`; "—" when no damage was done.
std::string rounds_to_bring_down(double hp, int64_t damage, int64_t rounds) {
    // Besides standing for "no damage", the test keeps the division below from a zero divisor.
    // With 120 hit points and 300 damage over 20 rounds the pace is 15 a round, so the answer is
    // "8.0".
    if (damage <= 0 || rounds <= 0) return "—";
    return fixed(hp * static_cast<double>(rounds) / static_cast<double>(damage), 1);
}

// Markdown needs the blank line after the heading; plain text is underlined instead, with '=' for
// depths 1 and 2 and '-' below that.
std::string heading(const std::string& text, int depth, bool markdown) {
    if (markdown) return std::string(static_cast<size_t>(depth), '#') + " " + text + "\n\n";
    return text + "\n" + std::string(text.size(), depth <= 2 ? '=' : '-') + "\n";
}

}  // namespace

// Unlike p plus or minus an error, this interval keeps some width at 0 or full wins: 0 of 10 gives
// about 0 to 0.28. For 50 of 100 the centre is 0.5 and the half width about 0.096, so the result
// is about 0.404 to 0.596.
std::pair<double, double> wilson_interval(int successes, int trials, double z) {
    if (trials <= 0) return {0.0, 1.0};
    // n is a double so that the divisions below are real ones and not integer ones.
    double n = trials, p = static_cast<double>(successes) / n, z2 = z * z;
    double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    double half = z / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    // Near 0 or full wins, floating-point rounding can carry a bound a hair past the end of the
    // range; the clamps hold it inside 0 to 1.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Fights that were capped or parted stay in the divisor without adding a win: 9 wins, 8 losses and
// 3 capped fights give 9 / 20 = 0.45.
double win_rate(const CellResult& cell) {
    return cell.fights > 0 ? static_cast<double>(cell.wins) / cell.fights : 0.0;
}

// Makes up to three checks per class and level: gap 0, +3 and -3. A pairing that is absent or has
// no fights is left out of the count instead of being held as a miss, so checked shrinks when the
// run's gap range does not reach three levels.
Verdict judge(const Report& report) {
    Verdict v;
    for (const auto& [class_id, name] : report.classes) {
        for (int64_t level : report.options.levels) {
            // Callers come here only after finding the cell with fights in it, so the second
            // lookup for the message finds the same cell. The gap passed in must be the one the
            // caller tested.
            auto check = [&](int64_t gap, bool ok, const std::string& want) {
                ++v.checked;
                if (!ok) {
                    const CellResult* cell = find_cell(report, class_id, level, level + gap);
                    v.misses.push_back(name + " at level " + std::to_string(level) + ", gap " + gap_label(gap) + ": " +
                                       rate_text(cell) + " (wanted " + want + ")");
                }
            };
            if (const CellResult* equal = find_cell(report, class_id, level, level); equal && equal->fights) {
                double r = win_rate(*equal);
                // Both ends of the band count as met, whereas the two checks below are strict:
                // exactly 25% at +3 or exactly 80% at -3 is a miss.
                check(0, r >= EQUAL_BAND_LOW && r <= EQUAL_BAND_HIGH, pct(EQUAL_BAND_LOW) + "–" + pct(EQUAL_BAND_HIGH));
            }
            if (const CellResult* up = find_cell(report, class_id, level, level + 3); up && up->fights)
                check(3, win_rate(*up) < DANGEROUS_AT_PLUS_THREE, "under " + pct(DANGEROUS_AT_PLUS_THREE));
            if (const CellResult* down = find_cell(report, class_id, level, level - 3); down && down->fights)
                check(-3, win_rate(*down) > SAFE_AT_MINUS_THREE, "over " + pct(SAFE_AT_MINUS_THREE));
        }
    }
    return v;
}

// Builds the report from top to bottom: how the run was set up, equal-level summary with verdict,
// one gap table per class, the details of each cell, and the pace of levelling. It reads the
// report and changes nothing in it.
std::string render(const Report& report, bool markdown) {
    const Options& o = report.options;
    std::ostringstream out;
    const bool world = o.foe == "world";
    out << heading(world ? "Balance: the player against the world's creatures" : "Balance: the player against the typical creature",
                   1, markdown);
    if (markdown)
        out << (world ? "Regenerate with `scripts/balance.sh` (it runs `build/balance --markdown --fights 300 --foe world "
                        "--gaps 0:0 > docs/balance-world.md`); "
                      : "Regenerate with `scripts/balance.sh` (it runs `build/balance --markdown --fights 300 > docs/balance.md`); ")
            << "`build/balance --help` lists the options.\n\n";
    std::string classes;
    for (const auto& [id, name] : report.classes) classes += (classes.empty() ? "" : ", ") + name + " (" + id + ")";
    out << "Base seed " << o.seed << " (fight i of a cell plays on seed " << o.seed << " + i); " << o.fights
        << " fights per cell; race " << report.race_name << " (" << o.race << "); classes " << classes << ".\n";
    out << "Creature: " << (o.foe == WORLD_FOE ? std::string("drawn for each fight from the shipped world's ordinary creatures of the level")
                                             : "race/class " + o.foe + ", authored at the level and baked as the area builder bakes creatures")
        << ", spawned as the world spawns creatures (loot rolled and worn).\n";
    // With 10 kits, fights 3 and 13 wear the same kit 3; a count of 0 or less means that no kit is
    // shared.
    std::string kits = o.kits > 0 ? std::to_string(o.kits) + " kits per class and level (fight i wears kit i modulo " +
                                        std::to_string(o.kits) + ")"
                                  : std::string("a kit of its own for every fight");
    // The offset has three cases: unset means the starting kit, 0 reads "generated at the player's
    // level", and 2 reads "generated at the player's level +2". The outer test asks whether an
    // offset is present, the inner one whether it is nonzero.
    out << "Gear: " << (o.gear_offset ? "generated at the player's level" + (*o.gear_offset ? " " + gap_label(*o.gear_offset) : std::string()) +
                                            ", " + kits
                                      : "the starting kit only")
        << "; skills " << (o.practice ? "practised for the kills the levels took" : "as levelling seeds them")
        << "; TW_GEAR " << fixed(report.gear_multiplier, 2) << ", TW_XP_MULT " << fixed(report.xp_multiplier, 2)
        << "; player level cap " << (report.player_cap > 0 ? std::to_string(report.player_cap) : std::string("none"))
        << "; rounds capped at " << o.round_cap << " (a capped fight counts as lost).\n";
    if (!o.overrides.empty()) {
        out << "Combat configuration overrides:";
        // dump writes the value as JSON, so a text value appears in quotes and can be told from a
        // number.
        for (const auto& [path, value] : o.overrides) out << " " << path << "=" << value.dump();
        out << ".\n";
    }
    out << "\n";

    // The summary: equal level, then the gaps.
    out << heading("Win rate at equal level", 2, markdown);
    {
        std::vector<std::string> header{"Class"};
        for (int64_t level : o.levels) header.push_back(std::to_string(level));
        Table t(header);
        for (const auto& [id, name] : report.classes) {
            std::vector<std::string> row{name};
            for (int64_t level : o.levels) row.push_back(rate_text(find_cell(report, id, level, level)));
            t.add(row);
        }
        out << t.str(markdown) << "\n";
    }
    Verdict verdict = judge(report);
    // judge counts the inner band at equal level; the outer band appears in this sentence alone.
    // The number of misses is cast to int so that the subtraction stays signed.
    out << "Targets: " << pct(EQUAL_BAND_LOW) << "–" << pct(EQUAL_BAND_HIGH) << " at equal level (never outside "
        << pct(OUTER_BAND_LOW) << "–" << pct(OUTER_BAND_HIGH) << "), under " << pct(DANGEROUS_AT_PLUS_THREE)
        << " three levels up, over " << pct(SAFE_AT_MINUS_THREE) << " three levels down. Met: "
        << verdict.checked - static_cast<int>(verdict.misses.size()) << " of " << verdict.checked << ".\n";
    for (const std::string& miss : verdict.misses) out << (markdown ? "- " : "  ") << miss << "\n";
    out << "\n";

    out << heading("Win rate by level gap (creature level minus player level)", 2, markdown);
    for (const auto& [id, name] : report.classes) {
        std::vector<std::string> header{name + " level"};
        for (int64_t gap = o.gap_min; gap <= o.gap_max; ++gap) header.push_back(gap_label(gap));
        Table t(header);
        // Starts afresh for each class and collects the creatures above the widest gap column. The
        // simulator adds these for a player at the level cap, up to the top creature level.
        std::string beyond;
        for (int64_t level : o.levels) {
            std::vector<std::string> row{std::to_string(level)};
            // A gap that would put the creature below level 1 has no cell and shows a dash, so the
            // columns still line up with the header.
            for (int64_t gap = o.gap_min; gap <= o.gap_max; ++gap) row.push_back(rate_text(find_cell(report, id, level, level + gap)));
            t.add(row);
            // With a cap of 50 and a widest gap of 5, a creature of level 56 lands here and adds
            // an entry such as "56: 40%".
            for (const CellResult& c : report.cells)
                if (c.class_id == id && c.level == level && c.creature_level > level + o.gap_max)
                    beyond += (beyond.empty() ? "" : ", ") + std::to_string(c.creature_level) + ": " + rate_text(&c);
        }
        out << t.str(markdown) << "\n";
        if (!beyond.empty()) out << "At the cap, against creatures beyond " << gap_label(o.gap_max) << ": " << beyond << ".\n\n";
    }

    out << heading("Every cell", 2, markdown);
    out << "Win rate with its 95 % Wilson interval; mean rounds of the fights the player won (rounds for the player "
           "to kill) and lost (rounds for the creature to kill); the player's hit points left after a win; "
           "the rounds each side needs to bring the other down at the pace of all the cell's fights (the "
           "creature's mean maximum hit points over the player's damage per round, and the player's over the "
           "creature's); fights stopped at the round cap; fights the creature left alive (fled or broke off); the "
           "player's and the creature's (mean) maximum hit points; creatures of that level drawn from.\n\n";
    for (const auto& [id, name] : report.classes) {
        out << heading(name + " (" + id + ")", 3, markdown);
        Table t({"Level", "Creature", "Win", "95 % interval", "Rounds to win", "Rounds to lose", "HP left on wins",
                 "Rounds to kill it", "Rounds to fall", "Capped", "Parted", "Player HP", "Creature HP", "Pool"});
        for (const CellResult& c : report.cells) {
            if (c.class_id != id) continue;
            // An empty pool plays no fights, and the divisions by c.fights further down must not
            // be reached. The row still fills the header's 14 columns, most of them with blanks.
            if (c.fights == 0) {
                t.add({std::to_string(c.level), std::to_string(c.creature_level), "—", "no creature of this level", "",
                       "", "", "", "", "", "", "", "", "0"});
                continue;
            }
            auto [lo, hi] = wilson_interval(c.wins, c.fights);
            // The cell holds sums, so each mean divides by its own count: win figures by wins,
            // loss figures by losses, with a dash where that count is 0. The creature's hit points
            // are summed over the fights, 3000 over 25 fights giving 120, while the player's come
            // from the first fight and are not divided.
            t.add({std::to_string(c.level), std::to_string(c.creature_level) + " (" + gap_label(c.creature_level - c.level) + ")",
                   pct(win_rate(c)), pct(lo) + "–" + pct(hi),
                   c.wins ? fixed(static_cast<double>(c.win_rounds) / c.wins, 1) : "—",
                   c.losses ? fixed(static_cast<double>(c.loss_rounds) / c.losses, 1) : "—",
                   c.wins ? pct(c.win_hp_frac / c.wins) : "—",
                   rounds_to_bring_down(static_cast<double>(c.creature_max_hp) / c.fights, c.damage_dealt, c.rounds),
                   rounds_to_bring_down(static_cast<double>(c.player_max_hp), c.damage_taken, c.rounds),
                   std::to_string(c.capped), std::to_string(c.parted),
                   std::to_string(c.player_max_hp), fixed(static_cast<double>(c.creature_max_hp) / c.fights, 0),
                   std::to_string(c.pool_size)});
        }
        out << t.str(markdown) << "\n";
    }

    out << heading("Pace", 2, markdown);
    out << "Equal-level kills from each listed level to the next (first class listed, TW_XP_MULT "
        << fixed(report.xp_multiplier, 2) << "); the practice a skill gets on the way up follows from these:";
    for (const auto& [level, kills] : report.kills_per_level) out << " " << level << ": " << kills << ";";
    out << "\n";
    // Timings differ from run to run, so they stay out of the Markdown. The test on seconds also
    // guards the division below.
    if (!markdown && report.seconds > 0)
        out << "\n" << report.fights << " fights in " << fixed(report.seconds, 1) << " s: "
            << fixed(static_cast<double>(report.fights) / report.seconds, 0) << " fights per second.\n";
    return out.str();
}

// The name goes last because it may hold spaces; the reader takes the rest of the line for it. The
// other fields must be free of spaces.
std::string equal_cells_text(const Report& report) {
    std::ostringstream out;
    std::map<std::string, std::string> names(report.classes.begin(), report.classes.end());
    for (const CellResult& c : report.cells)
        if (c.level == c.creature_level && c.fights > 0)
            out << "cell " << report.options.seed << " " << c.class_id << " " << c.level << " " << c.wins << " " << c.fights
                << " " << names[c.class_id] << "\n";
    return out.str();
}

// Reads the lines into tallies keyed by class, level and seed, notes which of each occur, sorts
// them, then walks the full grid. Sorting makes the layout independent of the order in which the
// runs' lines arrive.
std::string render_seed_table(const std::vector<std::string>& lines, bool markdown) {
    struct Tally {
        int wins = 0;
        int fights = 0;
    };
    std::vector<std::pair<std::string, std::string>> classes;  // (id, name) in class-id order
    std::vector<int64_t> levels;
    std::vector<uint32_t> seeds;
    std::map<std::tuple<std::string, int64_t, uint32_t>, Tally> cells;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string word, class_id, name;
        uint32_t seed = 0;
        int64_t level = 0;
        int wins = 0, fights = 0;
        // Lines that do not parse are passed over silently, so other output may be mixed in. The
        // first word must be tested too: a "kind" line also has enough numbers to fill these
        // fields, with wrong meanings.
        if (!(in >> word >> seed >> class_id >> level >> wins >> fights) || word != "cell" || fights <= 0) continue;
        // Skips the space before the name. When the line ends at the count, name stays empty and
        // the class id stands in for it below.
        std::getline(in >> std::ws, name);
        // A new key starts at zero and a repeated one adds up: 12 of 20 and 10 of 20 on the same
        // seed become 22 of 40. Feeding the same run twice therefore doubles its fights without
        // changing the rate.
        Tally& t = cells[{class_id, level, seed}];
        t.wins += wins;
        t.fights += fights;
        if (std::none_of(classes.begin(), classes.end(), [&](const auto& c) { return c.first == class_id; }))
            classes.emplace_back(class_id, name.empty() ? class_id : name);
        if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
        if (std::find(seeds.begin(), seeds.end(), seed) == seeds.end()) seeds.push_back(seed);
    }
    std::sort(classes.begin(), classes.end());
    std::sort(levels.begin(), levels.end());
    std::sort(seeds.begin(), seeds.end());
    std::vector<std::string> header{"Class"};
    for (int64_t level : levels) header.push_back(std::to_string(level));
    Table t(header);
    int checked = 0;
    std::vector<std::string> misses;
    // Holds the largest count met, so when cells differ in size the line above the table gives the
    // biggest.
    int fights_per_cell = 0;
    for (const auto& [id, name] : classes) {
        std::vector<std::string> row{name};
        for (int64_t level : levels) {
            std::string cell;
            for (uint32_t seed : seeds) {
                auto it = cells.find({id, level, seed});
                // A seed with no fights here keeps its place as a dash. Without it, "54% / — /
                // 52%" would lose its match with the seed list.
                std::string rate = "—";
                if (it != cells.end() && it->second.fights > 0) {
                    double r = static_cast<double>(it->second.wins) / it->second.fights;
                    rate = pct(r);
                    fights_per_cell = std::max(fights_per_cell, it->second.fights);
                    ++checked;
                    // Uses the exact rate and lets both ends of the band pass, as judge does.
                    if (r < EQUAL_BAND_LOW || r > EQUAL_BAND_HIGH)
                        misses.push_back(name + " at level " + std::to_string(level) + " on seed " + std::to_string(seed) +
                                         ": " + rate);
                }
                cell += (cell.empty() ? "" : " / ") + rate;
            }
            row.push_back(cell);
        }
        t.add(row);
    }
    std::ostringstream out;
    std::string seed_list;
    for (uint32_t seed : seeds) seed_list += (seed_list.empty() ? "" : " / ") + std::to_string(seed);
    out << "Base seeds " << seed_list << " (each cell shows the seeds in this order); " << fights_per_cell
        << " fights a cell on each seed.\n\n";
    out << t.str(markdown) << "\n";
    out << "Target: " << pct(EQUAL_BAND_LOW) << "–" << pct(EQUAL_BAND_HIGH) << " at equal level on every seed. Met: "
        << checked - static_cast<int>(misses.size()) << " of " << checked << ".\n";
    for (const std::string& miss : misses) out << (markdown ? "- " : "  ") << miss << "\n";
    return out.str();
}

// Creatures below or level with the player fall under the first case as well. From three levels
// above there is no target, and the caller shows the rate without judging it.
std::optional<double> start_target(int64_t gap) {
    if (gap <= 1) return START_WIN_UP_TO_ONE_ABOVE;
    if (gap == 2) return START_WIN_TWO_ABOVE;
    return std::nullopt;
}

// Class name and kind can both contain spaces, so a bar parts them at the end of the line.
std::string kind_cells_text(const std::vector<KindCell>& cells, uint32_t seed,
                            const std::vector<std::pair<std::string, std::string>>& classes) {
    std::map<std::string, std::string> names(classes.begin(), classes.end());
    std::ostringstream out;
    for (const KindCell& c : cells)
        if (c.fights > 0)
            out << "kind " << seed << " " << c.class_id << " " << c.level << " " << c.creature_level << " " << c.wins << " "
                << c.fights << " " << names[c.class_id] << "|" << c.kind << "\n";
    return out.str();
}

// Follows the same path as render_seed_table, but with a row per creature level and kind. The
// player's level is not part of the key, so the lines should hold one player level per class:
// fights at two levels would be added together, and the last line read would set the level used
// for the gap.
std::string render_kind_table(const std::vector<std::string>& lines, bool markdown) {
    struct Tally {
        int wins = 0;
        int fights = 0;
    };
    std::vector<std::pair<std::string, std::string>> classes;       // (id, name)
    std::vector<std::tuple<int64_t, std::string>> rows;             // (creature level, kind)
    std::vector<uint32_t> seeds;
    std::map<std::tuple<int64_t, std::string, std::string, uint32_t>, Tally> cells;  // row, class, seed
    std::map<std::string, int64_t> player_level;                   // by class
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string word, class_id, rest;
        uint32_t seed = 0;
        int64_t level = 0, creature_level = 0;
        int wins = 0, fights = 0;
        if (!(in >> word >> seed >> class_id >> level >> creature_level >> wins >> fights) || word != "kind" || fights <= 0)
            continue;
        std::getline(in >> std::ws, rest);
        // Splits at the first bar, so a kind may contain one but a class name may not. Without a
        // bar the whole rest is the kind and the class id serves as the name.
        size_t bar = rest.find('|');
        std::string name = bar == std::string::npos ? class_id : rest.substr(0, bar);
        std::string kind = bar == std::string::npos ? rest : rest.substr(bar + 1);
        Tally& t = cells[{creature_level, kind, class_id, seed}];
        t.wins += wins;
        t.fights += fights;
        player_level[class_id] = level;
        if (std::none_of(classes.begin(), classes.end(), [&](const auto& c) { return c.first == class_id; }))
            classes.emplace_back(class_id, name);
        // The same kind at two levels makes two rows, and with the level first in the tuple the
        // sort puts weaker creatures on top.
        std::tuple<int64_t, std::string> row{creature_level, kind};
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
        if (std::find(seeds.begin(), seeds.end(), seed) == seeds.end()) seeds.push_back(seed);
    }
    std::sort(classes.begin(), classes.end());
    std::sort(rows.begin(), rows.end());
    std::sort(seeds.begin(), seeds.end());
    std::vector<std::string> header{"Creature", "Level", "Wanted"};
    for (const auto& c : classes) header.push_back(c.second);
    Table t(header);
    int checked = 0, fights_per_cell = 0;
    std::vector<std::string> misses;
    for (const auto& [creature_level, kind] : rows) {
        std::optional<double> wanted;
        // The third column stays blank until the classes have been gone through, because the
        // target depends on each class's gap to the creature.
        std::vector<std::string> row{kind, std::to_string(creature_level), ""};
        for (const auto& [id, name] : classes) {
            std::optional<double> target = start_target(creature_level - player_level[id]);
            // The row shows the target of the last class, in id order, that has one; each rate is
            // still judged against its own class's target.
            if (target) wanted = target;
            std::string cell;
            for (uint32_t seed : seeds) {
                auto it = cells.find({creature_level, kind, id, seed});
                std::string rate = "—";
                if (it != cells.end() && it->second.fights > 0) {
                    double r = static_cast<double>(it->second.wins) / it->second.fights;
                    rate = pct(r);
                    fights_per_cell = std::max(fights_per_cell, it->second.fights);
                    // Rates without a target are shown but left out of the count of checks.
                    if (target) {
                        ++checked;
                        // Meeting the target exactly is enough. Against a creature one level
                        // above, 14 of 20 is 0.70, below 0.75, and is shown as "**70%**" or
                        // "70%!".
                        if (r < *target) {
                            misses.push_back(name + " against the " + kind + " of level " + std::to_string(creature_level) +
                                             " on seed " + std::to_string(seed) + ": " + rate + " (wanted " + pct(*target) + ")");
                            // Must come after the miss is recorded, or the mark would end up in
                            // the list of misses too.
                            rate = markdown ? "**" + rate + "**" : rate + "!";
                        }
                    }
                }
                cell += (cell.empty() ? "" : " / ") + rate;
            }
            row.push_back(cell);
        }
        row[2] = wanted ? "≥ " + pct(*wanted) : "—";
        t.add(row);
    }
    std::ostringstream out;
    std::string seed_list;
    for (uint32_t seed : seeds) seed_list += (seed_list.empty() ? "" : " / ") + std::to_string(seed);
    out << "Base seeds " << seed_list << " (each cell shows the seeds in this order); " << fights_per_cell
        << " fights a cell on each seed. A rate below its target is marked.\n\n";
    out << t.str(markdown) << "\n";
    out << "Targets: at least " << pct(START_WIN_UP_TO_ONE_ABOVE) << " against creatures up to one level above the player, "
        << "at least " << pct(START_WIN_TWO_ABOVE) << " two levels above. Met: " << checked - static_cast<int>(misses.size())
        << " of " << checked << ".\n";
    for (const std::string& miss : misses) out << (markdown ? "- " : "  ") << miss << "\n";
    return out.str();
}

}  // namespace balance
