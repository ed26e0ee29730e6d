// area_builder: turns area recipes (tools/area_builder/recipes/*.json) into area files (areas/*.area),
// printing an ASCII preview of each. Every creature that is not hand-tuned gets its peer power baked in
// (stats, armour, hit and damage bonuses for its race, class and level), so the game reads it as stored.
// `--all` rebuilds every recipe; `--check` only compares the result with the committed file, so a stale
// area (or one baked with older numbers) is caught without rewriting it. `--picture FILE` draws the
// whole world, as the committed area files stand, into one PNG (docs/world.png).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SDL_ttf.h>
#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"
#include "actors/mob_authoring.hpp"
#include "art/world_picture.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "quests/quest_gear_stock.hpp"
#include "shell/paths.hpp"
#include "ui/fonts.hpp"
#include "area_generation.hpp"
#include "world/world.hpp"

namespace fs = std::filesystem;
using tw::Json;

namespace {

void usage() {
    std::cerr << "usage: area_builder [--base DIR] [--out DIR] [--quiet] [--check] (--all | RECIPE.json...)\n"
                 "       area_builder [--base DIR] --picture FILE.png\n"
                 "  --all      rebuild every recipe under tools/area_builder/recipes\n"
                 "  --check    build without writing; fail when a committed area differs\n"
                 "  --quiet    no preview, only problems and a summary line\n"
                 "  --picture  draw the committed world (both grids) into one PNG, coloured by terrain\n";
}

// Failure is reported on standard error and returned, so the caller chooses what it means: a
// broken terrain or template table ends the program, a broken recipe only adds to `failed`. When
// the reader throws, the assignment does not happen and `out` keeps what it held before.
bool read_json(const fs::path& path, Json& out) {
    try {
        out = tw::read_json_file(path, true);  // recipes may carry comments
    } catch (const std::exception& e) {
        std::cerr << "area_builder: " << path.string() << ": " << e.what() << "\n";
        return false;
    }
    return true;
}

// Label size of the world picture, in points.
constexpr int PICTURE_FONT_SIZE = 11;

// Returns the process's exit status: 0 once the PNG is saved, 1 when the terrain table cannot be
// read, when there is no main grid to draw or when saving fails. A missing font is no failure; the
// picture is then drawn without names.
int draw_picture(const fs::path& base, const fs::path& target) {
    Json terrain;
    if (!read_json(base / "data" / "terrain_types.json", terrain)) return 1;
    std::ostringstream loader_log;
    // While the world loads, what is printed to std::cout lands in `loader_log` and is dropped.
    // The old buffer has to be put back before `loader_log` goes out of scope, or std::cout would
    // go on writing into a destroyed buffer.
    std::streambuf* old = std::cout.rdbuf(loader_log.rdbuf());
    tw::World world(base / "areas");
    std::vector<std::string> warnings;
    tw::art::WorldPictureInput input = tw::art::read_world_picture(world, terrain, warnings);
    std::cout.rdbuf(old);
    for (const std::string& w : warnings) std::cerr << "area_builder: picture: " << w << "\n";
    // Tested after the warnings are printed, so whatever the loader had to say about an empty
    // world is seen before the tool gives up.
    if (input.main_grid.empty()) {
        std::cerr << "area_builder: " << (base / "areas").string() << " holds no world grid to draw\n";
        return 1;
    }
    TTF_Font* font = nullptr;
    // TTF_Init returns 0 on success. If it fails, or the font file does not open, `font` stays
    // null, which is the case the message below and the drawing call deal with.
    if (TTF_Init() == 0) {
        tw::DefaultFont found = tw::find_default_font();
        font = TTF_OpenFont(found.file.string().c_str(), PICTURE_FONT_SIZE);
    }
    if (!font) std::cerr << "area_builder: picture: no font could be opened; drawing without names\n";
    tw::art::PixelCanvas picture = tw::art::draw_world_picture(input, font);
    // The font is closed first because SDL_ttf must still be running when it is freed. TTF_WasInit
    // guards the quit, since the start above may have failed.
    if (font) TTF_CloseFont(font);
    if (TTF_WasInit()) TTF_Quit();
    std::error_code ec;
    // A bare file name such as world.png has no parent path, so there is nothing to create. An
    // error in `ec` is not looked at here; a directory that could not be made shows up when
    // save_png fails.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string error;
    if (!picture.save_png(target, &error)) {
        std::cerr << "area_builder: cannot write " << target.string() << ": " << error << "\n";
        return 1;
    }
    std::cout << "area_builder: drew " << input.main_grid.size() << " area(s) of the main grid and " << input.portal_only.size()
              << " reached by portal into " << target.string() << " (" << picture.width() << " x " << picture.height() << ")\n";
    return 0;
}

// Opened in binary so that the bytes come back without line-end translation, matching the binary
// write in main; otherwise --check could see differences on Windows that are not in the area. A
// file that cannot be opened reads as empty text, which is why main asks fs::exists first.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// Exit status is 0 for success, 1 when data, a recipe or a comparison fails, and 2 when the
// command line is unusable. The shared tables are loaded once, before the loop; after that each
// recipe succeeds or fails by itself.
int main(int argc, char** argv) {
    tw::paths::init(argv[0]);
    fs::path base = tw::paths::get_base_dir();
    fs::path out_dir, picture;
    bool all = false, check = false, quiet = false;
    std::vector<fs::path> recipes;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that takes a value matches only when another argument follows. A trailing
        // "--base" therefore falls through to the last branch, which prints the usage and returns
        // 2.
        if (a == "--base" && i + 1 < argc) {
            base = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            out_dir = argv[++i];
        } else if (a == "--picture" && i + 1 < argc) {
            picture = argv[++i];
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
    // Drawing takes the whole run: with --picture, any recipes, --all and --check on the same line
    // have no effect.
    if (!picture.empty()) return draw_picture(base, picture);
    // Filled in only after all arguments are read, so the default follows --base wherever it
    // stands on the line.
    if (out_dir.empty()) out_dir = base / "areas";
    fs::path tool_dir = base / "tools" / "area_builder";
    if (all) {
        std::error_code ec;
        // With `ec`, a recipe directory that cannot be opened gives an empty range instead of an
        // exception, and the run then ends in the usage text unless recipes were named as well.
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
    // Templates are optional: without the file the empty object stays in place. A file that exists
    // but does not parse stops the run, since recipes may extend its records.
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
    // The bake below works from these tables, so a single failed file stops the tool before any
    // area is compared or written.
    if (!assets->load_failures().empty()) {
        for (const std::string& f : assets->load_failures())
            std::cerr << "area_builder: data file " << f << " failed to load; creatures cannot be baked\n";
        return 1;
    }

    int failed = 0, stale = 0, written = 0;
    // A Quest Gear trader's wares come from the random item tables.
    tw::ItemGenerator generator(base / "data");
    for (const fs::path& path : recipes) {
        Json recipe;
        if (!read_json(path, recipe)) {
            ++failed;
            continue;
        }
        std::string id = tw::get_str(recipe, "id");
        // The id becomes the target's file name under `out_dir`, so it has to be one plain name; a
        // path in its place would put the area somewhere else.
        if (!tw::paths::is_plain_component(id)) {
            std::cerr << path.string() << ": the recipe's id '" << id << "' is not a plain file name\n";
            ++failed;
            continue;
        }
        tw::areagen::AreaBuild build = tw::areagen::build_area(recipe, rules, templates);
        // Runs before the errors are examined and adds to the same list, so a trader that cannot
        // be stocked keeps the area from being written just as a build error does.
        tw::add_quest_gear_wares(build.area, generator, build.errors);
        // Changes `build.area` in place, so it has to come before area_file_text; otherwise the
        // written file, and the text --check compares, would lack the baked numbers.
        tw::bake_area_mobs(*assets, build.area);
        if (!quiet && !tw::get_bool(recipe, "store_only")) {
            std::cout << "== " << id << " (" << tw::get_str(build.area, "area_name") << ")\n"
                      << tw::areagen::ascii_preview(build.grid) << tw::areagen::preview_legend(build.grid);
        }
        for (const std::string& w : build.warnings) std::cout << id << ": note: " << w << "\n";
        for (const std::string& e : build.errors) std::cerr << id << ": error: " << e << "\n";
        // This comes before the --check branch, so an area with errors counts as failed and is not
        // compared at all.
        if (!build.errors.empty()) {
            ++failed;
            continue;
        }
        std::string text = tw::areagen::area_file_text(build.area);
        fs::path target = out_dir / (id + ".area");
        if (check) {
            // A missing area file counts as stale, like one that differs by a single byte. The
            // existence test comes first so that the file is read only when it is there.
            if (!fs::exists(target) || read_text(target) != text) {
                std::cerr << id << ": " << target.string() << " differs from its recipe; run area_builder --all\n";
                ++stale;
            }
            continue;
        }
        std::error_code ec;
        // The error code is ignored because a directory that could not be made leaves the stream
        // below unopened, and the `!out` test then reports it.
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
    // Reads as (failed || stale) ? 1 : 0, so the status does not carry the counts: 2 stale and 1
    // failed still give 1.
    return failed || stale ? 1 : 0;
}
