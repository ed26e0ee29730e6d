#pragma once
// The `--character=NAME,RACE,CLASS` switch that starts the game with a new character until the title
// screen exists. One argument beginning with "--", so the watch-mode rule for bare arguments is
// untouched. The name is held to the creation rules here, before it reaches any message or file.
// Whether the race and class exist is the creation rules' question, asked once the content is loaded.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

inline constexpr std::string_view CHARACTER_SWITCH = "--character=";

struct CharacterChoice {
    std::string name = "Adventurer";
    std::string race_id = "000";
    std::string class_id = "000";
};

struct CharacterSwitchResult {
    CharacterChoice choice;       // the default character when the switch is absent
    std::optional<std::string> error;  // a malformed switch, said plainly
};

// The last `--character=` argument wins. The value splits at its last two commas, so a name may hold
// commas; race and class are trimmed.
CharacterSwitchResult parse_character_switch(const std::vector<std::string>& args);

}  // namespace tw
