/*
 * Tracks one drag at a time and settles what its release does to the worn equipment or the skill
 * bar. A start method fills the drag fields, `draw` paints from them each time it is called, and
 * `handle_drop` reads them, picks a target and ends in `stop_drag`, which empties them. Screen
 * positions come only from the callbacks and the skill bar, so `drop_on_slot` works on slot names
 * alone. That function changes the player's equipment map directly for moves and swaps between
 * worn slots, and leaves equipping from the pack to the item manager.
 */
#include "ui/drag_manager.hpp"

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

constexpr const char* HELD_BY_TWO_HANDED = "That slot is held by a two-handed weapon. Unequip it first.";

// The record a worn entry's bonuses are read from.
RecordPtr worn_record(GameServices& game, const RecordPtr& entry) {
    if (!entry || is_two_handed_lock(entry)) return nullptr;
    // An entry that carries `item_type` is already a full record and is used as it stands; any
    // other entry is looked up by its id.
    if (entry->is_object() && entry->contains("item_type")) return entry;
    return game.get_item_data(get_item_id(entry));
}

}  // namespace

bool slot_accepts_item(GameServices& game, const Json& item, const std::string& slot) {
    Player* player = game.player();
    AssetManager* assets = game.assets();
    // Without a player or the assets the race rule cannot be checked, so the answer is no; a
    // missing item manager only skips the off-hand rule below.
    if (!player || !assets || !assets->can_equip_to_slot(player->race, item, slot)) return false;
    ItemManager* items = game.item_manager();
    return !items || items->offhand_weapon_gate(item, slot).allowed;
}

bool drop_on_slot(GameServices& game, const std::string& item_id, const std::string& from_slot, const std::string& to_slot) {
    RecordPtr data = game.get_item_data(item_id);
    if (!data) {
        game.add_message("Cannot find data for item " + item_id);
        return false;
    }
    ItemManager* items = game.item_manager();
    Player* player = game.player();
    if (!items || !player) return false;
    if (from_slot.empty()) return items->equip_item_to_slot(item_id, to_slot);
    // Dropping an item back on its own slot changes nothing and gives no message. The move further
    // down also relies on the two slots differing, since it fills one and then empties the other.
    if (from_slot == to_slot) return false;

    EquipmentMap& worn = player->equipment;
    // Counting first keeps the lookup from inserting an empty entry. A slot that is absent and one
    // that holds null both count as free.
    RecordPtr target = worn.count(to_slot) ? worn[to_slot] : nullptr;
    if (is_two_handed_lock(target)) {
        game.add_message(HELD_BY_TWO_HANDED);
        return false;
    }
    // A two-handed weapon holds its pair of hands; it is not moved hand by hand.
    AssetManager* assets = game.assets();
    if (!assets || !assets->can_equip_to_slot(player->race, *data, to_slot) || is_two_handed_item(*data)) {
        game.add_message("Cannot equip this item in the " + to_slot + " slot.");
        return false;
    }
    // Asked apart from the race check, unlike in `slot_accepts_item`, so that the player sees the
    // gate's own message.
    if (GateResult gate = items->offhand_weapon_gate(*data, to_slot); !gate.allowed) {
        game.add_message(gate.message);
        return false;
    }
    RecordPtr moving = worn.count(from_slot) ? worn[from_slot] : nullptr;
    // The slot must still hold the item the drag began with; if it was emptied or changed
    // meanwhile, nothing moves.
    if (!moving || get_item_id(moving) != item_id) return false;
    if (!target) {
        // The same item stays worn, so its bonuses are left alone. The old slot keeps its key with
        // a null entry.
        worn[to_slot] = moving;
        worn[from_slot] = nullptr;
        game.add_message("Moved item to " + to_slot + " slot.");
        return true;
    }
    RecordPtr other = worn_record(game, target);
    // The dragged item has already passed for `to_slot`; a swap also needs the displaced item to
    // fit `from_slot`. For example, if A may go where B is but B may not go where A was, both stay
    // put.
    if (!other || is_two_handed_item(*other) || !slot_accepts_item(game, *other, from_slot)) {
        game.add_message("Cannot swap these items.");
        return false;
    }
    RecordPtr mine = worn_record(game, moving);
    // Both items' bonuses come off before the slots change and go back on afterwards, one removal
    // and one application for each. The map receives the original entries, not the looked-up
    // records, so an entry keeps its form.
    player->remove_item_bonuses(mine.get());
    player->remove_item_bonuses(other.get());
    worn[to_slot] = moving;
    worn[from_slot] = target;
    player->apply_item_bonuses(mine.get());
    player->apply_item_bonuses(other.get());
    game.add_message("Swapped items between slots.");
    return true;
}

void DragManager::start_item_drag(const std::string& id, const std::string& from_source, int index,
                                  const std::string& from_slot, SDL_Point at) {
    // Clearing first leaves no record from an earlier drag, which `handle_drop` would otherwise
    // prefer over the item id. The string arguments are references read after this call, so they
    // must not refer to this manager's own fields.
    stop_drag();
    dragging = true;
    item_id = id;
    source = from_source;
    pack_index = index;
    slot = from_slot;
    pointer = at;
}

void DragManager::start_record_drag(const DragData& data, SDL_Point at) {
    stop_drag();
    dragging = true;
    record = data;
    source = data.source.empty() ? "skill_menu" : data.source;
    pointer = at;
}

void DragManager::stop_drag() {
    dragging = false;
    item_id.clear();
    record.reset();
    source.clear();
    slot.clear();
    pack_index = -1;
    // Runs on every stop, including the one at the start of each new drag and a release with no
    // drag under way.
    if (clear_pressed) clear_pressed();
}

std::optional<std::string> DragManager::is_over_equipment_slot(SDL_Point at) const {
    return slot_at ? slot_at(at.x, at.y) : std::nullopt;
}

bool DragManager::is_over_inventory(SDL_Point at) const { return over_inventory && over_inventory(at.x, at.y); }

bool DragManager::handle_drop(SDL_Point at) {
    if (!dragging || !services_) {
        stop_drag();
        return false;
    }
    bool done = false;
    SkillBar* bar = services_->skill_bar();
    if (record) {
        // The bar gets a reference to the stored record, so the drag may be stopped only after
        // this call.
        done = bar && bar->handle_skill_drop(at.x, at.y, *record);
        stop_drag();
        return done;
    }
    // Copies, because `stop_drag` empties the fields and the calls below take the strings by
    // reference.
    std::string id = item_id, from = source, from_slot = slot;
    RecordPtr data = services_->get_item_data(id);
    if (data && bar && is_truthy(*data, "skills")) {
        DragData offer{"item", nullptr, id, data, "inventory"};
        // An item released off the bar, or refused by it, goes on to the worn slots and the
        // inventory.
        if (bar->slot_at(at.x, at.y) && bar->handle_skill_drop(at.x, at.y, offer)) {
            stop_drag();
            return true;
        }
    }
    if (std::optional<std::string> target = is_over_equipment_slot(at)) {
        // An empty origin tells `drop_on_slot` that the item comes from the pack, so a slot name
        // counts only for an equipment drag.
        done = drop_on_slot(*services_, id, from == "equipment" ? from_slot : std::string(), *target);
    } else if (is_over_inventory(at) && from == "equipment") {
        if (ItemManager* items = services_->item_manager()) done = items->unequip_item(from_slot);
    }
    stop_drag();
    return done;
}

void DragManager::draw(const Canvas& canvas) const {
    if (!dragging || !canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    // Centres the 40 by 40 item box on the pointer: at (100, 100) it covers 80 to 120 both ways.
    // The skill tile shares this corner but is 50 wide, so it reaches further right.
    int x = pointer.x - 20, y = pointer.y - 20;
    if (record && record->skill) {
        SDL_Rect tile{x, y, 50, 35};
        draw::fill_rect(r, tile, colors::button_normal);
        draw::fill_rect(r, tile, rgb(255, 255, 255, 128));
        draw::frame_rect(r, tile, colors::text_highlight, 3);
        std::string name = record->skill->name;
        // Cuts at eight bytes to fit the narrow tile: "Fireballs" becomes "Fireball...".
        if (name.size() > 8) name = name.substr(0, 8) + "...";
        if (canvas.text) canvas.text->draw_centered(name, x + 25, y + 10, colors::black, font_sizes::tiny + 2);
        return;
    }
    // A record without a skill is an item assignment and is drawn like a plain item, from its own
    // id.
    std::string id = record ? record->item_id : item_id;
    RecordPtr data = services_ ? services_->get_item_data(id) : nullptr;
    Color fill = colors::item_misc;
    // The question mark and the grey fill remain when the item's data or display data cannot be
    // had.
    std::string letter = "?";
    AssetManager* assets = services_ ? services_->assets() : nullptr;
    std::optional<Json> shown = data && assets ? assets->get_item_display_data(id, services_->player()) : std::nullopt;
    if (shown) {
        // An item the player cannot perceive drags as the grey, masked thing it shows as.
        Rgb c = AssetManager::get_item_color(*data);
        fill = get_bool(*shown, "imperceptible") ? colors::item_misc : rgb(c.r, c.g, c.b);
        std::string name = get_str(*shown, "name");
        if (!name.empty()) letter = to_upper(name.substr(0, 1));
    }
    SDL_Rect box{x, y, 40, 40};
    draw::fill_rect(r, box, fill);
    draw::frame_rect(r, box, colors::black, 1);
    if (canvas.text)
        canvas.text->draw_centered(letter, x + 20, y + (40 - canvas.text->line_height(font_sizes::normal)) / 2, colors::black,
                                   font_sizes::normal);
}

}  // namespace tw
