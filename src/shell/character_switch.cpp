/*
 * Turns the command-line arguments into a starting character or an error text, with the defaults
 * left in place when the switch is absent.
 */
#include "shell/character_switch.hpp"

#include "actors/character_creation.hpp"
#include "data/utilities.hpp"

namespace tw {

CharacterSwitchResult parse_character_switch(const std::vector<std::string>& args) {
    CharacterSwitchResult result;
    const std::string* value = nullptr;
    for (const std::string& a : args)
        if (a.rfind(CHARACTER_SWITCH, 0) == 0) value = &a;
    if (!value) return result;
    std::string text = value->substr(CHARACTER_SWITCH.size());
    size_t second = text.rfind(',');
    // A comma at index 0 is ruled out because second - 1 would wrap and rfind would find that same
    // comma again. For A,B,000,003 second is 7 and first is 3, so the name part is A,B.
    size_t first = second == std::string::npos || second == 0 ? std::string::npos : text.rfind(',', second - 1);
    if (first == std::string::npos) {
        result.error = "--character needs NAME,RACE,CLASS (for example --character=Wren,000,003)";
        return result;
    }
    result.choice.name = clean_character_name(text.substr(0, first));
    result.choice.race_id = trim(text.substr(first + 1, second - first - 1));
    result.choice.class_id = trim(text.substr(second + 1));
    // The choice is already overwritten here, so callers must check error before using it.
    if (result.choice.race_id.empty() || result.choice.class_id.empty())
        result.error = "--character needs NAME,RACE,CLASS (for example --character=Wren,000,003)";
    return result;
}

}  // namespace tw
