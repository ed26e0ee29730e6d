#pragma once
// Every key binding of the game in one table: the action a key fires, its default keys and what it
// does in a word. The event dispatch, the action bar, the help window and the README all read this
// table, so a key shown is a key that works. `saves/keys.json` overrides it at start-up: a list of
// {"action": ..., "key": ...} entries read in order; an unknown action, a key name the keyboard does
// not have or a key the game keeps for itself (Escape, the arrows, the number row and pad) is named on
// the console and the action keeps its default; a key given to two actions goes to the later, with a
// warning, and the earlier one goes back to its default when that is free. The file is only read,
// never rewritten, so nothing the player wrote is lost.
#include <SDL_keycode.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

struct KeyActionDef {
    const char* action;
    std::vector<const char*> default_keys;  // SDL key names; the first is the one shown
};

// The bindable actions in the order help lists them.
const std::vector<KeyActionDef>& key_action_table();

inline constexpr const char* KEYS_FILE = "keys.json";
inline constexpr uintmax_t MAX_KEYS_FILE_BYTES = 1 << 20;

class KeyBindings {
public:
    // The defaults.
    KeyBindings();

    // The action a key fires, or none.
    std::optional<std::string> action_for(SDL_Keycode key) const;
    // The keys of an action (empty when it has none).
    std::vector<SDL_Keycode> keys_for(const std::string& action) const;
    // The name shown for an action's key ("G", "F5", "Space"), "" when it has none.
    std::string key_name(const std::string& action) const;

    // Applies a keys document (the list of entries) over the current bindings; the warnings, one per
    // bad entry, each naming the entry.
    std::vector<std::string> apply(const Json& document);
    // Reads `path` through the one JSON reader and applies it; a missing file is no warning, an
    // unreadable one is one warning and leaves the defaults.
    std::vector<std::string> load(const std::filesystem::path& path);

    // {action: [key names]} of every action, for the driver.
    Json to_json() const;

private:
    struct Binding {
        std::string action;
        std::vector<SDL_Keycode> keys;
        std::vector<SDL_Keycode> defaults;
    };
    Binding* find(const std::string& action);
    std::vector<Binding> bindings_;
};

// A key's name as SDL spells it ("G", "F5", "Space").
std::string key_display_name(SDL_Keycode key);
// The key for a name, or SDLK_UNKNOWN.
SDL_Keycode key_from_name(const std::string& name);
// Keys the game keeps for itself: Escape, the arrows, the number row and the number pad.
bool is_reserved_key(SDL_Keycode key);

}  // namespace tw
