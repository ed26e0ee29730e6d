#pragma once
// What the five map commands (Look, Talk, Get, Open, Attack) share: being armed by a button or a letter,
// hiding the system pointer while the command's own cursor is drawn, and taking one left click on the
// world view, which becomes a tile relative to the current area (possibly across a seam). A click
// outside the world view disarms; a click inside acts on the tile and disarms (Talk keeps itself armed
// while its conversation is open). It also holds the small tile queries the commands share.
// It does not decide which command gets a click (the event manager does) or what a command does.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "data/json_types.hpp"
#include "ui/command_cursors.hpp"

namespace tw {

class GameServices;
class Player;
struct Area;
struct Canvas;

class BaseCommand {
public:
    explicit BaseCommand(GameServices& services, CursorKind cursor);
    virtual ~BaseCommand() = default;
    BaseCommand(const BaseCommand&) = delete;
    BaseCommand& operator=(const BaseCommand&) = delete;

    // Arming and disarming.
    virtual void activate();
    virtual void deactivate();
    bool active = false;

    // A left click at a screen point while armed. Always taken.
    virtual bool handle_click(int screen_x, int screen_y);
    // The command's work on a tile relative to the current area; true when it did something.
    virtual bool perform(int tile_x, int tile_y) = 0;

    // The cursor at the mouse point (drawn only while armed).
    virtual void draw(const Canvas& canvas, int mouse_x, int mouse_y) const;
    CursorKind cursor() const { return cursor_; }

protected:
    GameServices& services_;

private:
    CursorKind cursor_;
};

// Shared tile queries, in the frame of the current area.
// The larger of the two coordinate differences between the player and a tile.
int64_t tile_distance(const Player& player, int64_t tile_x, int64_t tile_y);
// Creatures standing on a local tile of an area, in the area's order.
std::vector<RecordPtr> creatures_on(const Area& area, int x, int y);
// Items lying on a local tile of an area (containers' contents included when they carry the tile), in
// the area's order.
std::vector<RecordPtr> items_on(const Area& area, int x, int y);
// Whether an item record sits on a local tile.
bool on_tile(const Json& record, int x, int y);

}  // namespace tw
