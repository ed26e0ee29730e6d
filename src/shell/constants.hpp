#pragma once
// Constants shared across the game: sizes and the few fixed texts several modules post.
#include <string_view>

namespace tw {

inline constexpr int DEFAULT_GRID_SIZE = 40;  // area edge in tiles when no area is loaded
inline constexpr int TILE_SIZE = 64;          // tile edge in pixels at zoom 1.0
inline constexpr int INITIAL_WIDTH = 1024;    // first window size, pixels
inline constexpr int INITIAL_HEIGHT = 768;
inline constexpr int MIN_WIDTH = 900;  // the window never gets smaller than this
inline constexpr int MIN_HEIGHT = 640;
inline constexpr int TARGET_FPS = 60;
inline constexpr size_t MAX_MESSAGES = 500;  // message-log lines kept, oldest dropped first

inline constexpr std::string_view MSG_INVALID_MOVE = "You can't go that way.";
inline constexpr std::string_view MSG_ITEM_NOT_FOUND = "Error: Item data not found.";
inline constexpr std::string_view MSG_MOVEMENT_CANCELLED = "Movement cancelled.";

}  // namespace tw
