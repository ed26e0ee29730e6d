// content_check: loads the shipped data files headless and fails (exit 1) on any problem the game
// would only warn about: a file that does not load, a cross-reference or schema problem, unsound
// curve tuning, or a missing entry the program relies on. Run by the test script and CI.
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"
#include "shell/paths.hpp"

namespace {

using tw::Json;

// Behaviour and movement ids the creature rules act on.
const char* const REQUIRED_BEHAVIORS[] = {"NORMAL", "AGGRESSIVE", "GUARD", "LEADER", "HELPFUL", "WIMPY"};
const char* const SERVICE_BEHAVIORS[] = {"SHOPKEEPER", "QUESTGEAR", "LOREKEEPER", "WITCH",
                                         "HEALER",     "TRAINER",   "MOBMASTER",  "QUESTMASTER"};
const char* const REQUIRED_MOVEMENTS[] = {"STATIC", "WANDER", "EXPLORE", "SWIMMER", "AQUATIC",
                                          "SLOW",   "CHASE",  "FLEE",    "RETURNING"};
const char* const REQUIRED_SKILLS[] = {"0024", "skill_stealth"};

// Loader lines that count as problems.
bool is_problem_line(const std::string& line) {
    return line.rfind("[refs]", 0) == 0 || line.rfind("[schema]", 0) == 0 ||
           line.rfind("Warning: leveling_config.json ", 0) == 0;
}

// Missing entries of the content the program relies on.
std::vector<std::string> missing_entries(const tw::AssetManager& assets) {
    std::vector<std::string> out;
    for (int i = 0; i <= 7; ++i) {
        std::string id = "00" + std::to_string(i);
        if (!assets.get_class(id)) out.push_back("class '" + id + "' is missing");
    }
    if (!assets.get_race("000")) out.push_back("race '000' is missing");

    const Json* shrine = assets.get_terrain("001");
    if (!shrine) out.push_back("terrain '001' (the shrine) is missing");
    else if (tw::to_lower(tw::get_str(*shrine, "name")).find("shrine") == std::string::npos)
        out.push_back("terrain '001' is not a shrine (its name does not say so)");
    for (const char* water : {"006", "017"}) {
        const Json* t = assets.get_terrain(water);
        if (!t) out.push_back(std::string("terrain '") + water + "' (water) is missing");
        else if (!assets.is_terrain_passable(water, {"swimming", "waterbreath"}) || assets.is_terrain_passable(water, {}))
            out.push_back(std::string("terrain '") + water + "' is not water (swimmers must pass, walkers must not)");
    }

    for (const char* skill : REQUIRED_SKILLS)
        if (!assets.get_skill(skill)) out.push_back(std::string("skill '") + skill + "' is missing");

    for (auto it = assets.races.begin(); it != assets.races.end(); ++it) {
        if (it.key() != "000" && !tw::get_bool(it.value(), "player_allowed", false)) continue;
        for (const char* slot : {"mainhand", "offhand"})
            if (!assets.get_slot_def(it.key(), slot))
                out.push_back("race '" + it.key() + "' has no '" + slot + "' slot");
    }

    for (const char* b : REQUIRED_BEHAVIORS)
        if (!assets.is_valid_behavior(b)) out.push_back(std::string("behaviour '") + b + "' is missing");
    for (const char* b : SERVICE_BEHAVIORS) {
        const Json* rec = assets.get_behavior(b);
        if (!rec) out.push_back(std::string("behaviour '") + b + "' is missing");
        else if (tw::get_str(*rec, "category") != "service")
            out.push_back(std::string("behaviour '") + b + "' is not in the category 'service'");
    }
    for (const char* m : REQUIRED_MOVEMENTS)
        if (!assets.get_movement_type(m)) out.push_back(std::string("movement type '") + m + "' is missing");

    std::set<std::string> stats = assets.stat_ids();
    for (std::string_view stat : tw::STAT_NAMES)
        if (!stats.count(std::string(stat))) out.push_back("stat '" + std::string(stat) + "' is missing");
    const Json* tiers = tw::find_key(assets.game_constants, "stat_roll_tiers");
    if (!tiers || !tw::find_key(*tiers, "normal")) out.push_back("stat_roll_tiers has no 'normal' tier");
    return out;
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
    for (const std::string& missing : missing_entries(*assets)) problems.push_back("required content: " + missing);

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
