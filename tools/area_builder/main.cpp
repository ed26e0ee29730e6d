// area_builder: turns area recipes (tools/area_builder/recipes/*.json) into area files (areas/*.area),
// printing an ASCII preview of each. Every creature that is not hand-tuned gets its peer power baked in
// (stats, armour, hit and damage bonuses for its race, class and level), so the game reads it as stored.
// `--all` rebuilds every recipe; `--check` only compares the result with the committed file, so a stale
// area (or one baked with older numbers) is caught without rewriting it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"
#include "actors/mob_authoring.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "shell/paths.hpp"
#include "world/area_generation.hpp"

namespace fs = std::filesystem;
using tw::Json;

namespace {

void usage() {
    std::cerr << "usage: area_builder [--base DIR] [--out DIR] [--quiet] [--check] (--all | RECIPE.json...)\n"
                 "  --all     rebuild every recipe under tools/area_builder/recipes\n"
                 "  --check   build without writing; fail when a committed area differs\n"
                 "  --quiet   no preview, only problems and a summary line\n";
}

bool read_json(const fs::path& path, Json& out) {
    try {
        out = tw::read_json_file(path, true);  // recipes may carry comments
    } catch (const std::exception& e) {
        std::cerr << "area_builder: " << path.string() << ": " << e.what() << "\n";
        return false;
    }
    return true;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

int main(int argc, char** argv) {
    tw::paths::init(argv[0]);
    fs::path base = tw::paths::get_base_dir();
    fs::path out_dir;
    bool all = false, check = false, quiet = false;
    std::vector<fs::path> recipes;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--base" && i + 1 < argc) {
            base = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            out_dir = argv[++i];
        } else if (a == "--all") {
            all = true;
        } else if (a == "--check") {
            check = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (a.rfind("--", 0) != 0) {
            recipes.emplace_back(a);
        } else {
            usage();
            return 2;
        }
    }
    if (out_dir.empty()) out_dir = base / "areas";
    fs::path tool_dir = base / "tools" / "area_builder";
    if (all) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(tool_dir / "recipes", ec))
            if (e.path().extension() == ".json") recipes.push_back(e.path());
        // Sorted, so the build order (and every message) is the same on every machine.
        std::sort(recipes.begin(), recipes.end());
    }
    if (recipes.empty()) {
        usage();
        return 2;
    }

    Json terrain, templates = Json::object();
    if (!read_json(base / "data" / "terrain_types.json", terrain)) return 1;
    if (fs::exists(tool_dir / "templates.json") && !read_json(tool_dir / "templates.json", templates)) return 1;
    tw::areagen::TerrainRules rules(terrain);
    // The race, class and stat tables the bake reads; the loader's chatter stays out of the preview.
    std::unique_ptr<tw::AssetManager> assets;
    {
        std::ostringstream loader_log;
        std::streambuf* old = std::cout.rdbuf(loader_log.rdbuf());
        assets = std::make_unique<tw::AssetManager>(base / "data", false);
        std::cout.rdbuf(old);
    }
    if (!assets->load_failures().empty()) {
        for (const std::string& f : assets->load_failures())
            std::cerr << "area_builder: data file " << f << " failed to load; creatures cannot be baked\n";
        return 1;
    }

    int failed = 0, stale = 0, written = 0;
    for (const fs::path& path : recipes) {
        Json recipe;
        if (!read_json(path, recipe)) {
            ++failed;
            continue;
        }
        std::string id = tw::get_str(recipe, "id");
        if (!tw::paths::is_plain_component(id)) {
            std::cerr << path.string() << ": the recipe's id '" << id << "' is not a plain file name\n";
            ++failed;
            continue;
        }
        tw::areagen::AreaBuild build = tw::areagen::build_area(recipe, rules, templates);
        tw::bake_area_mobs(*assets, build.area);
        if (!quiet && !tw::get_bool(recipe, "store_only")) {
            std::cout << "== " << id << " (" << tw::get_str(build.area, "area_name") << ")\n"
                      << tw::areagen::ascii_preview(build.grid) << tw::areagen::preview_legend(build.grid);
        }
        for (const std::string& w : build.warnings) std::cout << id << ": note: " << w << "\n";
        for (const std::string& e : build.errors) std::cerr << id << ": error: " << e << "\n";
        if (!build.errors.empty()) {
            ++failed;
            continue;
        }
        std::string text = tw::areagen::area_file_text(build.area);
        fs::path target = out_dir / (id + ".area");
        if (check) {
            if (!fs::exists(target) || read_text(target) != text) {
                std::cerr << id << ": " << target.string() << " differs from its recipe; run area_builder --all\n";
                ++stale;
            }
            continue;
        }
        std::error_code ec;
        fs::create_directories(out_dir, ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::cerr << "area_builder: cannot write " << target.string() << "\n";
            ++failed;
            continue;
        }
        ++written;
    }
    std::cout << "area_builder: " << recipes.size() << " recipe(s), " << written << " written, " << stale << " stale, "
              << failed << " failed\n";
    return failed || stale ? 1 : 0;
}
