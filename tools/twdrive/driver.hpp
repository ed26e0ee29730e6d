#pragma once
// The headless driver: a headless Game, a virtual clock, and a table of text commands that each answer
// with one JSON object. Features add their commands with `add`.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/game.hpp"

namespace twdrive {

using Args = std::vector<std::string>;
using Answer = nlohmann::ordered_json;

class Driver {
public:
    Driver();
    ~Driver();

    // Runs one command line; the answer always has "ok".
    Answer execute(const std::string& line);
    bool quit_requested() const { return quit_; }
    // Builds the game with a real window (on the display SDL finds) instead of a headless one; set before
    // the first command.
    void set_window(bool window) { window_ = window; }

    // The game, built on first use from the root seed (so a script's leading `seed` or `--seed` seeds
    // the world as it comes to life, not after).
    tw::Game& game();
    // Replaces the game with a freshly built one from the same root seed (the virtual clock keeps running).
    void rebuild_game();
    // Saves go to `dir` instead of each game's scratch folder (`--saves DIR`), so a second run can load
    // what the first saved.
    void set_saves_dir(const std::filesystem::path& dir);
    // The root seed: before the game exists it seeds the game's building; afterwards every generator of
    // the running game is reseeded in place.
    void set_root_seed(uint32_t seed);
    int64_t clock() const { return clock_; }
    // Moves the virtual clock by `ms` in heartbeat-sized steps, updating the game after each.
    void advance(int64_t ms);
    // Moves the virtual clock by `ms` at once and updates the game once (one late frame).
    void jump(int64_t ms);

    using Command = std::function<Answer(Driver&, const Args&)>;
    void add(const std::string& name, const std::string& usage, Command command);
    const std::map<std::string, std::pair<std::string, Command>>& commands() const { return commands_; }

private:
    void prepare_game();

    std::unique_ptr<tw::Game> game_;
    std::optional<std::filesystem::path> saves_dir_;
    // The scratch folder a driven window saves into without --saves (removed at the end).
    std::filesystem::path own_scratch_;
    std::optional<uint32_t> root_seed_;
    int64_t clock_ = 0;
    bool quit_ = false;
    bool window_ = false;
    std::map<std::string, std::pair<std::string, Command>> commands_;
};

// Errors for commands: {"ok": false, "error": text}.
Answer error(const std::string& text);
// Parses a whole number argument; throws std::invalid_argument with a readable message.
int64_t int_arg(const Args& args, size_t index, const char* name);
// The creature standing on tile <x> <y> (arguments 0 and 1, relative to the current area, across a seam
// too) next to the player; null with the refusal when it is too far (`who` names it), off every area, or
// the tile is empty.
tw::RecordPtr creature_beside(Driver& d, const Args& args, const std::string& who, std::string& refusal);

// The message-log lines added since `serial` (a `message_serial` taken earlier).
Answer messages_since(tw::Game& game, uint64_t serial);
// The running fight: foes, target, allies, first striker, rounds and the player's pools.
Answer fight_answer(Driver& d);

// Resizes the window from optional <width> <height> arguments at `index`; an error answer when they are bad.
std::optional<Answer> resize_from_args(Driver& driver, const Args& args, size_t index);
// Writes the current frame to `file`: {"ok", "file", "width", "height"}, or an error answer.
Answer save_frame(Driver& driver, const std::string& file);

// The player's state, as the `player` command answers it.
Answer player_answer(Driver& d);

// Command groups, one registration function per feature.
void add_shell_commands(Driver& driver);
void add_world_commands(Driver& driver);
void add_data_commands(Driver& driver);
void add_movement_commands(Driver& driver);
void add_quest_commands(Driver& driver);
void add_loot_commands(Driver& driver);
void add_skill_commands(Driver& driver);
void add_item_commands(Driver& driver);
void add_effects_commands(Driver& driver);
void add_combat_commands(Driver& driver);
void add_map_commands(Driver& driver);
void add_character_commands(Driver& driver);
void add_targeting_commands(Driver& driver);
void add_world_map_commands(Driver& driver);
void add_mob_commands(Driver& driver);
void add_update_commands(Driver& driver);
void add_service_commands(Driver& driver);
void add_shop_commands(Driver& driver);
void add_frame_commands(Driver& driver);
void add_save_commands(Driver& driver);
void add_inventory_commands(Driver& driver);
void add_watch_commands(Driver& driver);
void add_travel_commands(Driver& driver);
void add_keys_commands(Driver& driver);
void add_overlay_commands(Driver& driver);
void add_front_commands(Driver& driver);

}  // namespace twdrive
