// balance: plays many one-on-one fights of the real game headless and prints how often each class wins
// against the typical creature of its level and of the levels around it. See README ("Developer tools").
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "balance_report.hpp"
#include "balance_sim.hpp"
#include "shell/paths.hpp"

namespace {

// Printed to standard output by --help, which then exits with 0, and to standard error after a bad
// option. The defaults named here are only text: the values used are those a fresh
// balance::Options starts with, so a changed default has to be changed here too.
const char* USAGE = R"(usage: balance [options]
  --fights N         fights per cell (default 100)
  --seed S           base seed; fight i of a cell plays on seed S + i (default 1)
  --classes A,B      class ids (default: every playable class)
  --race R           race id (default 000)
  --levels A,B       player levels (default 3,5,10,20,30,40,50)
  --gaps LO:HI       level gaps, creature minus player (default -3:3)
  --top N            at the player's level cap, creatures up to this level (default 65)
  --foe RACE/CLASS   the typical creature: one of this race and class, baked for its level
                     (default 108/101); "world" draws from the shipped world's creatures of the level
  --gear off|N       gear of the player's level plus N (default 0); off: the starting kit only
  --kits N           kits dressed per class and level; fight i wears kit i modulo N
                     (default 0: every fight a kit of its own)
  --no-practice      skills as levelling seeds them, without the practice of the kills on the way
  --by-creature      after each cell, the wins against each kind of creature drawn (with --foe world)
  --areas A,B        with --foe world: only the creatures placed in these areas
  --near-hub         with --foe world: only the creatures placed in the hub and the areas around it
  --per-kind         with --foe world: a cell for each kind of creature of each level, each kind
                     fought --fights times, reported as one table (a row per kind, a column per class)
  --rounds N         rounds before an undecided fight is stopped (default 60)
  --set PATH=VALUE   overrides a combat_config.json value, e.g. --set hit_miss.base_hit_chance=75
  --base DIR         content folder with data/ and areas/ (default: the game's own)
  --trace            writes the message log of each cell's first fight to standard error
  --markdown         the report as Markdown (for docs/balance.md), without timings
  --cells-out FILE   also writes the run's equal-level cells to FILE, one a line, for --merge
  --merge F1,F2,...  plays nothing: reads the cells several runs wrote (other seeds, other classes)
                     and prints one equal-level table with every seed's rate in each cell (or, for
                     runs made with --per-kind, the table by kind)
Environment: TW_GEAR and TW_XP_MULT keep their meaning in the game (a swing multiplier; a kill
experience multiplier, which here sets how many kills, and so how much practice, each level takes).
)";

// Empty parts are dropped, so "3,,5" gives two parts, and "" or "," gives an empty vector. Callers
// for which an empty list would be wrong test for it themselves. The per-kind report is cut into
// lines with this as well.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, sep);)
        if (!part.empty()) out.push_back(part);
    return out;
}

// Accepts the text only if std::stoll consumed all of it: "12x" stops after 2 of 3 characters and
// is refused. Text without digits and values beyond 64 bits throw inside stoll; the catch sets
// used to 0, so they end in the same invalid_argument, the one type main catches around parse.
int64_t number(const std::string& text, const char* what) {
    size_t used = 0;
    int64_t v = 0;
    try {
        v = std::stoll(text, &used);
    } catch (...) {
        used = 0;
    }
    if (used == 0 || used != text.size()) throw std::invalid_argument(std::string(what) + " must be a whole number, not \"" + text + "\"");
    return v;
}

// The two options that are not the simulator's own.
struct Outputs {
    bool markdown = false;
    // Chooses between the simulator's two runs in main, and with it the kind of report.
    bool per_kind = false;
    // Empty means that no cells file is written.
    std::string cells_out;
    // Anything in here turns the run into a merge, and no fight is played.
    std::vector<std::string> merge;
};

// Walks the arguments once, filling outputs in place and returning the simulator's options. Bad
// input leaves as std::invalid_argument. A repeated option replaces its earlier value, except
// --set, whose overrides add up in the order given. Rules that involve several options wait until
// after the loop, so the order on the command line does not matter.
balance::Options parse(int argc, char** argv, Outputs& outputs) {
    bool& markdown = outputs.markdown;
    balance::Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // It is taken even if it begins with a dash, which "--gaps -3:3" and "--gear -2" need.
        // Call it once per option: a second call would consume another argument.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << USAGE;
            std::exit(0);
        } else if (a == "--fights") {
            o.fights = static_cast<int>(number(value(), "--fights"));
            if (o.fights < 1 || o.fights > 1000000) throw std::invalid_argument("--fights must be 1..1000000");
        } else if (a == "--seed") {
            // The cast keeps the low 32 bits, so -1 becomes seed 4294967295.
            o.seed = static_cast<uint32_t>(number(value(), "--seed"));
        } else if (a == "--classes") {
            std::string v = value();
            // The word "all" becomes an empty list and is not passed on as a class id; it also
            // undoes an earlier --classes.
            o.classes = v == "all" ? std::vector<std::string>{} : split(v, ',');
        } else if (a == "--race") {
            o.race = value();
        } else if (a == "--levels") {
            // The given levels replace the defaults instead of joining them. If none are given, as
            // in "--levels ,", the list stays empty and the check after the loop refuses it.
            o.levels.clear();
            for (const std::string& l : split(value(), ',')) {
                int64_t level = number(l, "a level");
                if (level < 1 || level > 1000) throw std::invalid_argument("levels must be 1..1000");
                o.levels.push_back(level);
            }
        } else if (a == "--gaps") {
            std::string v = value();
            size_t colon = v.find(':');
            if (colon == std::string::npos) throw std::invalid_argument("--gaps wants LO:HI");
            // For "-3:3" the colon is at index 2, which gives "-3" and "3". A missing side is
            // empty text and a second colon stays in the right-hand part; number() refuses both.
            o.gap_min = number(v.substr(0, colon), "--gaps");
            o.gap_max = number(v.substr(colon + 1), "--gaps");
            if (o.gap_min > o.gap_max || o.gap_min < -100 || o.gap_max > 100) throw std::invalid_argument("--gaps wants LO <= HI within -100..100");
        } else if (a == "--top") {
            o.top_creature_level = number(value(), "--top");
        } else if (a == "--foe") {
            o.foe = value();
        } else if (a == "--gear") {
            std::string v = value();
            // An empty optional is not the same as an offset of 0: "off" leaves only the starting
            // kit, while 0 dresses the player in gear of their own level.
            if (v == "off") o.gear_offset.reset();
            else o.gear_offset = number(v, "--gear");
        } else if (a == "--kits") {
            o.kits = static_cast<int>(number(value(), "--kits"));
            // Unlike --fights, 0 is allowed here: it asks for a new kit in every fight.
            if (o.kits < 0 || o.kits > 1000000) throw std::invalid_argument("--kits must be 0..1000000");
        } else if (a == "--by-creature") {
            o.by_creature = true;
        } else if (a == "--areas") {
            o.areas = split(value(), ',');
        } else if (a == "--near-hub") {
            o.near_hub = true;
        } else if (a == "--per-kind") {
            outputs.per_kind = true;
        } else if (a == "--no-practice") {
            o.practice = false;
        } else if (a == "--rounds") {
            o.round_cap = static_cast<int>(number(value(), "--rounds"));
            if (o.round_cap < 1 || o.round_cap > 10000) throw std::invalid_argument("--rounds must be 1..10000");
        } else if (a == "--set") {
            std::string v = value();
            auto parsed = balance::parse_override(v);
            if (!parsed) throw std::invalid_argument("--set wants PATH=VALUE, not \"" + v + "\"");
            o.overrides.push_back(*parsed);
        } else if (a == "--base") {
            o.base = value();
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--markdown") {
            markdown = true;
        } else if (a == "--cells-out") {
            outputs.cells_out = value();
        } else if (a == "--merge") {
            outputs.merge = split(value(), ',');
            // A value such as "," splits into nothing. Without this check main would see an empty
            // merge list and start playing fights.
            if (outputs.merge.empty()) throw std::invalid_argument("--merge wants files");
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    if (o.levels.empty()) throw std::invalid_argument("no levels to play");
    // These three options choose among the world's creatures, so they are refused with a foe of
    // one fixed race and class.
    if ((outputs.per_kind || o.near_hub || !o.areas.empty()) && o.foe != balance::WORLD_FOE)
        throw std::invalid_argument("--per-kind, --areas and --near-hub need --foe world");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    tw::paths::init(argv[0]);
    Outputs outputs;
    balance::Options options;
    try {
        // Usage errors return 2, while failures later in main return 1, so a calling script can
        // tell them apart.
        options = parse(argc, argv, outputs);
    } catch (const std::invalid_argument& e) {
        std::cerr << "balance: " << e.what() << "\n" << USAGE;
        return 2;
    }
    const bool markdown = outputs.markdown;
    // Merging needs neither SDL nor the simulator, so it finishes before either is started.
    if (!outputs.merge.empty()) {
        std::vector<std::string> lines;
        for (const std::string& file : outputs.merge) {
            std::ifstream in(file);
            if (!in) {
                std::cerr << "balance: cannot read " << file << "\n";
                return 1;
            }
            // The lines of all files go into one list in the order the files were named; the
            // renderers are not told where one file ends.
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        // One line beginning with "kind " is enough to have the whole list rendered as the table
        // by kind. Calling rfind with position 0 tests only the start of the line.
        bool kinds = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("kind ", 0) == 0; });
        std::cout << (kinds ? balance::render_kind_table(lines, markdown) : balance::render_seed_table(lines, markdown))
                  << std::flush;
        return 0;
    }
    // The hints have to be set before SDL_Init, which picks the video driver. The dummy drivers
    // need no screen or sound device.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        std::cerr << "balance: SDL could not start: " << SDL_GetError() << "\n";
        return 1;
    }
    // What the game prints while it plays goes to standard error; standard output is the report alone.
    std::streambuf* report_out = std::cout.rdbuf(std::cerr.rdbuf());
    int status = 0;
    try {
        // Built after std::cout is redirected and inside the try, so what its construction prints
        // stays out of the report and what it throws becomes status 1.
        balance::Simulator sim(options);
        std::fprintf(stderr, "balance: base seed %u, %d fights per cell\n", options.seed, options.fights);
        if (outputs.per_kind) {
            std::vector<balance::KindCell> cells = sim.run_kinds([](const balance::KindCell& c) {
                std::fprintf(stderr, "  class %s level %lld vs %s level %lld: %d of %d won\n", c.class_id.c_str(),
                             static_cast<long long>(c.level), c.kind.c_str(), static_cast<long long>(c.creature_level), c.wins,
                             c.fights);
            });
            // The table is rendered from the same text that --cells-out writes, so a direct run
            // and a later --merge go through the same renderer.
            std::string text = balance::kind_cells_text(cells, options.seed, sim.chosen_classes());
            std::vector<std::string> lines = split(text, '\n');
            // The report must not be printed before this, or it would go to standard error with
            // the game's output.
            std::cout.rdbuf(report_out);
            std::cout << balance::render_kind_table(lines, markdown) << std::flush;
            if (!outputs.cells_out.empty()) {
                std::ofstream out(outputs.cells_out);
                out << text;
                // A file that could not be opened also leaves the stream failed, so this test
                // covers that case too. The report is already on standard output by then; only the
                // exit status and the message show the failure.
                if (!out) throw std::runtime_error("cannot write " + outputs.cells_out);
            }
        } else {
            balance::Report report = sim.run([by_creature = options.by_creature](const balance::CellResult& c) {
                std::fprintf(stderr, "  class %s level %lld vs %lld: %d of %d won\n", c.class_id.c_str(),
                             static_cast<long long>(c.level), static_cast<long long>(c.creature_level), c.wins, c.fights);
                // Each tally holds the fights first and the wins second, hence the swapped order
                // in the call: {40, 25} prints as 25 of 40 won.
                if (by_creature)
                    for (const auto& [kind, tally] : c.by_creature)
                        std::fprintf(stderr, "    %3d of %3d won against %s\n", tally.second, tally.first, kind.c_str());
            });
            std::cout.rdbuf(report_out);
            std::cout << balance::render(report, markdown) << std::flush;
            if (!outputs.cells_out.empty()) {
                std::ofstream cells(outputs.cells_out);
                cells << balance::equal_cells_text(report);
                if (!cells) throw std::runtime_error("cannot write " + outputs.cells_out);
            }
            // Avoids dividing by zero when no time was measured.
            if (report.seconds > 0)
                std::fprintf(stderr, "balance: %lld fights in %.1f s, %.0f fights per second\n",
                             static_cast<long long>(report.fights), report.seconds,
                             static_cast<double>(report.fights) / report.seconds);
        }
    } catch (const std::exception& e) {
        // The exception may have come before the report's own restore, so the buffer is put back
        // here; doing it twice does no harm.
        std::cout.rdbuf(report_out);
        std::cerr << "balance: " << e.what() << "\n";
        status = 1;
    }
    std::cout.rdbuf(report_out);
    // Reached after a failed run as well, because the catch above records the status instead of
    // returning.
    SDL_Quit();
    return status;
}
