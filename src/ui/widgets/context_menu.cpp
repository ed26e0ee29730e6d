/*
 * Builds, places, draws and carries out the pop-up menu for a pack item, a worn item or a skill.
 * The free functions decide which options a target offers and turn coordinates into a rectangle or
 * a row, while the methods hold the target and act on it. Each show method first clears the
 * previous target, then fills the options, then opens, because the rectangle's height comes from
 * the option count. Option labels double as command names: the strings built here are the ones the
 * run methods compare, so both must change together.
 */
#include "ui/widgets/context_menu.hpp"

#include <algorithm>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/item_type_registry.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

// An item qualifies by its registered type or by a truthy "skills" field, so an item of a
// non-usable type that carries skills still gets "Use".
bool item_offers_use(const AssetManager& assets, const Json& item) {
    if (is_usable_type(assets, to_upper(get_str(item, "item_type")))) return true;
    const Json* skills = find_key(item, "skills");
    return skills && is_truthy(*skills);
}

// A stated wear location settles the question before the type is looked at: " None " is trimmed
// and lowered to "none" and refuses even a WEAPON. The type counts only when the location is
// empty.
bool item_offers_equip(const Json& item) {
    std::string wear = to_lower(trim(get_str(item, "wear_location")));
    if (!wear.empty()) return wear != "none";
    std::string type = to_upper(get_str(item, "item_type"));
    return type == "WEAPON" || type == "ARMOR" || type == "JEWELRY";
}

std::vector<std::string> pack_item_options(bool usable, bool wearable) {
    std::vector<std::string> out{"View"};
    if (usable) out.push_back("Use");
    if (wearable) out.push_back("Equip");
    out.push_back("Drop");
    out.push_back("Sacrifice");
    return out;
}

std::vector<std::string> worn_item_options(bool usable) {
    std::vector<std::string> out{"View"};
    if (usable) out.push_back("Use");
    out.push_back("Unequip");
    return out;
}

// `auto_flagged` matters only when `auto_usable` is true. A skill off the bar that cannot auto-use
// offers just "View".
std::vector<std::string> skill_options(bool on_bar, bool auto_usable, bool auto_flagged) {
    std::vector<std::string> out;
    if (on_bar) out.push_back("Use");
    out.push_back("View");
    if (auto_usable) out.push_back(auto_flagged ? "Disable Auto-use" : "Enable Auto-use");
    if (on_bar) out.push_back("Remove");
    return out;
}

SDL_Rect context_menu_rect(int x, int y, size_t count, int screen_width, int screen_height) {
    SDL_Rect r{x, y, CONTEXT_MENU_WIDTH, static_cast<int>(count) * CONTEXT_MENU_ROW + 2 * CONTEXT_MENU_PAD};
    if (r.x + r.w > screen_width) r.x = screen_width - r.w;
    if (r.y + r.h > screen_height) r.y = screen_height - r.h;
    // Clamping to zero comes last, so a menu larger than the screen keeps its top left corner
    // visible and overflows to the right or below. If the menu were 200 wide, opening it at x =
    // 900 on a 1024 screen would move it to 824.
    r.x = std::max(0, r.x);
    r.y = std::max(0, r.y);
    return r;
}

std::optional<size_t> context_menu_option_at(const SDL_Rect& rect, size_t count, int x, int y) {
    if (!contains(rect, x, y)) return std::nullopt;
    int dy = y - rect.y - CONTEXT_MENU_PAD;
    // The top padding must be refused before dividing: integer division rounds toward zero, so a
    // `dy` of -1 would otherwise give row 0 and pick the first option.
    if (dy < 0) return std::nullopt;
    size_t row = static_cast<size_t>(dy / CONTEXT_MENU_ROW);
    // The bottom padding lies inside the rectangle but divides to `count` or more, which is no
    // option.
    if (row >= count) return std::nullopt;
    return row;
}

void ContextMenu::open_at(int x, int y) {
    if (on_opened) on_opened();
    // Without services the menu is kept inside an assumed 1024 x 768 screen.
    int w = services_ ? services_->screen_width() : 1024;
    int h = services_ ? services_->screen_height() : 768;
    rect = context_menu_rect(x, y, options.size(), w, h);
    active = true;
}

void ContextMenu::show_for_item(const std::string& item_id, int x, int y, bool from_equipment) {
    dismiss();
    RecordPtr data = services_ ? services_->get_item_data(item_id) : nullptr;
    AssetManager* assets = services_ ? services_->assets() : nullptr;
    // Without services, item data or assets the item counts as not usable, and the menu still
    // opens with the remaining options.
    bool usable = data && assets && item_offers_use(*assets, *data);
    if (from_equipment) {
        options = worn_item_options(usable);
        target_worn = true;
    } else {
        options = pack_item_options(usable, data && item_offers_equip(*data));
    }
    target_item = item_id;
    open_at(x, y);
}

void ContextMenu::show_for_equipment(const std::string& slot, const std::string& item_id, int x, int y) {
    show_for_item(item_id, x, y, true);
    // Set after the call, since show_for_item begins with dismiss, which empties the slot.
    target_slot = slot;
}

void ContextMenu::show_for_skill(const BarEntry& skill, int x, int y, bool on_bar, int slot_index) {
    dismiss();
    bool auto_usable = skill.skill && is_auto_usable(*skill.skill);
    bool flagged = false;
    if (auto_usable && services_ && services_->player())
        flagged = services_->player()->auto_use_skills.count(skill.skill->skill_id) > 0;
    options = skill_options(on_bar, auto_usable, flagged);
    target_skill = skill;
    target_bar_slot = slot_index;
    open_at(x, y);
}

// An open menu consumes every click, including one outside it. A click that hits no row, padding
// included, closes the menu.
bool ContextMenu::handle_click(int x, int y) {
    if (!active) return false;
    std::optional<size_t> row = context_menu_option_at(rect, options.size(), x, y);
    if (row) choose(options[*row]);
    else dismiss();
    return true;
}

void ContextMenu::choose(const std::string& option) {
    if (!active) return;
    // The target is taken and the menu forgotten before anything runs: whatever the option opens
    // (another menu, a details window) starts from a closed menu.
    ContextMenu taken = *this;
    dismiss();
    taken.active = true;
    taken.run(option);
}

void ContextMenu::dismiss() {
    active = false;
    options.clear();
    target_item.clear();
    target_slot.clear();
    target_worn = false;
    target_skill.reset();
    // -1 means no bar slot, which "Remove" refuses.
    target_bar_slot = -1;
}

// Ignores an option the menu did not offer, and does nothing without services, so the two handlers
// below can use `services_` unchecked. A skill target takes precedence over an item.
void ContextMenu::run(const std::string& option) {
    if (std::find(options.begin(), options.end(), option) == options.end() || !services_) return;
    if (target_skill) run_for_skill(option);
    else if (!target_item.empty()) run_for_item(option);
}

void ContextMenu::run_for_skill(const std::string& option) {
    const BarEntry& entry = *target_skill;
    SkillBar* bar = services_->skill_bar();
    Player* player = services_->player();
    if (option == "Use") {
        if (bar) bar->use_entry(entry);
    } else if (option == "View") {
        // A bar entry can hold a skill or an item, and each opens its own details window.
        if (entry.skill && on_view_skill) on_view_skill(entry.skill);
        else if (entry.item && on_view_item) on_view_item(entry.item_id);
    } else if (option == "Enable Auto-use" && entry.skill && player) {
        player->auto_use_skills.insert(entry.skill->skill_id);
        services_->add_message(entry.skill->name + " will re-cast itself when it wears off (out of combat; needs the mana).");
    } else if (option == "Disable Auto-use" && entry.skill && player) {
        player->auto_use_skills.erase(entry.skill->skill_id);
        services_->add_message(entry.skill->name + " auto-use disabled.");
    } else if (option == "Remove" && bar && target_bar_slot >= 0) {
        bar->manual_mode = true;
        bar->clear_slot(target_bar_slot);
    }
}

void ContextMenu::run_for_item(const std::string& option) {
    ItemManager* items = services_->item_manager();
    if (option == "Use") {
        services_->perform_action("use_item:" + target_item);
        // The inventory closes whatever came of the use, as no result is checked.
        if (on_close_inventory) on_close_inventory();
    } else if (option == "View") {
        // "Use" and "View" are handled ahead of the null check because they need no item manager;
        // the options after it do.
        if (on_view_item) on_view_item(target_item);
    } else if (!items) {
        return;
    } else if (option == "Equip") {
        items->equip_item(target_item);
    } else if (option == "Drop") {
        items->drop_item(target_item);
    } else if (option == "Sacrifice") {
        items->sacrifice_item(target_item);
    } else if (option == "Unequip") {
        // The slot is empty when a worn item's menu was opened through show_for_item directly
        // rather than show_for_equipment.
        if (target_slot.empty()) services_->add_message("Error: No equipment slot specified");
        else items->direct_unequip(target_slot, target_item);
    }
}

void ContextMenu::draw(const Canvas& canvas) const {
    if (!active || !canvas.renderer) return;
    draw::fill_rect(canvas.renderer, rect, colors::panel_bg);
    draw::frame_rect(canvas.renderer, rect, colors::panel_border, 2);
    for (size_t i = 0; i < options.size(); ++i) {
        // Rows are spaced by the same padding and row height that context_menu_option_at divides
        // by; changing one alone would make clicks land on the wrong option.
        SDL_Rect bar{rect.x + CONTEXT_MENU_PAD, rect.y + CONTEXT_MENU_PAD + static_cast<int>(i) * CONTEXT_MENU_ROW,
                     rect.w - 2 * CONTEXT_MENU_PAD, CONTEXT_MENU_BAR};
        draw::fill_rect(canvas.renderer, bar, colors::button_normal);
        if (canvas.text) {
            int lh = canvas.text->line_height(font_sizes::normal);
            canvas.text->draw_centered(options[i], bar.x + bar.w / 2, bar.y + (bar.h - lh) / 2, colors::text_normal,
                                       font_sizes::normal);
        }
    }
}

}  // namespace tw
