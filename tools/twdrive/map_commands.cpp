// Driver commands for the map commands: Look at a tile, Talk to the creature on a tile (and pick a
// topic or an entry of the open conversation), and Attack a tile. Each answers with the message-log
// lines it added; Talk answers with the conversation as the panel shows it.
#include <stdexcept>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "commands/attack_command.hpp"
#include "commands/look_command.hpp"
#include "commands/talk_command.hpp"
#include "data/utilities.hpp"
#include "driver.hpp"

namespace twdrive {

namespace {

tw::TalkCommand& talk(Driver& d) {
    tw::TalkCommand* t = d.game().talk_command();
    if (!t) throw std::invalid_argument("the game has no Talk command");
    return *t;
}

// The open conversation: who, the entries top to bottom (with their kind), the reply box.
Answer conversation(Driver& d) {
    tw::TalkCommand& t = talk(d);
    Answer a;
    a["open"] = t.conversation_open();
    a["with"] = t.partner ? Answer(tw::get_str(*t.partner, "name")) : Answer(nullptr);
    Answer topics = Answer::array(), entries = Answer::array();
    for (const tw::TalkCommand::Entry& e : t.entries) {
        const char* kind = e.kind == tw::TalkCommand::Entry::Kind::service ? "service"
                           : e.kind == tw::TalkCommand::Entry::Kind::quest ? "quest"
                           : e.kind == tw::TalkCommand::Entry::Kind::topic ? "topic"
                                                                            : "bye";
        entries.push_back(Answer{{"label", e.label}, {"kind", kind}});
        if (e.kind == tw::TalkCommand::Entry::Kind::topic) topics.push_back(e.label);
    }
    a["topics"] = topics;
    a["entries"] = entries;
    a["reply"] = t.last_reply;
    a["highlighted"] = t.highlighted() ? Answer(*t.highlighted()) : Answer(nullptr);
    return a;
}

Answer look(Driver& d, const Args& args) {
    int64_t x = int_arg(args, 0, "x"), y = int_arg(args, 1, "y");
    tw::LookCommand* look = d.game().look_command();
    if (!look) return error("the game has no Look command");
    uint64_t serial = d.game().message_serial();
    look->perform(static_cast<int>(x), static_cast<int>(y));
    Answer a;
    a["ok"] = true;
    a["messages"] = messages_since(d.game(), serial);
    return a;
}

Answer talk_to(Driver& d, const Args& args) {
    int64_t x = int_arg(args, 0, "x"), y = int_arg(args, 1, "y");
    uint64_t serial = d.game().message_serial();
    d.game().close_all_world_panels();
    bool ok = talk(d).perform(static_cast<int>(x), static_cast<int>(y));
    Answer a = conversation(d);
    a["ok"] = ok;
    a["messages"] = messages_since(d.game(), serial);
    return a;
}

Answer say_topic(Driver& d, const Args& args) {
    if (args.empty()) return error("missing argument <name>");
    std::string topic;
    for (const std::string& word : args) topic += (topic.empty() ? "" : " ") + word;
    tw::TalkCommand& t = talk(d);
    if (!t.conversation_open()) return error("no conversation is open");
    uint64_t serial = d.game().message_serial();
    bool ok = t.say_topic(topic);
    if (!ok) {
        // Any other entry of the panel by its label: a quest action, a service, or Bye.
        for (size_t i = 0; i < t.entries.size() && !ok; ++i)
            if (tw::to_lower(t.entries[i].label) == tw::to_lower(topic)) ok = t.choose(i);
    }
    if (!ok) return error("no such topic: " + topic);
    Answer a = conversation(d);
    a["ok"] = true;
    a["messages"] = messages_since(d.game(), serial);
    return a;
}

Answer attack(Driver& d, const Args& args) {
    int64_t x = int_arg(args, 0, "x"), y = int_arg(args, 1, "y");
    tw::AttackCommand* command = d.game().attack_command();
    if (!command) return error("the game has no Attack command");
    uint64_t serial = d.game().message_serial();
    bool done = command->perform(static_cast<int>(x), static_cast<int>(y));
    // The fight as `fight` shows it, plus whether the command acted.
    Answer a = fight_answer(d);
    a["done"] = done;
    a["started"] = done;
    a["messages"] = messages_since(d.game(), serial);
    return a;
}

// The world view's hover card for a tile, as the player sees it once the pointer has rested there.
Answer hover(Driver& d, const Args& args) {
    int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
    tw::LookCommand* look = d.game().look_command();
    if (!look) return error("the game has no Look command");
    Answer lines = Answer::array();
    for (const tw::HoverLine& line : look->hover_card(x, y)) {
        const char* tone = line.tone == tw::HoverTone::title ? "title" : line.tone == tw::HoverTone::danger ? "danger" : "plain";
        lines.push_back({{"text", line.text}, {"tone", tone}});
    }
    return Answer{{"ok", true}, {"x", x}, {"y", y}, {"lines", lines}};
}

}  // namespace

void add_map_commands(Driver& driver) {
    driver.add("look", "look <x> <y>", look);
    driver.add("hover", "hover <x> <y>", hover);
    driver.add("talk", "talk <x> <y>", talk_to);
    driver.add("say_topic", "say_topic <name>", say_topic);
    driver.add("attack", "attack <x> <y>", attack);
}

}  // namespace twdrive
