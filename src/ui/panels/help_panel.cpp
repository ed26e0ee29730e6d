/*
 * Builds the help text from a controls table and fixed prose, wraps it to the window and runs the
 * scrolling panel that shows it. Content flows from `controls_table` through `help_content` and
 * `help_text_item` into a wrapped text block that `draw` paints line by line. `set_screen` must
 * run before events and drawing, since it places the box and check box that both rely on. The
 * wrapped block is kept between frames and rebuilt when the wrap width changes, while the scroll
 * offset is shared by input, wrapping and drawing.
 */
#include "ui/panels/help_panel.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "persistence/user_prefs.hpp"
#include "data/key_bindings.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

constexpr Color BOX_FILL = colors::overlay_fill;
constexpr Color GOLD = colors::overlay_title;
constexpr Color PARAGRAPH = colors::overlay_text;
constexpr Color GREY = colors::overlay_hint;
constexpr int MAX_W = 860;
constexpr int MAX_H = 700;
constexpr int MARGIN = 24;
// Height kept free at the foot of the box for the check box and the hint; the text area ends where
// it begins.
constexpr int FOOTER = 56;
// Lines wrap this much short of the text area, whose last 6 px hold the scrollbar, which leaves 6
// px between the two.
constexpr int WRAP_INSET = 12;
constexpr int CHECKBOX = 18;
constexpr int FOOTER_SIZE = 18;
constexpr const char* CHECKBOX_LABEL = "Don't show this automatically on startup";
constexpr const char* HINT = "Mouse wheel / arrows to scroll  -  Esc, H, or click outside to close";

}  // namespace

// Rows name their keys through the binding table, apart from the mouse actions and fixed keys,
// which are written out. The same rows feed the help window and the Markdown table, so a change to
// a row shows in both.
std::vector<ControlEntry> controls_table(const KeyBindings& keys) {
    // An action with no key bound still gets its row, marked "(no key)", instead of an empty
    // label.
    auto k = [&](const char* action) {
        std::string name = keys.key_name(action);
        return name.empty() ? std::string("(no key)") : name;
    };
    return {
        {"Left-click a tile", "Walk there (the path goes round walls and across area edges)"},
        {"Left-click a creature", "Walk up to it and fight it"},
        {"Arrow keys, keypad 1-9", "Step one tile (keypad 7, 9, 1, 3 step diagonally)"},
        {"Esc", "Close what is open, stop a walk; with nothing open, the game menu"},
        {k("pause"), "Pause or resume the world"},
        {k("get") + ", " + k("open") + ", " + k("look") + ", " + k("talk") + ", " + k("attack"),
         "Get, Open, Look, Talk, Attack: then click the tile or creature"},
        {k("use"), "The use panel: skills and items you can use now"},
        {k("inventory"), "The inventory: your pack and what you wear (drag gear onto your body)"},
        {k("skills"), "The skill menu (right-click a skill for its details)"},
        {"1-9, 0", "Use the skill in that slot of the skill bar"},
        {k("map"), "The world map (wheel zooms, drag pans; double-click a seen tile or a shrine star to travel there, any key stops)"},
        {k("journal"), "The journal: your story, the creatures slain, your contracts"},
        {k("explore"), "Explore: walk to the nearest ground you have not seen; any key stops"},
        {k("record"), "Write your character record, a text sheet for sharing, to your folder's records (also in the game menu)"},
        {k("help"), "This help window"},
        {k("quick_save"), "Quick save"},
        {k("quick_load"), "Quick load: back to the last quick save"},
        {"Mouse wheel, " + k("zoom_in") + " and " + k("zoom_out"), "Zoom the world view in and out"},
    };
}

// Built on the first call from a default binding table and kept, so the returned reference stays
// valid and later calls cost nothing. It does not follow a player's own bindings; pass those to
// the other overload.
const std::vector<ControlEntry>& controls_table() {
    static const std::vector<ControlEntry> table = controls_table(KeyBindings());
    return table;
}

// Text goes in unescaped, so a "|" within an entry would split its row into extra columns.
std::string controls_markdown() {
    std::string out = "| Key or mouse | What it does |\n|---|---|\n";
    for (const ControlEntry& e : controls_table()) out += "| " + e.input + " | " + e.action + " |\n";
    return out;
}

// Kept after the first call in the same way as the default controls table.
const std::vector<HelpItem>& help_content() {
    static const std::vector<HelpItem> items = help_content(KeyBindings());
    return items;
}

// Joins three pieces in reading order: the welcome, one paragraph for each control, then the
// remaining topics. Only the control rows follow `keys`; the prose around them is fixed text.
std::vector<HelpItem> help_content(const KeyBindings& keys) {
    return [&] {
        using K = HelpKind;
        std::vector<HelpItem> v = {
            {K::title, "Welcome to Tarnwick - and thanks for testing!"},
            {K::paragraph,
             "You begin as a level-3 graduate of the academy, standing in the hub town of Tarnwick with a few "
             "coins, a starting kit and the skills of your class. The world around the town gets harder the "
             "further you go. Everything below can be read again at any time with H."},
            {K::heading, "Keys & Mouse"},
        };
        // Added between the two literal lists so that the controls land right under the "Keys &
        // Mouse" heading.
        for (const ControlEntry& e : controls_table(keys)) v.push_back({K::paragraph, e.input + ":  " + e.action});
        std::vector<HelpItem> rest = {
            {K::heading, "Getting Around"},
            {K::paragraph,
             "Click a tile in the world view to walk there; the path is found for you, through doors and across "
             "the edges between areas. The arrow keys and the number pad step one tile at a time. Escape stops "
             "a walk."},
            {K::heading, "The World"},
            {K::paragraph,
             "The world is made of areas of 40 by 40 tiles joined edge to edge into one map; walk off an edge "
             "and you are in the next one. Dungeons and shrines lie apart and are entered and left through "
             "their portals. The hub town has shops, a healer, trainers, a lorekeeper who identifies things, "
             "someone who lifts curses, and the quest givers."},
            {K::heading, "Skills & the Hotbar"},
            {K::paragraph,
             "S opens the skill menu, where every skill you know is listed with its cost and reach. The bar "
             "along the bottom holds up to fifteen skills; the number keys 1 to 9 and 0 use the first ten. "
             "Right-click a skill for its details."},
            {K::heading, "Use & Inventory"},
            {K::paragraph,
             "The world pauses while the use panel, the skill menu, a shop or a conversation is open, so take "
             "your time. The use panel (U) lists the skills and items you can use now. In the inventory, "
             "right-click an item for what you can do with it, and drag gear onto your body to wear it. "
             "Right-click a skill to read about it. Some foes are enchanted: a dispel takes their magic away, "
             "and a sneaking character is noticed later."},
            {K::heading, "Items, Loot & Respawns"},
            {K::paragraph,
             "Crafted items are the same every time; random items roll their own powers and may be cursed or "
             "unidentified until someone looks at them. Items lying on the ground decay in time. Unique "
             "creatures carry their own gear, and creatures and their treasure come back a while after they "
             "are taken."},
            {K::heading, "Your First Area"},
            {K::paragraph,
             "The fields around the town suit a new character. Areas to the north are harder; the log tells "
             "you the level band of each area as you enter it."},
            {K::heading, "Death & Shrines"},
            {K::paragraph,
             "When you fall you return to the shrine you are bound to, and your grave keeps some of your "
             "experience until you reach it again. At a shrine you can rest, save and bind yourself, and "
             "travel to any shrine you have found. A recall orb takes you back to your bound shrine."},
            {K::heading, "Quests & Your Journal"},
            {K::paragraph,
             "Two quest givers hand out contracts: a Mobmaster names a creature to hunt, a Questmaster names a "
             "thing some creature carries. Finished contracts pay Quest Points, spent with the Quest Gear "
             "traders. The journal (J) keeps your story, the creatures you have slain and what hurts them, "
             "and your contracts."},
            {K::heading, "Saving & Loading"},
            {K::paragraph,
             "The game saves by itself every 15 minutes, on a level-up and when you quit. Save and load from "
             "the game menu (Esc), with a name if you like; F5 and F9 are a quick save and load. The title "
             "screen loads any of your characters' saves. A hardcore character's death is final, and its "
             "name goes into the Hall of Legends."},
            {K::heading, "The Long Climb"},
            {K::paragraph,
             "Characters reach level 50 at most, but the world holds creatures up to level 65. Every level "
             "counts."},
            {K::spacer, ""},
            {K::highlight,
             "Press H (or Esc -> Help) to reopen this. Scroll with the mouse wheel or the arrow keys. Have fun!"},
        };
        v.insert(v.end(), rest.begin(), rest.end());
        return v;
    }();
}

// Title and heading differ only in size, and a highlight is a paragraph-sized line in gold. Fields
// not set here keep the defaults of `TextItem`.
TextItem help_text_item(const HelpItem& item) {
    TextItem t;
    t.text = item.text;
    switch (item.kind) {
        case HelpKind::title: t.size = 32, t.bold = true, t.color = GOLD, t.space_before = 6, t.space_after = 2; break;
        case HelpKind::heading: t.size = 26, t.bold = true, t.color = GOLD, t.space_before = 6, t.space_after = 2; break;
        case HelpKind::paragraph: t.size = 22, t.color = PARAGRAPH, t.space_after = 6; break;
        case HelpKind::highlight: t.size = 22, t.color = GOLD, t.space_after = 2; break;
        // A spacer carries no words even if its item has some; what it asks for is the 10 px after
        // it.
        case HelpKind::spacer: t.text.clear(), t.space_after = 10; break;
    }
    return t;
}

// For a 1280 x 720 window the box is 860 x 680 at (210, 20): the width meets its cap, while the
// height is the window less 40. The text area is then 812 x 600 at (234, 44), and the check box
// sits at (234, 650).
HelpLayout help_layout(int width, int height, int label_width) {
    HelpLayout l;
    // The lower bound of 0 keeps sizes from turning negative in a window under 40 px.
    int w = std::max(0, std::min(MAX_W, width - 40)), h = std::max(0, std::min(MAX_H, height - 40));
    l.box = SDL_Rect{(width - w) / 2, (height - h) / 2, w, h};
    l.text = SDL_Rect{l.box.x + MARGIN, l.box.y + MARGIN, std::max(0, w - 2 * MARGIN), std::max(0, h - MARGIN - FOOTER)};
    // The track lies inside the right edge of the text area, in the strip the wrapping leaves
    // free.
    l.scrollbar = SDL_Rect{l.text.x + l.text.w - 6, l.text.y, 6, l.text.h};
    int footer_top = l.box.y + h - FOOTER;
    l.checkbox = SDL_Rect{l.box.x + MARGIN, footer_top + 6, CHECKBOX, CHECKBOX};
    // The 8 px gap must match the one `draw` puts before the label, or the clickable area and the
    // words drift apart. The default label width of 360 gives a reach of 386.
    l.checkbox_hit = SDL_Rect{l.checkbox.x, l.checkbox.y, CHECKBOX + 8 + label_width, CHECKBOX};
    l.hint = SDL_Point{l.box.x + MARGIN, footer_top + 30};
    return l;
}

// The panel keeps the pointer without owning it, so a store that is passed in must outlive the
// panel.
HelpPanel::HelpPanel(UserPrefs* prefs) : prefs_(prefs) {
    show_on_startup_ = prefs ? prefs->get_bool("show_help_on_startup", true) : true;
}

void HelpPanel::show() {
    visible = true;
    // Each opening starts at the top, whatever was read last time.
    scroll = 0;
}

bool HelpPanel::show_on_startup() {
    if (!show_on_startup_) return false;
    show();
    return true;
}

void HelpPanel::set_screen(int width, int height) {
    // Returning early also keeps the check box reach measured by `ensure_layout`; a new size falls
    // back to the default label width until the next measuring.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    layout_ = help_layout(width, height);
}

// Called on each draw that has text, so the costly wrapping is held behind the width check. `keys`
// is read only when the text is wrapped, so it should be set before the first draw.
void HelpPanel::ensure_layout(const StyledMeasure& measure) {
    // The check box's reach follows its label.
    layout_ = help_layout(width_, height_, measure.width(CHECKBOX_LABEL, FOOTER_SIZE, false));
    // A text area of 812 gives lines of at most 800. The stored width starts at -1, so the first
    // ordinary call goes on to wrap the text.
    int wrap = layout_.text.w - WRAP_INSET;
    if (wrap == laid_out_width_) return;
    std::vector<TextItem> items;
    for (const HelpItem& item : keys ? help_content(*keys) : help_content()) items.push_back(help_text_item(item));
    block_ = layout_text_block(items, wrap, measure);
    laid_out_width_ = wrap;
    ++layouts_;
    // Wider lines make a shorter block, so an offset that was fine before could now point past the
    // end.
    scroll = clamp_scroll(scroll, block_.height, layout_.text.h);
}

void HelpPanel::scroll_by(int pixels) { scroll = clamp_scroll(scroll + pixels, block_.height, layout_.text.h); }

// The panel's own flag changes even without a store, so the check box still answers; the store is
// told only when there is one.
void HelpPanel::toggle_startup() {
    show_on_startup_ = !show_on_startup_;
    if (prefs_) prefs_->set_pref("show_help_on_startup", show_on_startup_);
}

// The return value tells the caller whether the event is used up. While the panel is open, keys
// and mouse presses it has no use for are taken as well, so they don't act on the game behind it.
bool HelpPanel::handle_event(const SDL_Event& event) {
    if (!visible) return false;
    switch (event.type) {
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
                case SDLK_ESCAPE: case SDLK_h: hide(); break;
                case SDLK_UP: scroll_by(-KEY_STEP); break;
                case SDLK_DOWN: scroll_by(KEY_STEP); break;
                case SDLK_PAGEUP: scroll_by(-PAGE_STEP); break;
                case SDLK_PAGEDOWN: scroll_by(PAGE_STEP); break;
                default: break;
            }
            return true;
        case SDL_MOUSEWHEEL: {
            // SDL reports a positive y for a turn away from the user, and the opposite sign when
            // the direction is flipped, so flipped values are turned back first.
            int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            // The offset counts pixels down from the top, hence the minus: one notch away from the
            // user takes 48 off it.
            scroll_by(-notches * WHEEL_STEP);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
            // Other buttons are swallowed without effect, so a right click outside does not close
            // the window.
            if (event.button.button != SDL_BUTTON_LEFT) return true;
            // Tested before the box, as the check box lies within it. A press elsewhere inside the
            // box matches neither test and does nothing.
            if (contains(layout_.checkbox_hit, event.button.x, event.button.y)) toggle_startup();
            else if (!contains(layout_.box, event.button.x, event.button.y)) hide();
            return true;
        case SDL_MOUSEBUTTONUP: case SDL_MOUSEMOTION: case SDL_TEXTINPUT: case SDL_KEYUP:
            return true;
        default:
            // Events not named above, such as a window change or a quit request, are left to the
            // caller.
            return false;
    }
}

void HelpPanel::draw(const Canvas& canvas) {
    if (!visible || !canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    // Comes before any painting, because it may replace the layout and wrapped lines used below.
    if (canvas.text) ensure_layout(measure_with(*canvas.text));
    if (draw_wash) draw::fill_rect(r, SDL_Rect{0, 0, width_, height_}, rgb(0, 0, 0, WASH_ALPHA));
    draw::fill_rect(r, layout_.box, BOX_FILL);
    draw::frame_rect(r, layout_.box, GOLD, 2);
    // Without a text cache only the wash, the box and its frame appear.
    if (!canvas.text) return;
    TextCache& text = *canvas.text;
    // Lines partly scrolled out are cut at the edge of the text area, which keeps them off the
    // border and the footer.
    SDL_RenderSetClipRect(r, &layout_.text);
    for (const TextLine& line : block_.lines) {
        int y = layout_.text.y + line.y - scroll;
        // Skips lines wholly out of view, taking twice the font size as a generous line height.
        // With the area's top at 44 and a scroll of 500, a 22-size line at 400 lands at -56; its
        // allowance ends at -12, above 44, so it is skipped.
        if (y + line.size * 2 < layout_.text.y || y > layout_.text.y + layout_.text.h) continue;
        text.draw(line.text, layout_.text.x, y, line.color, line.size, line.bold);
    }
    // The clip belongs to the renderer and would otherwise cut off the footer and whatever is
    // painted afterwards.
    SDL_RenderSetClipRect(r, nullptr);
    SDL_Rect thumb = scroll_thumb(layout_.scrollbar, scroll, block_.height, layout_.text.h);
    // A thumb of no height means there is no bar to show.
    if (thumb.h > 0) draw::fill_rect(r, thumb, GOLD);
    // The label says "Don't show", so the tick is the opposite of the stored preference.
    draw_checkbox(r, layout_.checkbox, !show_on_startup_);
    text.draw(CHECKBOX_LABEL, layout_.checkbox.x + CHECKBOX + 8, layout_.checkbox.y - 1, PARAGRAPH, FOOTER_SIZE);
    text.draw(HINT, layout_.hint.x, layout_.hint.y, GREY, FOOTER_SIZE - 2);
}

}  // namespace tw
