#pragma once
// The use panel as it stands until the full one arrives: drawn in place of the equipment panel while
// (U)se is active, it lists what the character can use right now (active skills it knows, pack items
// that carry item skills) or says there is nothing, and tells how to close it. It answers what to show;
// it does not use anything, take clicks or pause the clock (the action manager and the clock do).
#include <string>
#include <vector>

#include "ui/canvas.hpp"

namespace tw {

class ItemSkillManager;
class Player;
class SkillManager;

// One line of the panel: a name and a short note (cost, cooldown, uses left).
struct UseEntry {
    std::string name;
    std::string note;
};

struct UseList {
    std::vector<UseEntry> skills;
    std::vector<UseEntry> items;
    bool empty() const { return skills.empty() && items.empty(); }
};

inline constexpr const char* USE_PANEL_TITLE = "Use";
inline constexpr const char* USE_NOTHING_LINE = "You have nothing to use.";
inline constexpr const char* USE_CLOSE_LINE = "Press U or Escape to close.";

// The active skills the character knows (kit order) and the pack items with item skills (pack order).
// Either manager may be missing; its part of the list is then empty.
UseList usable_now(Player& player, SkillManager* skills, ItemSkillManager* item_skills);

// The panel's text lines, top to bottom, as drawn (headings included).
std::vector<std::string> use_panel_lines(const UseList& list);

// Draws the panel over `panel` (the equipment panel's rectangle).
void draw_use_panel(const Canvas& canvas, const SDL_Rect& panel, const UseList& list);

}  // namespace tw
