/*
 * Holds each action's current keys beside its default keys and answers lookups in both directions
 * by scanning that list. The constructor fills it from the built-in table, `load` fetches a keys
 * document and hands it to `apply`, and `apply` edits the list entry by entry. Names become
 * keycodes only through `key_from_name`, so the defaults and the player's entries obey the same
 * spelling rules. Problems in the document come back as warning texts for the caller to show, and
 * a bad entry does not stop the ones after it.
 */
#include "data/key_bindings.hpp"

#include <SDL_keyboard.h>

#include <algorithm>
#include <cctype>
#include <exception>

#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"

namespace tw {

// Built once on first use and shared from then on. Its order becomes the order of `bindings_`, and
// so of the members in `to_json`.
const std::vector<KeyActionDef>& key_action_table() {
    static const std::vector<KeyActionDef> table = {
        {"pause", {"Space"}},
        {"get", {"G"}},
        {"open", {"O"}},
        {"look", {"L"}},
        {"talk", {"T"}},
        {"attack", {"A"}},
        {"use", {"U"}},
        {"inventory", {"I"}},
        {"skills", {"S"}},
        {"map", {"M"}},
        {"journal", {"J"}},
        {"explore", {"X"}},
        {"record", {"R"}},
        {"help", {"H"}},
        {"quick_save", {"F5"}},
        {"quick_load", {"F9"}},
        {"zoom_in", {"+", "=", "Keypad +"}},
        {"zoom_out", {"-", "Keypad -"}},
    };
    return table;
}

// SDL may reuse the buffer behind this pointer at its next call, so the name is copied into a
// string at once.
std::string key_display_name(SDL_Keycode key) {
    const char* name = SDL_GetKeyName(key);
    return name ? name : "";
}

SDL_Keycode key_from_name(const std::string& name) {
    if (name.empty() || name.size() > 32) return SDLK_UNKNOWN;
    // Letters either way round ("g" or "G").
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
        return static_cast<SDL_Keycode>(std::tolower(static_cast<unsigned char>(name[0])));
    return SDL_GetKeyFromName(name.c_str());
}

// Only `apply` asks this; the constructor takes the built-in defaults unchecked, so a new default
// must not be one of these keys.
bool is_reserved_key(SDL_Keycode key) {
    if (key == SDLK_ESCAPE || key == SDLK_UP || key == SDLK_DOWN || key == SDLK_LEFT || key == SDLK_RIGHT) return true;
    if (key >= SDLK_0 && key <= SDLK_9) return true;
    // SDL numbers the keypad digits 1 to 9 and then 0, so this range runs from 1 up to 0 and
    // covers all ten.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_0) return true;
    return key == SDLK_BACKQUOTE;
}

KeyBindings::KeyBindings() {
    for (const KeyActionDef& def : key_action_table()) {
        Binding b;
        b.action = def.action;
        // A default name SDL does not know is dropped without a warning, which leaves the action
        // with fewer keys or none.
        for (const char* name : def.default_keys)
            if (SDL_Keycode k = key_from_name(name); k != SDLK_UNKNOWN) b.keys.push_back(k);
        // `apply` changes `keys` but not `defaults`, which is what lets a displaced action get its
        // own keys back.
        b.defaults = b.keys;
        bindings_.push_back(std::move(b));
    }
}

// The pointer aims into `bindings_`. It stays good because the vector grows only in the
// constructor.
KeyBindings::Binding* KeyBindings::find(const std::string& action) {
    for (Binding& b : bindings_)
        if (b.action == action) return &b;
    return nullptr;
}

std::optional<std::string> KeyBindings::action_for(SDL_Keycode key) const {
    for (const Binding& b : bindings_)
        if (std::find(b.keys.begin(), b.keys.end(), key) != b.keys.end()) return b.action;
    return std::nullopt;
}

std::vector<SDL_Keycode> KeyBindings::keys_for(const std::string& action) const {
    for (const Binding& b : bindings_)
        if (b.action == action) return b.keys;
    return {};
}

std::string KeyBindings::key_name(const std::string& action) const {
    std::vector<SDL_Keycode> keys = keys_for(action);
    return keys.empty() ? std::string() : key_display_name(keys.front());
}

// Entries change the bindings as they stand and nothing is reset first, so a second call builds on
// the result of the first.
std::vector<std::string> KeyBindings::apply(const Json& document) {
    std::vector<std::string> warnings;
    if (!document.is_array()) {
        warnings.push_back("keys.json must be a list of {\"action\": ..., \"key\": ...} entries; using the default keys");
        return warnings;
    }
    for (size_t i = 0; i < document.size(); ++i) {
        const Json& entry = document[i];
        std::string where = "keys.json entry " + std::to_string(i + 1);
        // The order of the tests matters: `[]` on a const record requires the key to exist, so
        // `contains` has to come first.
        if (!entry.is_object() || !entry.contains("action") || !entry["action"].is_string() || !entry.contains("key") ||
            !entry["key"].is_string()) {
            warnings.push_back(where + ": needs a text \"action\" and a text \"key\"; ignored");
            continue;
        }
        std::string action = entry["action"].get<std::string>(), name = entry["key"].get<std::string>();
        Binding* b = find(action);
        if (!b) {
            warnings.push_back(where + ": there is no action \"" + action.substr(0, 40) + "\"; ignored");
            continue;
        }
        SDL_Keycode key = key_from_name(name);
        if (key == SDLK_UNKNOWN) {
            // The key named here is the current one, which an earlier entry may have set, and not
            // necessarily the default.
            warnings.push_back(where + ": \"" + name.substr(0, 40) + "\" is not a key; " + action + " keeps " +
                               key_name(action));
            continue;
        }
        if (is_reserved_key(key)) {
            warnings.push_back(where + ": " + key_display_name(key) + " is kept by the game; " + action + " keeps " +
                               key_name(action));
            continue;
        }
        // The later line wins the key; whoever held it goes back to its own default when that is free.
        for (Binding& other : bindings_) {
            // Giving an action a key it already holds is no conflict, so there is no warning.
            if (&other == b) continue;
            auto it = std::find(other.keys.begin(), other.keys.end(), key);
            if (it == other.keys.end()) continue;
            other.keys.erase(it);
            // Defaults return only when the last key was taken. With "get" moved to K and then
            // "look" given K, "get" is empty, finds G free and has G again. Losing "=" alone
            // leaves "zoom_in" its other two keys.
            if (other.keys.empty())
                for (SDL_Keycode d : other.defaults)
                    if (d != key && !action_for(d)) other.keys.push_back(d);
            std::string now = other.keys.empty() ? "no key" : key_display_name(other.keys.front());
            warnings.push_back(where + ": " + key_display_name(key) + " was bound to " + other.action + "; it goes to " +
                               action + " and " + other.action + " now has " + now);
        }
        // Replaces all the action's keys with the one. It runs after the loop, so the old keys
        // still count as taken there: giving G to "open" leaves "get" with no key, since its only
        // default is the key just lost.
        b->keys = {key};
    }
    return warnings;
}

std::vector<std::string> KeyBindings::load(const std::filesystem::path& path) {
    std::error_code ec;
    // The error code overloads keep file system errors from throwing outside the `try` below. A
    // path whose existence cannot be determined is treated as a missing file.
    if (!std::filesystem::exists(path, ec)) return {};
    // A keys file is a few lines; anything this big is not one, and is not read into memory.
    if (uintmax_t size = std::filesystem::file_size(path, ec); !ec && size > MAX_KEYS_FILE_BYTES)
        return {"keys.json is " + std::to_string(size) + " bytes, too big to be a keys file; using the default keys"};
    // Text that is not JSON, nesting that is too deep and a file that will not open all arrive
    // here as exceptions, before `apply` has touched a binding.
    try {
        return apply(read_json_file(path));
    } catch (const std::exception& e) {
        return {"keys.json could not be read (" + std::string(e.what()).substr(0, 200) + "); using the default keys"};
    }
}

// The shape differs from the one `apply` reads: this is a record of lists, and `apply` refuses
// anything but a list of entries.
Json KeyBindings::to_json() const {
    Json out = Json::object();
    for (const Binding& b : bindings_) {
        Json keys = Json::array();
        for (SDL_Keycode k : b.keys) keys.push_back(key_display_name(k));
        out[b.action] = keys;
    }
    return out;
}

}  // namespace tw
