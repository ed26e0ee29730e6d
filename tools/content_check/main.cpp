// content_check: loads the shipped data files headless and fails (exit 1) on any problem the game
// would only warn about: a file that does not load, a cross-reference or schema problem, unsound
// curve tuning, or a missing entry the program relies on. Run by the test script and CI.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/content_requirements.hpp"
#include "data/utilities.hpp"
#include "shell/paths.hpp"

namespace {

// Loader lines that count as problems.
bool is_problem_line(const std::string& line) {
    return line.rfind("[refs]", 0) == 0 || line.rfind("[schema]", 0) == 0 ||
           line.rfind("Warning: leveling_config.json ", 0) == 0;
}

void usage() { std::cerr << "usage: content_check [--base DIR]\n"; }

}  // namespace

int main(int argc, char** argv) {
    tw::paths::init(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--base" && i + 1 < argc) {
            tw::paths::set_base_dir(argv[++i]);
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    std::filesystem::path data_dir = tw::paths::get_data_dir();

    // The loader prints to the console; keep a copy of every line to look for problems.
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    auto assets = std::make_unique<tw::AssetManager>(data_dir, false);
    std::cout.rdbuf(old);
    std::cout << captured.str();

    std::vector<std::string> problems;
    std::istringstream lines(captured.str());
    for (std::string line; std::getline(lines, line);)
        if (is_problem_line(line)) problems.push_back(line);
    for (const std::string& file : assets->load_failures()) problems.push_back("file failed to load: " + file);
    for (const std::string& missing : tw::missing_required_content(*assets)) problems.push_back("required content: " + missing);

    std::cout << "\ncontent_check: " << data_dir.string() << ": " << assets->terrain_types.size() << " terrains, "
              << assets->races.size() << " races, " << assets->classes.size() << " classes, " << assets->skills.size()
              << " skills, " << assets->mob_behaviors.size() << " behaviours, " << assets->stat_definitions.size()
              << " stats\n";
    if (problems.empty()) {
        std::cout << "content_check: OK, no problems found" << std::endl;
        return 0;
    }
    std::cout << "content_check: " << problems.size() << " problem(s):\n";
    for (const std::string& p : problems) std::cout << "  - " << p << "\n";
    std::cout.flush();
    return 1;
}
