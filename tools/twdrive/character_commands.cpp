// Driver command for character creation: a new game with a freshly created character.
#include "actors/character_creation.hpp"
#include "data/assets.hpp"
#include "driver.hpp"

namespace twdrive {

namespace {

Answer new_character(Driver& d, const Args& args) {
    if (args.size() < 2) return error("usage: new_character <name> <race> <class>");
    const std::string& race = args[args.size() - 2];
    const std::string& cls = args[args.size() - 1];
    // The name may hold spaces; left out, the character is named by the creation rules' default.
    std::string name;
    for (size_t i = 0; i + 2 < args.size(); ++i) name += (name.empty() ? "" : " ") + args[i];
    // The choice is checked before the game is rebuilt, so a refusal leaves the old game as it was.
    if (std::optional<std::string> refusal = tw::creation_refusal(d.game().assets(), race, cls)) return error(*refusal);
    d.rebuild_game();
    if (!tw::create_character(d.game().services(), race, cls, name)) return error("could not create the character");
    d.game().services().refill_skill_bar();
    return player_answer(d);
}

}  // namespace

void add_character_commands(Driver& driver) {
    driver.add("new_character", "new_character <name> <race> <class>", new_character);
}

}  // namespace twdrive
