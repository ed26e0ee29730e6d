#pragma once
// Starting watch mode on a game: the character "WatchBot" of the given class and race, made the way a
// new player's character is made, set down on the open tile nearest its area's centre, and the line that
// says the automated player has taken over. The windowed game and the headless run share it.
#include <optional>
#include <string>

namespace tw {

class Game;

inline constexpr const char* WATCH_CHARACTER_NAME = "WatchBot";

// Makes the character and announces watch mode; the reason when the class or race cannot be played.
std::optional<std::string> start_watch_character(Game& game, const std::string& class_id, const std::string& race_id);

}  // namespace tw
