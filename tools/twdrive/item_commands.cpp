// Driver commands for items: the pack and worn gear with ids, picking up, dropping, sacrificing,
// wearing and taking off, opening doors and containers, putting into and taking out of containers,
// lock picking, and using an item (at a tile for a targeted one). Each action answers with its own
// success as "ok" and the message-log lines it added.
#include <cstdlib>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "driver.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// A maintainer reading the answer should expect three shapes: null for no record, a lone
// two_handed_lock entry, or the full set of item fields.
Answer item_entry(tw::Game& g, const tw::RecordPtr& item) {
    if (!item) return nullptr;
    Answer a;
    if (tw::is_two_handed_lock(item)) {
        a["two_handed_lock"] = tw::get_str(*item, "_two_handed_lock");
        return a;
    }
    std::string id = tw::get_item_id(item);
    a["id"] = id;
    a["name"] = tw::item_name(*item, id);
    a["type"] = tw::item_type_of(*item);
    // Charges and cooldown appear only when the game has an item skill manager and the record has
    // a "skills" key. Charges are asked for index 0, the same index that use_item passes for a
    // targeted use.
    if (tw::ItemSkillManager* skills = g.item_skill_manager(); skills && item->contains("skills")) {
        a["charges"] = skills->get_current_charges(id, 0);
        a["cooldown"] = skills->category_cooldown_remaining(*item);
    }
    return a;
}

// Built from the live player on each call, this gives more per item than the player command does,
// which stops at id and name.
Answer pack_answer(tw::Game& g) {
    tw::Player& p = g.player();
    Answer a;
    a["ok"] = true;
    Answer pack = Answer::array();
    for (const tw::RecordPtr& item : p.inventory) pack.push_back(item_entry(g, item));
    a["pack"] = pack;
    Answer worn = Answer::object();
    for (const auto& [slot, item] : p.equipment) worn[slot] = item_entry(g, item);
    a["worn"] = worn;
    a["money"] = p.money;
    return a;
}

// Runs one item action and answers with its result and the lines it added.
template <typename Action>
Answer act(Driver& d, Action action) {
    tw::Game& g = d.game();
    // The serial has to be taken before the action runs, since the answer holds just the lines
    // added after it. A refused action therefore answers with "ok" false and its messages, not
    // with an "error" text.
    uint64_t serial = g.message_serial();
    bool done = action(*g.item_manager());
    Answer a;
    a["ok"] = done;
    a["messages"] = messages_since(g, serial);
    return a;
}

// Throwing std::invalid_argument lets execute append the usage text, as with int_arg. Command
// lines are split at whitespace, so an id typed there cannot contain a space.
std::string text_arg(const Args& args, size_t index, const char* name) {
    if (index >= args.size()) throw std::invalid_argument(std::string("missing argument <") + name + ">");
    return args[index];
}

// The container on a tile of the current area within the player's reach, or an answer saying why not.
std::string container_at(tw::Game& g, int64_t x, int64_t y, std::string& refusal) {
    tw::Area* area = g.world().current_area();
    const tw::Player& p = g.player();
    if (!area) {
        refusal = "No area loaded.";
        return {};
    }
    // Reach is the larger of the two axis distances, so diagonals count as one step. From (5, 5) a
    // container at (6, 6) gives 1 and is allowed, while (7, 5) gives 2 and is refused. The
    // player's own tile gives 0 and passes.
    if (std::max(std::abs(x - p.x), std::abs(y - p.y)) > 1) {
        refusal = "That's too far away to reach.";
        return {};
    }
    // The first match in list order wins when several containers share the tile. Items with a
    // container_id set are passed over, and an item without grid coordinates reads as -1.
    for (const tw::RecordPtr& item : area->items)
        if (item && tw::item_type_of(*item) == "CONTAINER" && tw::get_int(*item, "grid_x", -1) == x &&
            tw::get_int(*item, "grid_y", -1) == y && !tw::is_truthy(*item, "container_id"))
            return tw::get_item_id(item);
    refusal = "There's nothing there to open.";
    return {};
}

Answer container_action(Driver& d, const Args& args, bool put) {
    // All arguments are parsed before act starts, so a bad one throws before the action touches
    // the game.
    std::string id = text_arg(args, 0, "item id");
    int64_t x = int_arg(args, 1, "x"), y = int_arg(args, 2, "y");
    return act(d, [&](tw::ItemManager& items) {
        std::string refusal;
        std::string box = container_at(d.game(), x, y, refusal);
        if (box.empty()) {
            // The refusal goes into the message log inside the action, after act took its serial,
            // so it comes back in "messages" like the game's own lines.
            d.game().add_message(refusal);
            return false;
        }
        // The two calls take their ids in opposite order: item then container for putting in,
        // container then item for taking out.
        return put ? items.put_item_in_container(id, box) : items.get_item_from_container(box, id);
    });
}

}  // namespace

void add_item_commands(Driver& driver) {
    driver.add("pack", "pack", [](Driver& d, const Args&) { return pack_answer(d.game()); });

    driver.add("get", "get <x> <y> [item id]", [](Driver& d, const Args& args) {
        int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
        // Without a third word the id stays empty and get_at receives it that way.
        std::string id = args.size() > 2 ? args[2] : std::string();
        return act(d, [&](tw::ItemManager& items) { return items.get_at(x, y, id); });
    });

    driver.add("drop", "drop <item id>", [](Driver& d, const Args& args) {
        std::string id = text_arg(args, 0, "item id");
        return act(d, [&](tw::ItemManager& items) { return items.drop_item(id); });
    });

    driver.add("sacrifice", "sacrifice <item id>", [](Driver& d, const Args& args) {
        std::string id = text_arg(args, 0, "item id");
        return act(d, [&](tw::ItemManager& items) { return items.sacrifice_item(id); });
    });

    driver.add("wear", "wear <item id> [slot]", [](Driver& d, const Args& args) {
        std::string id = text_arg(args, 0, "item id");
        return act(d, [&](tw::ItemManager& items) {
            // A second word picks the call that names a slot; without it, the choice of slot is
            // left to equip_item.
            return args.size() > 1 ? items.equip_item_to_slot(id, args[1]) : items.equip_item(id);
        });
    });

    driver.add("remove", "remove <slot>", [](Driver& d, const Args& args) {
        std::string slot = text_arg(args, 0, "slot");
        return act(d, [&](tw::ItemManager& items) { return items.unequip_item(slot); });
    });

    driver.add("open", "open <x> <y>", [](Driver& d, const Args& args) {
        int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
        return act(d, [&](tw::ItemManager& items) { return items.open_at(x, y); });
    });

    driver.add("put", "put <item id> <x> <y>", [](Driver& d, const Args& args) { return container_action(d, args, true); });
    driver.add("take", "take <item id> <x> <y>", [](Driver& d, const Args& args) { return container_action(d, args, false); });

    driver.add("pick", "pick <x> <y>", [](Driver& d, const Args& args) {
        int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
        return act(d, [&](tw::ItemManager& items) {
            // The skill is checked before the lock is tried, so a player without it gets this
            // message whatever stands on the tile.
            if (!items.knows_lock_picking()) {
                d.game().add_message("You don't know how to pick locks.");
                return false;
            }
            return items.pick_lock_at(x, y);
        });
    });

    driver.add("use_item", "use_item <item id> [x y]", [](Driver& d, const Args& args) {
        std::string id = text_arg(args, 0, "item id");
        // One extra word is enough to choose the targeted form, so giving x without y throws for
        // the missing y and does not fall back to the untargeted use.
        if (args.size() > 1) {
            int64_t x = int_arg(args, 1, "x"), y = int_arg(args, 2, "y");
            return act(d, [&](tw::ItemManager&) {
                tw::ItemSkillManager* skills = d.game().item_skill_manager();
                // A game without an item skill manager gives false here, which answers "ok" false.
                return skills && skills->use_item_skill(id, 0, std::make_pair(x, y));
            });
        }
        // The same path as a click in the pack: a targeted item then waits for its tile.
        return act(d, [&](tw::ItemManager&) { return d.game().perform_action("use_item:" + id); });
    });
}

}  // namespace twdrive
