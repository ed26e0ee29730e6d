// autoplay: the automated player of watch mode, headless on a virtual clock, for tests and soaks. It
// plays one seeded character for some hours of game time and prints a report. See README ("Developer
// tools") and docs/autoplay.md.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "autoplay_run.hpp"
#include "shell/paths.hpp"

namespace {

// Goes to standard output for --help and to standard error after a bad option. The defaults named
// here repeat the initial values in autoplay::Options and have to be changed together with them.
const char* USAGE = R"(usage: autoplay [options]
  --seed N       the one seed of the game and the bot (default 1)
  --class ID     class id (default 000)
  --race ID      race id (default 000)
  --hours H      game hours to play (default 1; fractions allowed)
  --honest       no free refills out of a fight (as a real player would fare)
  --check        after every decision, check the world's invariants (a break fails the run)
  --no-speed     leave the speed and memory lines out of the report
  --row          print the report as one row of the table in docs/autoplay.md instead
  --log          write every message-log line to standard error as the game adds it
Exit status: 0, or 1 when an invariant broke, 2 for bad options.
)";

}  // namespace

int main(int argc, char** argv) {
    tw::paths::init(argc > 0 ? argv[0] : nullptr);
    autoplay::Options options;
    bool speed = true;
    bool row = false;
    // Covers only the reading of options, so status 2 stands for a bad command line and not for
    // something that went wrong during play.
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            // Takes the next argument and moves `i` past it, so the loop does not read the value
            // as an option. In "--seed 7", the 7 is consumed here.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
                return argv[++i];
            };
            if (a == "--seed") {
                // Read as a wider type than the seed, so that 4294967296 is refused instead of
                // wrapping to 0 in the cast. stoll itself throws when there is no number.
                long long n = std::stoll(value());
                if (n < 0 || n > 4294967295LL) throw std::invalid_argument("--seed must be 0..4294967295");
                options.seed = static_cast<uint32_t>(n);
            } else if (a == "--class") {
                options.class_id = value();
            } else if (a == "--race") {
                options.race_id = value();
            } else if (a == "--hours") {
                options.hours = std::stod(value());
                // Written as a negated condition so that "nan", which stod accepts, is refused
                // too: every comparison with it is false.
                if (!(options.hours > 0 && options.hours <= 1000)) throw std::invalid_argument("--hours must be above 0, at most 1000");
            } else if (a == "--honest") {
                options.honest = true;
            } else if (a == "--check") {
                options.check = true;
            } else if (a == "--log") {
                options.log = [](int64_t seconds, const std::string& line) {
                    std::fprintf(stderr, "[%5lld s] %s\n", static_cast<long long>(seconds), line.c_str());
                };
            } else if (a == "--row") {
                row = true;
            } else if (a == "--no-speed") {
                speed = false;
            } else if (a == "--help" || a == "-h") {
                std::cout << USAGE;
                return 0;
            } else {
                throw std::invalid_argument("unknown option " + a);
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "autoplay: " << e.what() << "\n" << USAGE;
        return 2;
    }
    // Progress goes to standard error, as --log does, which leaves only the report on standard
    // output.
    options.hourly = [](int hour, int64_t rss) {
        std::fprintf(stderr, "autoplay: game hour %d, resident memory %lld kB\n", hour, static_cast<long long>(rss));
    };
    autoplay::Report report = autoplay::run(options);
    // --row takes precedence: the table row has no speed figures, so --no-speed changes nothing
    // there.
    std::cout << (row ? report.markdown_row() : report.text(speed));
    // Without --check, only a refused character start can make this 1.
    return report.violation_count > 0 ? 1 : 0;
}
