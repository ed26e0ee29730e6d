#pragma once
// The small cursors of the five map commands, drawn with the drawing module in place of the system
// pointer: an eye for Look, lips for Talk, a hand for Get, a key for Open (each 30 by 24) and a sword
// for Attack (32 by 32). Each is drawn with its top-left corner 16 pixels up and left of the mouse
// point. Drawing only: which command is armed is the commands' business.
#include <SDL.h>

namespace tw {

enum class CursorKind { look, talk, get, open, attack };

// Width and height of a cursor in pixels.
SDL_Point cursor_size(CursorKind kind);
// The top-left corner of the cursor for a mouse point.
SDL_Point cursor_origin(int mouse_x, int mouse_y);
void draw_command_cursor(SDL_Renderer* renderer, CursorKind kind, int mouse_x, int mouse_y);

}  // namespace tw
