// twdrive: drives a headless game from a script. One command per line (from a file or standard input),
// one JSON answer per line on standard output; everything the game prints goes to standard error.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <SDL.h>
#include <unistd.h>

#include "driver.hpp"
#include "shell/paths.hpp"
#include "shell/seed_args.hpp"
#include "updates/update_service.hpp"

namespace {

void usage() {
    std::cerr << "usage: twdrive [--base DIR] [--seed N] [--window] [--saves DIR] [SCRIPT]\n"
                 "Reads commands (one per line; '#' starts a comment) from SCRIPT or standard input.\n"
                 "--seed N seeds every generator of the game (0..4294967295): the same seed and script give\n"
                 "the same answers.\n"
                 "--window drives a game in a real window (under Xvfb, say) instead of a headless one.\n"
                 "--saves DIR saves into DIR instead of a scratch folder, so another run can load them.\n";
}

}  // namespace

// Returns 0 when every answer was ok, 1 when an answer was not ok or the start-up failed, and 2
// for a bad command line or a script that cannot be opened.
int main(int argc, char** argv) {
    tw::paths::init(argv[0]);
    std::string script;
    std::string saves_dir;
    std::optional<uint32_t> seed;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that takes a value matches only when another argument follows. A trailing
        // "--base" falls through to the last branch and ends with the usage text and status 2.
        if (a == "--base" && i + 1 < argc) {
            tw::paths::set_base_dir(argv[++i]);
        } else if (a == "--saves" && i + 1 < argc) {
            saves_dir = argv[++i];
        } else if (a == "--seed" && i + 1 < argc) {
            seed = tw::parse_seed(argv[++i]);
            if (!seed) {
                std::cerr << "twdrive: --seed needs a whole number 0..4294967295" << std::endl;
                return 2;
            }
        } else if (a == "--window") {
            window = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (script.empty() && a.rfind("--", 0) != 0) {
            script = a;
        } else {
            usage();
            return 2;
        }
    }

    // Answers keep the real standard output; the game's own printing goes to standard error.
    std::fflush(stdout);
    // The copy of standard output must be taken before dup2 points that descriptor at standard
    // error, or the way back to the caller's output would be lost.
    int answer_fd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    FILE* answers = ::fdopen(answer_fd, "w");
    if (!answers) return 1;

    std::ifstream file;
    if (!script.empty()) {
        file.open(script);
        if (!file) {
            std::cerr << "twdrive: cannot open " << script << std::endl;
            return 2;
        }
    }
    std::istream& in = script.empty() ? std::cin : file;

    // SDL picks its video driver during SDL_Init, so the hint has to be set first.
    if (!window) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::cerr << "twdrive: cannot start SDL: " << SDL_GetError() << std::endl;
        return 1;
    }
    int status = 0;
    {
        // The block ends the driver's life before the updates and SDL are shut down below.
        twdrive::Driver driver;
        driver.set_window(window);
        if (seed) driver.set_root_seed(*seed);
        if (!saves_dir.empty()) driver.set_saves_dir(std::filesystem::absolute(saves_dir));
        for (std::string line; std::getline(in, line);) {
            // Blank lines and comments get no answer, so answers cannot be matched to script lines
            // by number. The carriage return is in the set so that an empty line with a Windows
            // ending counts as blank.
            size_t start = line.find_first_not_of(" \t\r");
            if (start == std::string::npos || line[start] == '#') continue;
            twdrive::Answer a = driver.execute(line.substr(start));
            // Indent -1 keeps the answer on one line, and the replace handler swaps invalid UTF-8
            // for a replacement character where dump would otherwise throw.
            std::string text = a.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            std::fprintf(answers, "%s\n", text.c_str());
            // Flushed per answer, so a program feeding commands through a pipe can read each reply
            // before it sends the next.
            std::fflush(answers);
            // An answer without "ok" counts as failed, and a later success does not reset the
            // status.
            if (!a.value("ok", false)) status = 1;
            if (driver.quit_requested()) break;
        }
    }
    tw::updates::shutdown_updates();
    SDL_Quit();
    std::fclose(answers);
    return status;
}
