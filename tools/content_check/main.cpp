// content_check: loads the shipped data files and areas headless and fails (exit 1) on any problem
// the game would only warn about: a file that does not load, a cross-reference or schema problem,
// unsound curve tuning, a missing entry the program relies on, a random-item table that names an
// unknown skill or picture or lacks a word pool, an area record that disagrees with the data files or
// names a picture the art manifest does not make, a creature placed without a description, or a rung
// of the contract ladder (5 to 65) that no creature of the world serves with a hunt, an errand and, at
// a milestone, a champion. Run by the test script and CI.
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "world/content_limits.hpp"
#include "world/content_requirements.hpp"
#include "art/art_manifest.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "quests/ladder_coverage.hpp"
#include "shell/paths.hpp"
#include "world/world.hpp"

namespace {

// Loader lines that count as problems.
bool is_problem_line(const std::string& line) {
    for (const char* prefix : {"[refs]", "[schema]", "Warning: leveling_config.json ", "Warning: World config load failed",
                               "Warning: limbo.world load failed", "Warning: ignoring area id", "Warning: ignoring cell",
                               "Warning: skills.json entry", "Warning: in area '", "Warning: tarnwick.world grid_extents"})
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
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

    // The world files, read by the game's own loader; its warnings are caught the same way.
    std::ostringstream world_log;
    old = std::cout.rdbuf(world_log.rdbuf());
    tw::World world(tw::paths::get_areas_dir());
    std::cout.rdbuf(old);
    std::cout << world_log.str();
    captured << world_log.str();

    std::vector<std::string> problems;
    std::vector<std::string> art_errors;
    tw::art::ArtManifest manifest = tw::art::load_art_manifest(tw::paths::get_assets_dir() / "manifest.json", art_errors);
    for (const std::string& e : art_errors) problems.push_back("art manifest: " + e);
    std::set<std::string> images = tw::art::made_images(manifest);

    std::istringstream lines(captured.str());
    for (std::string line; std::getline(lines, line);)
        if (is_problem_line(line)) problems.push_back(line);
    for (const std::string& file : assets->load_failures()) problems.push_back("file failed to load: " + file);
    for (const std::string& missing : tw::missing_required_content(*assets)) problems.push_back("required content: " + missing);
    tw::ItemGenerator generator(data_dir);
    for (const std::string& p : generator.content_problems(*assets, images)) problems.push_back("random items: " + p);
    for (const std::string& bad : tw::skill_vocabulary_problems(*assets)) problems.push_back("skills: " + bad);
    // Loading every area prints the loader's own warnings (shown for their detail); the audit reports
    // each failure itself.
    std::vector<std::string> world_problems = tw::world_content_problems(*assets, world, images);
    for (const std::string& p : world_problems) problems.push_back("areas: " + p);
    // Numbers out of their sane ranges, gold wares given away, creatures with weapon skills and no hands.
    for (const std::string& p : tw::content_limit_problems(*assets, world)) problems.push_back("limits: " + p);
    // Every rung of the contract ladder must be served: a giver with nothing to offer stalls the player.
    for (const std::string& p : tw::ladder_problems(world, assets.get())) problems.push_back(p);

    std::cout << "\ncontent_check: " << data_dir.string() << ": " << assets->terrain_types.size() << " terrains, "
              << assets->races.size() << " races, " << assets->classes.size() << " classes, " << assets->skills.size()
              << " skills, " << assets->mob_behaviors.size() << " behaviours, " << assets->stat_definitions.size()
              << " stats\n"
              << "content_check: " << tw::paths::get_areas_dir().string() << ": " << world.areas().size()
              << " areas loaded, " << images.size() << " pictures in the art manifest\n";
    if (problems.empty()) {
        std::cout << "content_check: OK, no problems found" << std::endl;
        return 0;
    }
    std::cout << "content_check: " << problems.size() << " problem(s):\n";
    for (const std::string& p : problems) std::cout << "  - " << p << "\n";
    std::cout.flush();
    return 1;
}
