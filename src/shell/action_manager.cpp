/*
 * Turns action strings into effects on the game, reaching every other part through the services
 * facade. An action is compared with the known words in turn, and the first match acts and
 * returns; an unknown word ends in false. Map commands are only armed here and do their work on a
 * later click, while panels, overlays and saving respond at once. Strings carrying an item id go
 * on to a chain of checks that ends in aiming or in immediate use.
 */
#include "shell/action_manager.hpp"

#include <array>

#include "actors/player.hpp"
#include "commands/attack_command.hpp"
#include "commands/get_command.hpp"
#include "commands/look_command.hpp"
#include "commands/open_command.hpp"
#include "commands/talk_command.hpp"
#include "data/utilities.hpp"
#include "items/item_skill_manager.hpp"
#include "persistence/save_coordinator.hpp"
#include "services/game_services.hpp"
#include "shell/input_handler.hpp"
#include "shell/tick_manager.hpp"
#include "skills/skill_targeting.hpp"
#include "ui/overlays.hpp"
#include "ui/ui.hpp"
#include "world/auto_explore.hpp"

namespace tw {

namespace {

// This list decides what a pause blocks, not what gets carried out: a word listed here still needs
// its own branch in perform_action.
constexpr std::array<std::string_view, 7> WORLD_COMMANDS{"get", "drop", "look", "open", "talk", "attack", "sacrifice"};
constexpr std::string_view USE_ITEM_PREFIX = "use_item:";

}  // namespace

ActionManager::ActionManager(GameServices& services) : services_(services) {}

bool ActionManager::is_world_command(std::string_view action) {
    for (std::string_view c : WORLD_COMMANDS)
        if (c == action) return true;
    return false;
}

bool ActionManager::perform_action(const std::string& action) {
    // Comes before every branch so that a paused game refuses world commands while menus, the use
    // panel and exit still respond. Without a tick manager nothing counts as paused. The false
    // returned here looks the same to the caller as an unknown action.
    if (is_world_command(action)) {
        const TickManager* clock = services_.tick_manager();
        if (clock && clock->is_paused()) return false;
    }
    // The map commands: each closes whatever shares the world view, then waits for its click.
    if (action == "get" || action == "open" || action == "look" || action == "talk" || action == "attack") {
        services_.close_all_world_panels();
        BaseCommand* command = nullptr;
        if (action == "get") {
            services_.add_message("Click on a tile to pick up items.");
            command = services_.get_command();
        } else if (action == "open") {
            services_.add_message("Click on a container to open it.");
            command = services_.open_command();
        } else if (action == "attack") {
            services_.add_message(services_.in_combat() ? "Click a foe to switch your attacks to." : "Click on a target to attack.");
            command = services_.attack_command();
        } else if (action == "talk") {
            services_.add_message("You try to talk to someone.");
            command = services_.talk_command();
        } else {
            command = services_.look_command();  // Look arms without a word
        }
        // A command that is not available is skipped, yet the action still counts as handled.
        if (command) command->activate();
        return true;
    }
    if (action == "use") {
        if (UI* ui = services_.ui()) {
            // Other panels are closed only when the use panel is about to open; if it is already
            // showing, the toggle below just hides it.
            if (!ui->showing_use_panel) services_.close_all_world_panels();
            ui->set_use_panel(!ui->showing_use_panel);
        }
        return true;
    }
    if (action == "explore") {
        if (AutoExplore* explore = services_.auto_explore()) {
            // Runs on every press, whether the toggle starts or stops exploring.
            services_.close_all_world_panels();
            explore->toggle();
        }
        return true;
    }
    if (action == "record") {
        if (SaveCoordinator* saves = services_.save_coordinator()) saves->write_record("record");
        return true;
    }
    if (action == "exit") {
        services_.add_message("Exiting game...");
        services_.set_running(false);
        return true;
    }
    // The game menu, the map and the journal are overlays over the game.
    if (action == "menu" || action == "map" || action == "journal" || action == "help") {
        if (Overlays* overlays = services_.overlays()) overlays->toggle(action);
        return true;
    }
    // Searching backwards from position 0 tests only the start of the string. "use_item:potion"
    // passes "potion" on; plain "use" was matched whole further up and never gets here.
    if (action.rfind(USE_ITEM_PREFIX, 0) == 0) return use_item(action.substr(USE_ITEM_PREFIX.size()));
    return false;
}

// Each refusal tells the player why and returns false before anything is used. True means the
// item's skill was used or, for a targeted one, that aiming began.
bool ActionManager::use_item(const std::string& item_id) {
    Player* player = services_.player();
    if (!player || !player->has_item(item_id)) {
        services_.add_message("You don't have that item.");
        return false;
    }
    RecordPtr item = player->get_inventory_item(item_id);
    // The carried record comes first, so the general lookup by id serves only when the inventory
    // yields no record.
    if (!item) item = services_.get_item_data(item_id);
    if (!item) {
        services_.add_message("Unknown item.");
        return false;
    }
    std::string name = get_str(*item, "name");
    if (name.empty()) name = item_id;
    const Json* skill_list = find_key(*item, "skills");
    // Has to stay ahead of the front() call below, which needs a list with at least one entry.
    if (!skill_list || !is_truthy(*skill_list)) {
        services_.add_message("You can't use " + name + ".");
        return false;
    }
    ItemSkillManager* skills = services_.item_skill_manager();
    if (!skills) {
        services_.add_message("Could not use " + name + ".");
        return false;
    }
    // Asked before the target type is looked at, so a blocked item never sends the player into
    // aiming.
    if (std::optional<std::string> reason = skills->use_block_reason(item_id)) {
        services_.add_message(*reason);
        return false;
    }
    // The first skill decides: a targeted one waits for a click on its target, anything else fires now.
    const Json& first = skill_list->is_array() ? skill_list->front() : *skill_list;
    // Upper-casing lets "target" and "TARGET" both match.
    if (to_upper(get_str(first, "target_type")) == "TARGET") {
        services_.add_message("Click on a target to use " + name + ".");
        SkillTargeting* targeting = services_.skill_targeting();
        // The item is not used yet: the result only says whether aiming started, and is false
        // without a targeting mode.
        return targeting && targeting->activate_for_item(item_id, *item);
    }
    if (!skills->use_item_skill(item_id)) {
        services_.add_message("Could not use " + name + ".");
        return false;
    }
    return true;
}

}  // namespace tw
