/*
 * Runs a game from text commands: execute splits a line into words, looks the first one up in the
 * command table and hands the rest to its handler, which answers in JSON. The game is created when
 * something first asks for it and has its saving set up straight afterwards; from then on the
 * commands share that game, the root seed and the virtual clock. A window or seed must therefore
 * be chosen before that moment to affect how the game is built. Handlers refuse input by returning
 * an error answer or by throwing std::invalid_argument, which execute turns into one.
 */
#include "driver.hpp"

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "persistence/save_coordinator.hpp"
#include "shell/display.hpp"
#include "shell/scratch_dirs.hpp"
#include "world/world.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace twdrive {

Answer error(const std::string& text) {
    Answer a;
    a["ok"] = false;
    a["error"] = text;
    return a;
}

// Reads the whole word or refuses it. Text that is no number and values beyond 64 bits make stoll
// throw, which leaves used at 0; "12x" parses but uses only 2 of 3 characters. Both then fail the
// length check.
int64_t int_arg(const Args& args, size_t index, const char* name) {
    if (index >= args.size()) throw std::invalid_argument(std::string("missing argument <") + name + ">");
    const std::string& s = args[index];
    size_t used = 0;
    int64_t v = 0;
    try {
        v = std::stoll(s, &used);
    } catch (...) {
        used = 0;
    }
    if (used != s.size() || s.empty()) throw std::invalid_argument(std::string("<") + name + "> must be a whole number");
    return v;
}

tw::RecordPtr creature_beside(Driver& d, const Args& args, const std::string& who, std::string& refusal) {
    int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
    tw::World& world = d.game().world();
    const tw::Player& p = d.game().player();
    // The larger axis distance counts, so diagonals are adjacent: with the player at (5,5), tile
    // (6,4) gives 1 and passes, while (7,5) gives 2 and is refused.
    if (std::max(std::abs(x - p.x), std::abs(y - p.y)) > 1) {
        refusal = "the " + who + " must stand next to the player";
        return nullptr;
    }
    auto tile = world.resolve_local_tile(world.current_area(), x, y);
    if (!tile) {
        refusal = "no area holds that tile";
        return nullptr;
    }
    // The resolved tile may lie in a neighbouring area, so creatures are matched in that area's
    // own list and by its coordinates, not by the x and y that were typed.
    for (const tw::RecordPtr& m : tile->area->mobs)
        if (m && tw::get_int(*m, "grid_x", -1) == tile->x && tw::get_int(*m, "grid_y", -1) == tile->y) return m;
    refusal = "no creature stands on that tile";
    return nullptr;
}

Answer messages_since(tw::Game& game, uint64_t serial) {
    Answer list = Answer::array();
    uint64_t added = game.message_serial() - serial;
    // Capped by what the log still holds, so the start index cannot fall below 0: with serial 40,
    // a current serial of 43 and 100 lines held, indexes 97 to 99 are returned; with only 2 lines
    // held, both are.
    size_t n = std::min<uint64_t>(added, game.messages().size());
    for (size_t i = game.messages().size() - n; i < game.messages().size(); ++i) list.push_back(game.messages()[i]);
    return list;
}

// An empty result means there is nothing to report: either the size was applied, or fewer than two
// arguments were left and the size stays as it was.
std::optional<Answer> resize_from_args(Driver& driver, const Args& args, size_t index) {
    if (args.size() < index + 2) return std::nullopt;
    int64_t w = int_arg(args, index, "width"), h = int_arg(args, index + 1, "height");
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return error("width and height must be 1..8192");
    driver.game().set_screen_size(static_cast<int>(w), static_cast<int>(h));
    return std::nullopt;
}

Answer save_frame(Driver& driver, const std::string& file) {
    tw::Game& g = driver.game();
    if (!g.display() || !g.display()->save_png(file)) return error("could not write " + file);
    Answer a;
    a["ok"] = true;
    a["file"] = file;
    a["width"] = g.screen_width;
    a["height"] = g.screen_height;
    return a;
}

tw::Game& Driver::game() {
    if (!game_) {
        game_ = root_seed_ ? std::make_unique<tw::Game>(!window_, nullptr, tw::RootSeed{*root_seed_})
                           : std::make_unique<tw::Game>(!window_);
        // Kept even when the game picked its own seed, so that rebuild_game can start again from
        // the same one.
        root_seed_ = game_->root_seed();
        prepare_game();
    }
    return *game_;
}

void Driver::rebuild_game() {
    // The old game goes first: one game at a time owns the window and the scratch saves.
    game_.reset();
    game();
}

void Driver::prepare_game() {
    // The driver's games keep play time and autosave like the window (into their scratch folder).
    game_->run_save_policy = true;
    // A driven window is still a scripted run: without --saves it saves into a scratch folder of its
    // own, never among the player's saves.
    if (window_ && !saves_dir_ && own_scratch_.empty()) {
        std::error_code ec;
        std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        if (!ec) own_scratch_ = tw::make_scratch_dir(temp, "tw_sim_saves_");
        if (own_scratch_.empty()) std::cerr << "Could not make a scratch saves folder: autosaving is off" << std::endl;
    }
    if (window_ && !saves_dir_) {
        if (tw::SaveCoordinator* saves = game_->save_coordinator()) {
            if (!own_scratch_.empty()) saves->use_scratch_dir(own_scratch_);
            else saves->set_autosave_enabled(false);
        }
    }
    // An explicit saves folder applies to headless and windowed games alike. This also runs when
    // set_saves_dir is called on a game that already exists.
    if (saves_dir_)
        if (tw::SaveCoordinator* saves = game_->save_coordinator()) saves->use_scratch_dir(*saves_dir_);
}

void Driver::set_saves_dir(const std::filesystem::path& dir) {
    saves_dir_ = dir;
    if (game_) prepare_game();
}

void Driver::set_root_seed(uint32_t seed) {
    root_seed_ = seed;
    if (game_) game_->reseed(seed);
}

Driver::~Driver() {
    // The game is destroyed before its scratch folder is removed, so nothing it still does with
    // its saves happens after the deletion. The error_code overload reports failure without
    // throwing out of the destructor.
    game_.reset();
    if (!own_scratch_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(own_scratch_, ec);
    }
}

Driver::Driver() {
    add_shell_commands(*this);
    add_data_commands(*this);
    add_world_commands(*this);
    add_movement_commands(*this);
    add_quest_commands(*this);
    add_loot_commands(*this);
    add_skill_commands(*this);
    add_item_commands(*this);
    add_effects_commands(*this);
    add_combat_commands(*this);
    add_map_commands(*this);
    add_character_commands(*this);
    add_targeting_commands(*this);
    add_world_map_commands(*this);
    add_mob_commands(*this);
    add_update_commands(*this);
    add_shop_commands(*this);
    add_frame_commands(*this);
    add_save_commands(*this);
    add_inventory_commands(*this);
    add_service_commands(*this);
    add_watch_commands(*this);
    add_travel_commands(*this);
    add_keys_commands(*this);
    add_overlay_commands(*this);
    add_front_commands(*this);
    add("help", "help", [](Driver& d, const Args&) {
        Answer a;
        a["ok"] = true;
        Answer list = Answer::array();
        for (const auto& [name, entry] : d.commands()) list.push_back(entry.first);
        a["commands"] = list;
        return a;
    });
    add("quit", "quit", [](Driver& d, const Args&) {
        d.quit_ = true;
        Answer a;
        a["ok"] = true;
        return a;
    });
}

// A name registered twice keeps the later entry. The table is ordered by name, which is also the
// order in which help lists the usages.
void Driver::add(const std::string& name, const std::string& usage, Command command) {
    commands_[name] = {usage, std::move(command)};
}

// With a heartbeat of 100, advancing 250 updates the game after steps of 100, 100 and 50. Zero or
// less does nothing, unlike jump, which updates once even for 0. The loop needs a positive
// heartbeat to finish.
void Driver::advance(int64_t ms) {
    int64_t step = game().tick_manager().heartbeat_ms();
    while (ms > 0) {
        int64_t d = std::min(ms, step);
        clock_ += d;
        ms -= d;
        game().update(clock_);
    }
}

void Driver::jump(int64_t ms) {
    clock_ += ms;
    game().update(clock_);
}

Answer Driver::execute(const std::string& line) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    Args args;
    for (std::string w; in >> w;) args.push_back(w);
    auto it = commands_.find(name);
    if (it == commands_.end()) return error("unknown command '" + name + "' (try 'help')");
    try {
        Answer a = it->second.second(*this, args);
        // Handlers may leave "ok" out on success; one that set it, as error does with false, keeps
        // its value.
        if (!a.contains("ok")) a["ok"] = true;
        return a;
    } catch (const std::invalid_argument& e) {
        return error(std::string(e.what()) + "; usage: " + it->second.first);
    }
}

}  // namespace twdrive
