#pragma once
// The named actions behind the action buttons and the command letters ("get", "look", "use", ...) and
// using an item by id ("use_item:{id}"). World commands do nothing while the clock is paused.
#include <string>
#include <string_view>

namespace tw {

class GameServices;

class ActionManager {
public:
    explicit ActionManager(GameServices& services);

    // Runs an action; true when it was recognised and allowed (even if it only posted a message).
    bool perform_action(const std::string& action);
    // The commands that act on the world and wait while the clock is stopped.
    static bool is_world_command(std::string_view action);

private:
    bool use_item(const std::string& item_id);

    GameServices& services_;
};

}  // namespace tw
