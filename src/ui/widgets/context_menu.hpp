#pragma once
// The right-click menu of a pack item, a worn item or a skill (on the skill bar or in the skill menu):
// which options the target offers (pure tables, tested headless), where the menu stands (at the pointer,
// moved left or up to stay inside the window), and what a press does. Every press, inside or outside,
// closes the menu and forgets its target, so a later menu can never act on a stale one. The item actions
// are the item manager's; viewing, closing the inventory and the skill bar are reached through the
// callbacks its owner sets.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "skills/skill_types.hpp"
#include "ui/canvas.hpp"
#include "ui/skill_bar.hpp"

namespace tw {

class AssetManager;
class GameServices;

inline constexpr int CONTEXT_MENU_WIDTH = 120;
inline constexpr int CONTEXT_MENU_ROW = 30;      // option pitch
inline constexpr int CONTEXT_MENU_BAR = 25;      // option bar height
inline constexpr int CONTEXT_MENU_PAD = 5;

// Whether the item offers "Use" (a usable type, or attached skills) and "Equip" (a wear location other
// than "none"; without one, a WEAPON, ARMOR or JEWELRY).
bool item_offers_use(const AssetManager& assets, const Json& item);
bool item_offers_equip(const Json& item);
// The options of a pack item, a worn item, and a skill.
std::vector<std::string> pack_item_options(bool usable, bool wearable);
std::vector<std::string> worn_item_options(bool usable);
std::vector<std::string> skill_options(bool on_bar, bool auto_usable, bool auto_flagged);
// The menu's rectangle for `count` options opened at (x, y) in a window: its top-left at the pointer,
// moved left or up so it stays inside.
SDL_Rect context_menu_rect(int x, int y, size_t count, int screen_width, int screen_height);
// The option under a point (none outside the options).
std::optional<size_t> context_menu_option_at(const SDL_Rect& rect, size_t count, int x, int y);

class ContextMenu {
public:
    explicit ContextMenu(GameServices* services) : services_(services) {}

    bool active = false;
    SDL_Rect rect{0, 0, CONTEXT_MENU_WIDTH, 0};
    std::vector<std::string> options;
    // The target: an item (from the pack, or worn in `target_slot`), or a skill-bar entry or a skill.
    std::string target_item;
    std::string target_slot;
    bool target_worn = false;
    std::optional<BarEntry> target_skill;
    int target_bar_slot = -1;

    // Set by the owner: what View opens, how the inventory closes, and what must forget its hover
    // when a menu opens (every tooltip).
    std::function<void(const std::string& item_id)> on_view_item;
    std::function<void(const SkillPtr& skill)> on_view_skill;
    std::function<void()> on_close_inventory;
    std::function<void()> on_opened;

    void show_for_item(const std::string& item_id, int x, int y, bool from_equipment = false);
    void show_for_equipment(const std::string& slot, const std::string& item_id, int x, int y);
    void show_for_skill(const BarEntry& skill, int x, int y, bool on_bar, int slot_index = -1);
    // A mouse press while open: runs the option under it (if any) and closes. True when it was open.
    bool handle_click(int x, int y);
    // Runs an option by its label, as a press on it would, and closes (the driver and tests).
    void choose(const std::string& option);
    void dismiss();
    void draw(const Canvas& canvas) const;

private:
    void open_at(int x, int y);
    void run(const std::string& option);
    void run_for_skill(const std::string& option);
    void run_for_item(const std::string& option);

    GameServices* services_;
};

}  // namespace tw
