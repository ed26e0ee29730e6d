#pragma once
// The help window: what a new player needs to know, the keys and mouse actions first, over a dimmed
// game. H opens and closes it, Escape or a click outside closes it, the wheel and the arrow and page
// keys scroll it, and a check box at the foot turns off its showing itself at the start of a game.
//
// The keys and mouse actions come from one table (`controls_table`), which the README's "Playing"
// section also shows (`controls_markdown`), so the two can never tell different stories.
#include <optional>
#include <string>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/widgets/text_block.hpp"

namespace tw {

class KeyBindings;

class UserPrefs;

// One row of the controls table: what to press or click, and what it does.
struct ControlEntry {
    std::string input;
    std::string action;
};
// The controls with the keys of a binding table; the no-argument one with the default keys.
std::vector<ControlEntry> controls_table(const KeyBindings& keys);
const std::vector<ControlEntry>& controls_table();
// The table as a Markdown table (a header and one row per entry), as the README carries it.
std::string controls_markdown();

enum class HelpKind { title, heading, paragraph, spacer, highlight };
struct HelpItem {
    HelpKind kind;
    std::string text;
};
// The help content, in order (the keys as bound, or the defaults).
std::vector<HelpItem> help_content(const KeyBindings& keys);
const std::vector<HelpItem>& help_content();
// An item's look (size, weight, colour, the room around it).
TextItem help_text_item(const HelpItem& item);

// Where the window's parts go for a window of `width` x `height`.
struct HelpLayout {
    SDL_Rect box{};
    SDL_Rect text{};       // the scrolling text area
    SDL_Rect scrollbar{};  // its track, right of the text
    SDL_Rect checkbox{};
    SDL_Rect checkbox_hit{};  // the box and its label
    SDL_Point hint{};         // the grey line under the check box
};
HelpLayout help_layout(int width, int height, int label_width = 360);

class HelpPanel {
public:
    // The black wash over the game (its alpha); off when the owner paints it into a kept backdrop.
    static constexpr Uint8 WASH_ALPHA = 160;
    bool draw_wash = true;

    static constexpr int WHEEL_STEP = 48;
    static constexpr int KEY_STEP = 40;
    static constexpr int PAGE_STEP = 300;

    // Reads the start-up preference once (the store may be null: then it counts as on).
    explicit HelpPanel(UserPrefs* prefs);
    // The binding table the controls show (the defaults when unset).
    const KeyBindings* keys = nullptr;

    void show();
    // Opens only when the start-up preference is on; true when it opened.
    bool show_on_startup();
    void hide() { visible = false; }
    // The window's size, for the layout used by events and drawing.
    void set_screen(int width, int height);
    // Lays the text out for the current width when it changed (measures with `measure`).
    void ensure_layout(const StyledMeasure& measure);
    // While visible: takes every key and every mouse press (true); false when closed.
    bool handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas);

    bool visible = false;
    int scroll = 0;
    // Whether the start-up preference is on (the check box shows the opposite).
    bool startup_pref() const { return show_on_startup_; }
    const TextBlock& block() const { return block_; }
    const HelpLayout& layout() const { return layout_; }
    int layouts() const { return layouts_; }

private:
    void scroll_by(int pixels);
    void toggle_startup();

    UserPrefs* prefs_;
    bool show_on_startup_ = true;
    int width_ = 0;
    int height_ = 0;
    HelpLayout layout_{};
    TextBlock block_;
    int laid_out_width_ = -1;
    int layouts_ = 0;
};

}  // namespace tw
