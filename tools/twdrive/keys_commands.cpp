// Driver commands for the key binding table: show it, or read a keys file over it as start-up does.
#include "driver.hpp"

#include "data/key_bindings.hpp"

namespace twdrive {

void add_keys_commands(Driver& driver) {
    driver.add("keys", "keys [load <file>]", [](Driver& d, const Args& args) {
        Answer a;
        a["ok"] = true;
        if (!args.empty()) {
            if (args[0] != "load" || args.size() != 2) return error("usage: keys [load <file>]");
            Answer warnings = Answer::array();
            for (const std::string& w : d.game().load_keys(args[1])) warnings.push_back(w);
            a["warnings"] = warnings;
        }
        const tw::KeyBindings* keys = d.game().key_bindings();
        if (!keys) return error("this game has no key bindings");
        a["keys"] = keys->to_json();
        return a;
    });
}

}  // namespace twdrive
