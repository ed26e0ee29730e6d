#pragma once
// The skill menu: every skill the character's class and race give up to level 50, reached or not,
// grouped by category (skills, spells) and by kind (damage, healing, buff, debuff, passive), packed
// into blocks over the large-menu rectangle, with the recommended loadout starred. Skills the character
// can use are dragged from here onto the skill bar (or, hovered, put there with a number key). The
// layout is a pure function; the menu only paints it and turns pointer events into drags and scrolls.
// It does not assign slots itself (the skill bar does) or explain a skill (the details window does).
#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skills/skill_types.hpp"
#include "ui/canvas.hpp"
#include "ui/skill_bar.hpp"
#include "ui/text_layout.hpp"

namespace tw {

class GameServices;

// Tile geometry: 80 x 38 tiles on an 84 x 42 pitch.
inline constexpr int MENU_TILE_W = 80;
inline constexpr int MENU_TILE_H = 38;
inline constexpr int MENU_PITCH_X = 84;
inline constexpr int MENU_PITCH_Y = 42;
inline constexpr int MENU_MARGIN = 10;
inline constexpr int MENU_CONTENT_TOP = 45;      // below the menu's top
inline constexpr int MENU_CONTENT_BOTTOM = 80;   // kept free above the menu's bottom
inline constexpr int MENU_CATEGORY_HEADING = 24;
inline constexpr int MENU_BLOCK_HEADING = 20;
inline constexpr int MENU_BLOCK_GAP = 16;
inline constexpr int MENU_CATEGORY_GAP = 22;

// The display buckets, in the order the menu shows them.
inline constexpr std::array<std::string_view, 5> MENU_BUCKETS = {"damage", "healing", "buff", "debuff", "passive"};

// The menu's contents: per category ("skill", "spell") and bucket, skills sorted by (level, name).
struct SkillMenuGroup {
    std::string category;
    std::string bucket;
    std::vector<SkillPtr> skills;
};
// Sorts skills into the groups (any category other than "skill" or "spell" is left out; a skill type
// without a display bucket goes under "passive"), in menu order.
std::vector<SkillMenuGroup> group_menu_skills(const std::vector<SkillPtr>& skills);

struct MenuHeading {
    std::string text;
    int x = 0;
    int y = 0;
    int size = 0;
};
struct MenuTile {
    SDL_Rect rect{};  // unscrolled screen position
    SkillPtr skill;
};
struct SkillMenuLayout {
    int columns = 1;
    std::vector<MenuHeading> headings;
    std::vector<MenuTile> tiles;
    int content_height = 0;
};
// Packs the groups into blocks over `menu` (masonry): each block goes where its columns are lowest.
SkillMenuLayout layout_skill_menu(const std::vector<SkillMenuGroup>& groups, const SDL_Rect& menu,
                                  const std::function<int(std::string_view text, int size)>& text_width);

class SkillMenu {
public:
    explicit SkillMenu(GameServices& services);

    bool visible = false;
    std::vector<SkillMenuGroup> groups;
    int64_t character_level = 1;
    std::set<std::string> recommended;
    int scroll_offset = 0;
    int max_scroll = 0;
    SkillPtr hovered;
    std::optional<DragData> dragging;

    // Where a finished drag goes (the skill bar's drop), and what "View" opens (the details window).
    std::function<bool(int x, int y, const DragData& drag)> on_drop;
    std::function<void(const SkillPtr& skill)> on_view;
    // Which slot a number key puts the hovered skill in (the bar's assignment).
    std::function<bool(int slot, const DragData& drag)> on_assign;

    void show();
    void hide();
    void refresh_skills();
    // The rectangle the menu covers (the large-menu rectangle).
    void set_rect(const SDL_Rect& rect) { rect_ = rect; }
    const SDL_Rect& rect() const { return rect_; }
    SDL_Rect close_box() const;
    SDL_Rect content_area() const;
    // Whether the character has reached the skill's level.
    bool usable(const Skill& skill) const;

    void update(int mouse_x, int mouse_y);
    bool handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas);
    // The skill being dragged, under the pointer (drawn after the skill bar, so it shows over it).
    void draw_drag(const Canvas& canvas);
    std::vector<std::string> tooltip_lines() const;
    // The layout for the current rectangle (measured with the canvas's fonts when drawn, else estimated).
    SkillMenuLayout layout() const;

private:
    // The tile under a point, only when it lies wholly inside the content area.
    const MenuTile* tile_at(const SkillMenuLayout& layout, int x, int y) const;

    GameServices& services_;
    SDL_Rect rect_{};
    std::function<int(std::string_view, int)> measure_;
    int mouse_x_ = 0;
    int mouse_y_ = 0;
};

}  // namespace tw
