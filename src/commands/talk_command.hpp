#pragma once
// Talk: opens a conversation with the creature on the clicked tile next to the player. The panel offers
// the creature's services and quest actions, its conversation topics in authored order, and "Bye".
// Services are data: a behaviour, its button label and the action that opens its window; a behaviour
// whose window is not registered shows no entry. Talk stays armed while the conversation is open; the
// clock stands still meanwhile. It does not run shops, dialogs or quests itself.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "commands/base_command.hpp"
#include "ui/panels/conversation_panel.hpp"

namespace tw {

class AssetManager;

class TalkCommand : public BaseCommand {
public:
    // One button of the conversation.
    struct Entry {
        enum class Kind { service, quest, topic, bye };
        Kind kind = Kind::topic;
        std::string label;
        std::string code;  // the quest action code, or the topic
    };
    // A service a creature of `behavior` offers: the button label for that creature, and what choosing
    // it does (opens the service's window or dialog).
    struct ServiceOffer {
        std::string behavior;
        std::function<std::string(const RecordPtr& mob)> label;
        std::function<void(const RecordPtr& mob)> open;
    };

    explicit TalkCommand(GameServices& services);

    void deactivate() override;
    bool handle_click(int screen_x, int screen_y) override;
    // Starts a conversation with the creature on a tile relative to the current area.
    bool perform(int tile_x, int tile_y) override;

    // Services: registers the window a behaviour opens, under its usual label (see `service_label`),
    // replacing any window registered for it before.
    void add_service(const std::string& behavior, std::function<void(const RecordPtr& mob)> open);
    std::vector<ServiceOffer> service_offers;
    // The usual button label of a behaviour's service ("" for a behaviour that offers none).
    static std::string service_label(const std::string& behavior, const Json& mob, const AssetManager* assets);

    // The conversation
    bool conversation_open() const { return partner != nullptr; }
    RecordPtr partner;
    std::vector<Entry> entries;
    std::string last_reply;
    // Chooses an entry by its index; false when there is no such entry.
    bool choose(size_t index);
    // Chooses the topic with that label (any case); false, with no change, when there is none.
    bool say_topic(const std::string& topic);
    // Rebuilds the entries for the partner (after a quest action).
    void rebuild_entries();

    // The keyboard while the conversation is open: 1-9 choose the first nine entries (0 and the other
    // digits are swallowed, so the skill bar never fires behind the panel), the arrows move the
    // highlight (never a step), Enter takes the highlighted entry and Escape says Bye. True when taken;
    // any other key is left to the rest of the game. A held key's repeats move the highlight on but
    // never choose again.
    bool handle_key(SDL_Keycode key, bool repeat = false);
    // The entry the arrows have moved to (none until an arrow is pressed).
    std::optional<int> highlighted() const { return highlighted_; }

    // Button hover, once per frame while armed.
    void update(int mouse_x, int mouse_y);
    // The panel (when open) and the cursor.
    void draw(const Canvas& canvas, int mouse_x, int mouse_y) const override;
    ConversationLayout layout() const;

private:
    void end_conversation();
    std::optional<int> hovered_;
    std::optional<int> highlighted_;
};

}  // namespace tw
