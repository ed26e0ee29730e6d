#pragma once
// The use panel: drawn in place of the equipment panel while (U)se is active, it lists everything the
// character can activate right now: its skills and spells by kind (damage, healing, buff, debuff),
// then its usable pack items by section (potions, scrolls, wands, staves, orbs, other), stacked like
// the inventory. A press on an entry uses it: a skill on the player at once (through the fight while
// one runs), a targeted one starts the aim and keeps the panel open, an item goes through its use
// action and the panel closes. The model, the layout and what a use does are pure functions over the
// game (tested headless); the panel paints them, scrolls and feeds its tooltip.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skills/skill_types.hpp"
#include "ui/canvas.hpp"
#include "ui/widgets/tooltip_manager.hpp"

namespace tw {

class GameServices;

inline constexpr const char* USE_PANEL_TITLE = "Use Items & Skills";
inline constexpr int USE_ENTRY_H = 23;
inline constexpr int USE_ENTRY_PITCH = 25;
inline constexpr int USE_SCROLL_STEP = 30;
inline constexpr int USE_SCROLLBAR_W = 12;

// One thing the panel offers.
struct UseEntry {
    bool is_item = false;
    std::string label;
    SkillPtr skill;
    std::string item_id;
    int64_t cooldown = 0;  // rounds left (the skill's, or the item category's)
};
// A titled list: "Damage", "Healing", "Buff", "Debuff" under "Skills" or "Spells"; "Potions", ... for items.
struct UseSection {
    std::string title;
    std::vector<UseEntry> entries;
};
struct UseModel {
    std::vector<UseSection> skills;
    std::vector<UseSection> spells;
    std::vector<UseSection> items;
    bool acted = false;  // in a fight, after this round's skill
    bool empty() const { return skills.empty() && spells.empty() && items.empty(); }
};
UseModel use_panel_model(GameServices& game);
// An item's entry label: "{name} L{level}" and " x{count}" for a stack; a scroll drops "scroll of ".
std::string use_item_label(const std::string& name, const std::string& item_type, int64_t level, int count);

// The laid-out panel (unscrolled content coordinates are screen coordinates at scroll 0).
struct UseRow {
    enum class Kind { heading, subheading, entry };
    Kind kind = Kind::entry;
    std::string text;
    SDL_Rect rect{};
    const UseEntry* entry = nullptr;
};
struct UseLayout {
    SDL_Rect content{};
    SDL_Rect cancel{};
    std::vector<UseRow> rows;
    int content_height = 0;
};
UseLayout layout_use_panel(const UseModel& model, const SDL_Rect& panel);
int max_use_scroll(const UseLayout& layout);

// What a use asks of the panel afterwards.
enum class UseOutcome { stays, closes };
UseOutcome use_panel_entry(GameServices& game, const UseEntry& entry);

class UsePanel {
public:
    explicit UsePanel(GameServices* services) : tooltip(services), services_(services) {}

    int scroll_offset = 0;
    bool dragging_scrollbar = false;
    TooltipManager tooltip;

    void set_rect(const SDL_Rect& rect) { rect_ = rect; }
    // The model and layout for now (rebuilt every frame).
    UseModel model() const;
    // Hover: the tooltip follows the entry under the pointer.
    void update(int mouse_x, int mouse_y, uint64_t now_ms);
    // True when taken. Sets `close_requested` when Cancel or a use closes the panel.
    bool handle_event(const SDL_Event& event);
    void render(const Canvas& canvas);
    bool close_requested = false;
    void reset();

private:
    void scroll_to_pointer(const UseLayout& layout, int y);

    GameServices* services_;
    SDL_Rect rect_{0, 0, 260, 768};
    int mouse_x_ = -1;
    int mouse_y_ = -1;
};

}  // namespace tw
