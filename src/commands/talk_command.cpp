/*
 * Runs a conversation with one creature as a menu. A click on a tile picks the partner and fills
 * the list of entries; after that clicks, keys and topics given by name all end in the same choice
 * step, which acts on an entry by its index. The partner, the entries, the last reply and the
 * hover and highlight indexes form one shared state, so they are cleared together and the
 * highlight is checked whenever the list is rebuilt. Services appear in the menu only if they were
 * registered before the list was built.
 */
#include "commands/talk_command.hpp"

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"
#include "quests/quest_types.hpp"
#include "services/game_services.hpp"
#include "ui/canvas.hpp"
#include "ui/ui.hpp"
#include "ui/ui_style.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// The exact-trait test Talk uses for concealed creatures.
bool perceives_creature(const Player& player, const RecordPtr& mob, const AssetManager& assets) {
    // Concealment is read from the race's traits alone and compared letter for letter. A creature
    // without a known race or trait list is perceived, and one missing detection is enough to
    // conceal it.
    const Json* race = assets.get_race(get_str(*mob, "race"));
    const Json* traits = race ? find_key(*race, "traits") : nullptr;
    if (!traits || !traits->is_array()) return true;
    for (const Json& t : *traits) {
        if (!t.is_string()) continue;
        // Reads the string in place without a copy; the type test above is needed because get_ref
        // throws on another type.
        const std::string& trait = t.get_ref<const std::string&>();
        if (trait == "invisible" && !player.has_trait("detect_invisible")) return false;
        if (trait == "hidden" && !player.has_trait("detect_hidden")) return false;
    }
    return true;
}

// An empty conversation object counts as having no topics.
bool has_topics(const Json& mob) {
    const Json* topics = find_key(mob, "conversation");
    return topics && topics->is_object() && !topics->empty();
}

}  // namespace

TalkCommand::TalkCommand(GameServices& services) : BaseCommand(services, CursorKind::talk) {}

// Maps a behavior to the text of its menu entry. An unknown behavior gives an empty text, and a
// trainer whose skill cannot be named reads "Train: a skill".
std::string TalkCommand::service_label(const std::string& behavior, const Json& mob, const AssetManager* assets) {
    if (behavior == "SHOPKEEPER") return "Buy / Sell Items";
    if (behavior == "LOREKEEPER") return "Identify Items";
    if (behavior == "WITCH") return "Lift Curses";
    if (behavior == "HEALER") return "Healing & Blessings";
    if (behavior == "QUESTGEAR") return "Trade Quest Points";
    if (behavior == "TRAINER") {
        std::string skill_name;
        if (const Json* id = find_key(mob, "trains_skill"); id && assets) {
            // The id may be stored as text or as a number; a number 12 becomes "12" so that both
            // forms use the same lookup.
            std::string skill_id = id->is_string() ? id->get<std::string>() : id->is_number() ? id->dump() : "";
            if (const Json* skill = assets->get_skill(skill_id)) skill_name = get_str(*skill, "name");
        }
        return "Train: " + (skill_name.empty() ? std::string("a skill") : cap_first(skill_name));
    }
    return {};
}

void TalkCommand::add_service(const std::string& behavior, std::function<void(const RecordPtr& mob)> open) {
    ServiceOffer offer;
    offer.behavior = behavior;
    // The label is worked out when the menu is built, because a trainer's text depends on the
    // creature. The lambda keeps a pointer to this command, so a stored offer must not outlive it.
    offer.label = [this, behavior](const RecordPtr& mob) { return service_label(behavior, *mob, services_.assets()); };
    offer.open = std::move(open);
    // One window per behaviour: registering again replaces the earlier one.
    std::erase_if(service_offers, [&behavior](const ServiceOffer& o) { return o.behavior == behavior; });
    service_offers.push_back(std::move(offer));
}

// The talk's state is cleared before the base class ends the command, so no partner is left behind
// for the next activation.
void TalkCommand::deactivate() {
    end_conversation();
    BaseCommand::deactivate();
}

// The indexes must go together with the entries they point into. This does not end the command
// itself, which lets perform use it to start afresh.
void TalkCommand::end_conversation() {
    partner = nullptr;
    entries.clear();
    last_reply.clear();
    hovered_.reset();
    highlighted_.reset();
}

// Worked out anew on each call from the current number of entries, so drawing, hovering and
// clicking agree on where the buttons are. The whole screen serves as the pane when there is no
// world view panel.
ConversationLayout TalkCommand::layout() const {
    SDL_Rect pane{0, 0, services_.screen_width(), services_.screen_height()};
    if (UI* ui = services_.ui())
        if (Panel* view = ui->get_panel("world_view")) pane = view->rect;
    return conversation_layout(pane, static_cast<int>(entries.size()), font_sizes::small);
}

// Each path returns true, so the click goes no further. In an open conversation a button chooses,
// a click outside the panel leaves, and one on the panel beside the buttons does nothing.
bool TalkCommand::handle_click(int screen_x, int screen_y) {
    if (conversation_open()) {
        ConversationLayout l = layout();
        if (std::optional<int> button = conversation_button_at(l, screen_x, screen_y)) choose(static_cast<size_t>(*button));
        else if (!contains(l.panel, screen_x, screen_y)) deactivate();
        return true;
    }
    UI* ui = services_.ui();
    Panel* view = ui ? ui->get_panel("world_view") : nullptr;
    // No partner has been picked yet, so the click must name a tile; outside the world view it
    // cancels the command.
    if (!view || !services_.input_handler() || !contains(view->rect, screen_x, screen_y)) {
        deactivate();
        return true;
    }
    // The result can be ignored because perform posts its own refusals and deactivates on them.
    if (auto tile = services_.screen_tile(screen_x, screen_y)) perform(tile->first, tile->second);
    else deactivate();
    return true;
}

// Picks the partner and opens the menu. It returns true only when a conversation has started;
// otherwise a message is posted and the command ends.
bool TalkCommand::perform(int tile_x, int tile_y) {
    World* world = services_.world();
    Player* player = services_.player();
    AssetManager* assets = services_.assets();
    Area* here = world ? world->current_area() : nullptr;
    auto refuse = [this](const char* text) {
        services_.add_message(text);
        deactivate();
        return false;
    };
    if (!here || !player || !assets) return refuse("There's no one here to talk to.");
    // The distance uses the clicked coordinates, before they are resolved to an area that may be
    // another one.
    if (tile_distance(*player, tile_x, tile_y) > 1) return refuse("You're too far away to talk.");
    std::optional<World::LocalTile> tile = world->resolve_local_tile(here, tile_x, tile_y);
    if (!tile || !tile->area) return refuse("There's no one here to talk to.");
    RecordPtr mob;
    // The first perceived creature on the tile becomes the partner; unperceived ones are passed
    // over without a hint.
    for (const RecordPtr& m : creatures_on(*tile->area, tile->x, tile->y))
        if (perceives_creature(*player, m, *assets)) {
            mob = m;
            break;
        }
    if (!mob) return refuse("There's no one here to talk to.");

    // Drops the reply and highlight of an earlier talk before the new partner is set; called after
    // that, it would clear the partner again.
    end_conversation();
    partner = mob;
    rebuild_entries();
    bool offers = false;
    // The number of entries cannot tell whether there is anything to say, since Bye is always
    // among them, so the kinds are checked.
    for (const Entry& e : entries) offers |= e.kind == Entry::Kind::service || e.kind == Entry::Kind::quest;
    if (!offers && !has_topics(*mob)) {
        std::string line = The_mob(Entity(mob)) + " has nothing to say right now.";
        end_conversation();
        services_.add_message(line);
        deactivate();
        return false;
    }
    // Reached only once the creature has proved to have something to offer, so silent ones are not
    // recorded.
    if (Journal* journal = services_.journal()) journal->record_person(Entity(mob));
    // A click may arrive while the command is already active and waiting for a tile; the base
    // activation is then not repeated.
    if (!active) BaseCommand::activate();
    return true;
}

// The order set here is what the number keys follow: services, quest entries, topics, and Bye
// last. With a partner the list therefore holds at least one entry.
void TalkCommand::rebuild_entries() {
    entries.clear();
    if (!partner) return;
    const Json& mob = *partner;
    std::string behavior = get_str(mob, "behavior");
    // An offer without an open function is left out, since choosing it could do nothing. Without a
    // label function the behavior's own name is shown.
    for (const ServiceOffer& offer : service_offers)
        if (offer.behavior == behavior && offer.open)
            entries.push_back({Entry::Kind::service, offer.label ? offer.label(partner) : behavior, behavior});
    // Only these two roles ask the quest manager for entries. The action is kept as the entry's
    // code, which choose later passes back to it.
    if (behavior == ROLE_MOBMASTER || behavior == ROLE_QUESTMASTER)
        if (const QuestManager* quests = services_.quest_manager())
            for (const QuestMenuEntry& q : quests->menu_entries(behavior))
                entries.push_back({Entry::Kind::quest, q.label, q.action});
    if (const Json* topics = find_key(mob, "conversation"); topics && topics->is_object())
        for (const auto& [topic, reply] : topics->items()) entries.push_back({Entry::Kind::topic, topic, topic});
    entries.push_back({Entry::Kind::bye, "Bye", ""});
    // A quest action may leave fewer entries than the highlight pointed at.
    if (highlighted_ && *highlighted_ >= static_cast<int>(entries.size())) highlighted_.reset();
}

// Carries out the entry at this index and returns whether something was done. A missing partner or
// an index past the end is refused.
bool TalkCommand::choose(size_t index) {
    if (!partner || index >= entries.size()) return false;
    // Entry and partner are copied because the cases below may clear or rebuild the list and reset
    // the partner while both are still needed.
    Entry entry = entries[index];
    RecordPtr mob = partner;
    Entity who(mob);
    switch (entry.kind) {
        case Entry::Kind::quest:
            if (QuestManager* quests = services_.quest_manager()) quests->perform(entry.code);
            // The action may have changed what is on offer, so the menu is built again and the
            // conversation stays open.
            rebuild_entries();
            last_reply.clear();
            return true;
        case Entry::Kind::service:
            for (const ServiceOffer& offer : service_offers)
                if (offer.behavior == entry.code && offer.open) {
                    // The conversation is closed before the service opens. The local copy of the
                    // partner is what still holds the creature at that point.
                    deactivate();
                    offer.open(mob);
                    return true;
                }
            return false;
        case Entry::Kind::bye:
            services_.add_message("You end your conversation with " + the_mob(who) + ".");
            deactivate();
            return true;
        case Entry::Kind::topic: {
            // The reply is looked up again by topic, since the entry holds only the topic's name.
            // A missing, blank or non-text reply counts as no answer, and the menu stays open.
            const Json* topics = find_key(*mob, "conversation");
            const Json* reply = topics ? find_key(*topics, entry.code) : nullptr;
            std::string text = reply && reply->is_string() ? trim(reply->get<std::string>()) : "";
            if (text.empty()) {
                services_.add_message(The_mob(who) + " has nothing to say about that.");
                last_reply = "(no answer)";
                return true;
            }
            World* world = services_.world();
            std::optional<std::string_view> area_name;
            // Left unset without a current area. The view does not own the name, so it is used
            // only within this step.
            if (world && world->current_area()) area_name = world->current_area()->name;
            text = substitute_message_tokens(text, services_.player(), services_.assets(), who, area_name);
            services_.add_message(The_mob(who) + " says: \"" + text + "\"");
            last_reply = "\"" + text + "\"";
            return true;
        }
    }
    return false;
}

// Chooses a topic by name, ignoring case and outer spaces, so " Rumors " finds "rumors". Services,
// quest entries and Bye cannot be reached this way.
bool TalkCommand::say_topic(const std::string& topic) {
    std::string wanted = to_lower(trim(topic));
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == Entry::Kind::topic && to_lower(entries[i].label) == wanted) return choose(i);
    return false;
}

// Without a conversation each key is passed on. During one, the keys listed here are consumed even
// when they do nothing, so the movement keys do not reach other handlers.
bool TalkCommand::handle_key(SDL_Keycode key, bool repeat) {
    if (!conversation_open()) return false;
    const int count = static_cast<int>(entries.size());
    auto move = [this, count](int by) {
        if (count == 0) return true;
        // The first press lands on the first (down) or the last (up) entry; then it wraps around.
        int at = highlighted_ ? (*highlighted_ + by + count) % count : (by > 0 ? 0 : count - 1);
        highlighted_ = at;
        return true;
    };
    switch (key) {
        case SDLK_1: case SDLK_2: case SDLK_3: case SDLK_4: case SDLK_5:
        case SDLK_6: case SDLK_7: case SDLK_8: case SDLK_9: {
            // The 1 key is index 0, so entries past the ninth need the arrows or the mouse.
            // Repeats are ignored, or a held key could choose again from a rebuilt list.
            size_t index = static_cast<size_t>(key - SDLK_1);
            if (!repeat && index < entries.size()) choose(index);
            return true;
        }
        case SDLK_0:
            return true;
        case SDLK_UP: case SDLK_KP_8: case SDLK_LEFT: case SDLK_KP_4:
            return move(-1);
        case SDLK_DOWN: case SDLK_KP_2: case SDLK_RIGHT: case SDLK_KP_6:
            return move(1);
        case SDLK_KP_7: case SDLK_KP_9: case SDLK_KP_1: case SDLK_KP_3:
            return true;  // the diagonal steps wait too
        case SDLK_RETURN: case SDLK_KP_ENTER:
            if (!repeat && highlighted_) choose(static_cast<size_t>(*highlighted_));
            return true;
        case SDLK_ESCAPE:
            if (repeat) return true;
            // Escape goes through the Bye entry so that the farewell message is posted as for a
            // chosen Bye; the plain deactivation is a fallback for a list without one.
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].kind == Entry::Kind::bye) {
                    choose(i);
                    return true;
                }
            deactivate();
            return true;
        default:
            return false;
    }
}

void TalkCommand::update(int mouse_x, int mouse_y) {
    // Reset first, so that no stale index remains once the conversation has closed or the mouse
    // has left the buttons.
    hovered_.reset();
    if (conversation_open()) hovered_ = conversation_button_at(layout(), mouse_x, mouse_y);
}

void TalkCommand::draw(const Canvas& canvas, int mouse_x, int mouse_y) const {
    if (!active) return;
    if (conversation_open()) {
        std::vector<ConversationEntry> shown;
        // The flag sets services and quest entries apart from topics and Bye when the panel is
        // drawn.
        for (const Entry& e : entries)
            shown.push_back({e.label, e.kind == Entry::Kind::service || e.kind == Entry::Kind::quest});
        std::string title = "Talk with " + cap_first(get_str(*partner, "name", "someone"));
        draw_conversation_panel(canvas, layout(), title, last_reply, shown, hovered_, highlighted_);
    }
    // Called after the panel, so what the base class draws comes on top of it.
    BaseCommand::draw(canvas, mouse_x, mouse_y);
}

}  // namespace tw
