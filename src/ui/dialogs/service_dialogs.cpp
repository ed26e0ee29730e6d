/*
 * Builds, paints and operates the dialogs of the lorekeeper, witch, trainer and healer, and the
 * shrine menu. Each one turns its state into a DialogModel of rectangles, texts and action
 * strings; drawing paints that model, and a click builds it afresh and hands the action of the
 * button or cell that was hit to press. The work and the payment are left to the service
 * functions, whose result decides in most dialogs whether to close. The fill colours only show
 * what can be afforded; they do not block a press. The ServiceDialogs functions at the end route
 * events and drawing to whichever dialog is open.
 */
#include "ui/dialogs/service_dialogs.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "rules/service_prices.hpp"
#include "services/game_services.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/text_layout.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

constexpr int VIEW_MARGIN = 40;          // a dialog stays this far inside the world view, in total
// Space kept above the item grid, below it and at each side. Both model and scroll subtract these
// when they count rows and columns.
constexpr int LORE_HEADER = 70, LORE_FOOTER = 120, LORE_LEFT = 15;
constexpr size_t CELL_NAME_CHARS = 8;
constexpr SDL_Color SHRINE_FILL{18, 18, 26, 255};
constexpr SDL_Color SHRINE_GOLD{255, 215, 90, 255};
// The heading and footer enclose the scrolling rows. The wheel limit in handle_event uses the same
// two values as model, so they must change together.
constexpr int SHRINE_HEADING = 84, SHRINE_FOOTER = 40, SHRINE_MAX_WIDTH = 460, SHRINE_SCREEN_MARGIN = 60;

std::string money_text(int64_t money) { return "Your Gold: " + std::to_string(money); }

std::string quoted(const std::string& words) { return "\"" + words + "\""; }

// An empty world view falls back to the whole window, so a dialog still gets a usable box.
SDL_Rect area_or_window(const SDL_Rect& view, GameServices& s) {
    if (view.w > 0 && view.h > 0) return view;
    return SDL_Rect{0, 0, s.screen_width(), s.screen_height()};
}

std::string mob_title(const RecordPtr& mob, const char* fallback) {
    std::string name = mob ? get_str(*mob, "name") : "";
    return cap_first(name.empty() ? std::string(fallback) : name);
}

// Green when it can be done now, orange when it could but cannot be paid, grey with nothing to do.
SDL_Color offer_fill(bool something, bool affordable) {
    if (!something) return colors::button_disabled;
    return affordable ? rgb(50, 120, 60) : rgb(160, 100, 40);
}

}  // namespace

// ---- Shared frame ----

void ServiceDialog::deactivate() { active = false; }

// A dialog asking for 640 pixels in a view 600 wide gets 560 and starts 20 from the edge. The
// lower limit of 1 keeps the size positive in a tiny view.
SDL_Rect ServiceDialog::centred_box(const SDL_Rect& view, int w, int h) {
    w = std::max(1, std::min(w, view.w - VIEW_MARGIN));
    h = std::max(1, std::min(h, view.h - VIEW_MARGIN));
    return SDL_Rect{view.x + (view.w - w) / 2, view.y + (view.h - h) / 2, w, h};
}

// Title and subtitle sit 12 and 44 pixels below the box top, so a dialog's own content has to
// start beneath them.
void ServiceDialog::add_heading(DialogModel& m, const std::string& title, const std::string& subtitle) {
    int cx = m.box.x + m.box.w / 2;
    m.texts.push_back({title, colors::text_heading, font_sizes::large, cx, m.box.y + 12, true, true});
    m.texts.push_back({subtitle, colors::light_gray, font_sizes::small, cx, m.box.y + 44, true});
}

// Returns whether the event was used up. Keys, the wheel and mouse buttons are taken while the
// dialog is open; other events, such as mouse movement, pass through.
bool ServiceDialog::handle_event(const SDL_Event& event, const SDL_Rect& world_view) {
    if (!active) return false;
    if (event.type == SDL_KEYDOWN) {
        if (event.key.keysym.sym == SDLK_ESCAPE) deactivate();
        return true;
    }
    if (event.type == SDL_MOUSEWHEEL) {
        // SDL reports a turn away from the user as positive, while scroll takes a positive number
        // as further down the list, hence the sign.
        scroll(-event.wheel.y);
        return true;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (event.button.button != SDL_BUTTON_LEFT) return true;
        // Built from the current state, so the click is tested against the layout that state
        // gives. It is a local copy, so the action string stays valid while press changes or
        // closes the dialog.
        DialogModel m = model(world_view);
        for (const DialogButton& b : m.buttons)
            if (contains(b.rect, event.button.x, event.button.y)) {
                press(b.action);
                return true;
            }
        for (const DialogCell& c : m.cells)
            if (contains(c.rect, event.button.x, event.button.y)) {
                // A cell has no action of its own; the prefix marks its id for press, which cuts
                // it off again.
                press("cell:" + c.id);
                return true;
            }
        return true;
    }
    return event.type == SDL_MOUSEBUTTONUP;
}

namespace {

// Paints in layers: wash, box, cells, buttons, then the free texts on top. Without a text cache
// the shapes are still drawn.
void paint(const Canvas& canvas, const DialogModel& m, const SDL_Rect& wash_rect, int mouse_x, int mouse_y) {
    SDL_Renderer* r = canvas.renderer;
    if (!r) return;
    draw::fill_rect(r, wash_rect, m.wash);
    draw::fill_rect(r, m.box, m.fill);
    draw::frame_rect(r, m.box, m.frame, 2);
    for (const DialogCell& c : m.cells) {
        draw::fill_rect(r, c.rect, c.selected ? colors::button_hover : colors::slot_bg);
        draw::frame_rect(r, c.rect, c.selected ? colors::green : colors::border, c.selected ? 2 : 1);
        if (canvas.text) {
            // The name cut to fit the cell (and clear of the tick).
            std::string name = c.name;
            // Shortened by measured width, leaving 12 pixels free, because letters differ in
            // width.
            while (name.size() > 1 && canvas.text->measure(name, font_sizes::tiny).x > c.rect.w - 12) {
                // One whole character off the end (its continuation bytes, then its lead byte).
                while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
                if (!name.empty()) name.pop_back();
            }
            canvas.text->draw_centered(name, c.rect.x + c.rect.w / 2, c.rect.y + 8, colors::text, font_sizes::tiny);
            canvas.text->draw_centered(std::to_string(c.price) + "g", c.rect.x + c.rect.w / 2, c.rect.y + 30,
                                       colors::gold, font_sizes::tiny);
            if (c.selected) canvas.text->draw("\xE2\x9C\x93", c.rect.x + c.rect.w - 14, c.rect.y + 2, colors::green,
                                              font_sizes::tiny, true);
        }
    }
    for (const DialogButton& b : m.buttons) {
        bool hover = contains(b.rect, mouse_x, mouse_y);
        SDL_Color fill = b.fill;
        // Each channel is capped before the cast: 240 + 25 is 265, which would wrap round to 9 in
        // a Uint8 and darken the button instead of lighting it up.
        if (hover) fill = rgb(static_cast<Uint8>(std::min(255, fill.r + 25)), static_cast<Uint8>(std::min(255, fill.g + 25)),
                              static_cast<Uint8>(std::min(255, fill.b + 25)));
        draw::fill_rect(r, b.rect, fill);
        draw::frame_rect(r, b.rect, colors::border, 1);
        if (canvas.text) {
            int h = canvas.text->line_height(font_sizes::small);
            canvas.text->draw_centered(b.label, b.rect.x + b.rect.w / 2, b.rect.y + (b.rect.h - h) / 2, colors::text,
                                       font_sizes::small);
        }
    }
    if (!canvas.text) return;
    for (const DialogText& t : m.texts) {
        // A wrap width takes precedence over centring: wrapped lines all start at t.x, each one
        // line height plus 2 below the last.
        if (t.wrap_width > 0) {
            int y = t.y;
            for (const std::string& line : wrap_message(t.text, t.wrap_width, [&](std::string_view s) {
                     return canvas.text->measure(s, t.size).x;
                 })) {
                canvas.text->draw(line, t.x, y, t.color, t.size, t.bold);
                y += canvas.text->line_height(t.size) + 2;
            }
        } else if (t.centered) {
            canvas.text->draw_centered(t.text, t.x, t.y, t.color, t.size, t.bold);
        } else {
            canvas.text->draw(t.text, t.x, t.y, t.color, t.size, t.bold);
        }
    }
}

// Read at the moment of painting, so the hover colour follows the pointer although the dialogs
// take no movement events.
SDL_Point mouse_position() {
    int x = -1, y = -1;
    SDL_GetMouseState(&x, &y);
    return {x, y};
}

}  // namespace

void ServiceDialog::draw(const Canvas& canvas, const SDL_Rect& world_view, int screen_width, int screen_height) const {
    if (!active) return;
    DialogModel m = model(world_view);
    SDL_Rect view = (world_view.w > 0 && world_view.h > 0) ? world_view : SDL_Rect{0, 0, screen_width, screen_height};
    SDL_Point mouse = mouse_position();
    paint(canvas, m, view, mouse.x, mouse.y);
}

// ---- Lorekeeper ----

void LorekeeperDialog::activate() {
    // The list is taken once, on opening; model and the selection work from this copy until the
    // dialog is opened again.
    items_ = unidentified_items(services_);
    selected_.clear();
    scroll_rows_ = 0;
    active = true;
}

DialogModel LorekeeperDialog::model(const SDL_Rect& world_view) const {
    DialogModel m;
    m.box = centred_box(area_or_window(world_view, services_), WIDTH, HEIGHT);
    std::vector<std::string> chosen;
    // Walks items_ and not the set, so the chosen ids keep the order of the list.
    for (const std::string& id : items_)
        if (selected_.count(id)) chosen.push_back(id);
    add_heading(m, "Lorekeeper's Study",
                "Select items to identify  -  " + std::to_string(items_.size()) + " unidentified, " +
                    std::to_string(chosen.size()) + " selected");
    // At least one column and one row, so the divisions below never divide by zero and a small box
    // still shows something.
    const int cols = std::max(1, (m.box.w - 2 * LORE_LEFT) / CELL);
    const int rows_shown = std::max(1, (m.box.h - LORE_HEADER - LORE_FOOTER) / CELL);
    const size_t first = static_cast<size_t>(scroll_rows_) * static_cast<size_t>(cols);
    // Only the visible part of the list becomes cells. With 5 columns and one row scrolled away,
    // first is 5, so item 7 takes slot 2: third column, top row.
    for (size_t i = first; i < items_.size() && i < first + static_cast<size_t>(cols * rows_shown); ++i) {
        int slot = static_cast<int>(i - first);
        DialogCell c;
        c.rect = SDL_Rect{m.box.x + LORE_LEFT + (slot % cols) * CELL, m.box.y + LORE_HEADER + (slot / cols) * CELL,
                          CELL_DRAWN, CELL_DRAWN};
        c.id = items_[i];
        RecordPtr data = services_.get_item_data(c.id);
        std::string name = data ? get_str(*data, "name") : c.id;
        // A name on the carried record takes precedence over the one in the item data; if several
        // carried records share the id, the last one with a name decides.
        if (const Player* p = services_.player())
            for (const RecordPtr& held : p->inventory)
                if (held && get_item_id(held) == c.id) name = get_str(*held, "name", name);
        c.name = cap_first(name.size() > CELL_NAME_CHARS ? name.substr(0, CELL_NAME_CHARS) : name);
        c.price = identify_cost(services_, c.id);
        c.selected = selected_.count(c.id) > 0;
        m.cells.push_back(c);
    }
    if (items_.empty())
        m.texts.push_back({"All your items are identified!", colors::light_gray, font_sizes::normal, m.box.x + m.box.w / 2,
                           m.box.y + m.box.h / 2 - 20, true});
    int64_t total = 0;
    for (const std::string& id : chosen) total += identify_cost(services_, id);
    int64_t money = services_.player() ? services_.player()->money : 0;
    // Two equal columns with 15 pixels at the sides and 10 between: in a box 400 wide, half is 180
    // and the second column runs from 205 to 385.
    const int inner = m.box.w - 30;
    const int half = (inner - 10) / 2;
    const int y1 = m.box.y + m.box.h - LORE_FOOTER + 8;
    m.buttons.push_back({"Select All", SDL_Rect{m.box.x + 15, y1, half, 26}, colors::button_normal, "select_all"});
    m.buttons.push_back({"Select None", SDL_Rect{m.box.x + 25 + half, y1, half, 26}, colors::button_normal, "select_none"});
    m.texts.push_back({"Total Cost: " + std::to_string(total) + " gold", colors::gold, font_sizes::small, m.box.x + 15, y1 + 36});
    m.texts.push_back({money_text(money), colors::text, font_sizes::small, m.box.x + 25 + half, y1 + 36});
    const int y2 = m.box.y + m.box.h - 44;
    // Decides only the colour. The button sends "identify" in either case, and press acts on what
    // identify_items reports.
    bool can = !chosen.empty() && money >= total;
    m.buttons.push_back({"Identify Items", SDL_Rect{m.box.x + 15, y2, half, 32},
                         can ? rgb(50, 120, 60) : colors::button_disabled, "identify"});
    m.buttons.push_back({"Cancel", SDL_Rect{m.box.x + 25 + half, y2, half, 32}, colors::button_normal, "cancel"});
    return m;
}

void LorekeeperDialog::press(const std::string& action) {
    if (action.rfind("cell:", 0) == 0) {
        std::string id = action.substr(5);
        // Erase returns 0 when the id was not selected, so this one line switches a cell on or
        // off.
        if (!selected_.erase(id)) selected_.insert(id);
    } else if (action == "select_all") {
        selected_ = std::set<std::string>(items_.begin(), items_.end());
    } else if (action == "select_none") {
        selected_.clear();
    } else if (action == "cancel") {
        deactivate();
    } else if (action == "identify") {
        std::vector<std::string> ids;
        for (const std::string& id : items_)
            if (selected_.count(id)) ids.push_back(id);
        IdentifyResult result = identify_items(services_, ids);
        services_.add_message(identify_message(ids.size(), result));
        // The dialog stays open when nothing was identified, so the selection is kept for another
        // try.
        if (result.count > 0) deactivate();
    }
}

void LorekeeperDialog::scroll(int notches) {
    SDL_Rect view{0, 0, services_.screen_width(), services_.screen_height()};
    const int w = std::min(WIDTH, view.w - VIEW_MARGIN);
    const int cols = std::max(1, (w - 2 * LORE_LEFT) / CELL);
    // Rounds up so that a part-filled last row counts: 13 items in 5 columns give (13 + 4) / 5 = 3
    // rows.
    const int rows = (static_cast<int>(items_.size()) + cols - 1) / cols;
    const int shown = std::max(1, (std::min(HEIGHT, view.h - VIEW_MARGIN) - LORE_HEADER - LORE_FOOTER) / CELL);
    // The inner max keeps the upper bound from falling below 0, as std::clamp requires. The result
    // is never negative, which model relies on when it casts it to size_t.
    scroll_rows_ = std::clamp(scroll_rows_ + notches, 0, std::max(0, rows - shown));
}

// ---- Witch ----

void WitchDialog::activate() {
    // The offer, with its curses and both totals, is fixed on opening; press hands this same offer
    // to the service functions.
    offer_ = curse_offer(services_);
    scroll_rows_ = 0;
    active = true;
}

DialogModel WitchDialog::model(const SDL_Rect& world_view) const {
    DialogModel m;
    m.box = centred_box(area_or_window(world_view, services_), WIDTH, HEIGHT);
    add_heading(m, "The Witch's Hut", quoted("I can lift those curses... or turn them, for a richer price."));
    const int x = m.box.x + 20;
    int64_t money = services_.player() ? services_.player()->money : 0;
    // From the bottom up: three buttons, the totals, then as many list rows as the rest holds (at most 6).
    const int bw = m.box.w - 40;
    // Either pitch leaves 14 pixels under the last button: 3 * 42 + 6 = 132 less 84 + 34, or 3 *
    // 38 + 6 = 120 less 76 + 30.
    const int pitch = m.box.h >= HEIGHT ? 42 : 38;
    const int buttons_top = m.box.y + m.box.h - 3 * pitch - 6;
    const bool roomy = m.box.h >= 400;
    // Lines are 24 pixels apart, so 80 holds three of them and 52 holds two; the small box needs
    // only two because the gold shares the first line.
    const int totals_y = buttons_top - (roomy ? 80 : 52);
    const int list_top = m.box.y + 72;
    // Stored although model is const, because scroll needs it for its limit; model therefore has
    // to run before the first scroll. One row is kept even when there is no room.
    rows_shown_ = std::clamp((totals_y - 6 - list_top) / ROW, 1, ROWS_SHOWN);
    int y = list_top;
    if (offer_.cursed.empty()) {
        m.texts.push_back({"You carry no curses.", colors::light_gray, font_sizes::small, x, y});
    } else {
        for (size_t i = static_cast<size_t>(scroll_rows_);
             i < offer_.cursed.size() && i < static_cast<size_t>(scroll_rows_ + rows_shown_); ++i) {
            const std::string& id = offer_.cursed[i];
            RecordPtr data = services_.get_item_data(id);
            std::string name = cap_first(data ? get_str(*data, "name", id) : id);
            // Reversible curses are a list of ids beside the cursed ones; an id found in both is
            // marked and shown in gold.
            bool reversible = std::find(offer_.reversible.begin(), offer_.reversible.end(), id) != offer_.reversible.end();
            m.texts.push_back({reversible ? name + "  (reversible)" : name, reversible ? colors::gold : colors::red,
                               font_sizes::small, x, y});
            y += ROW;
        }
    }
    y = totals_y;
    m.texts.push_back({"Lift all curses:    " + std::to_string(offer_.lift_total) + " gold",
                       money >= offer_.lift_total ? colors::gold : colors::red, font_sizes::small, x, y});
    if (offer_.reversible.empty())
        m.texts.push_back({"Reverse curses:  (nothing to turn)", colors::mid_gray, font_sizes::small, x, y + 24});
    else
        m.texts.push_back({"Reverse curses:  " + std::to_string(offer_.reverse_total) + " gold",
                           money >= offer_.reverse_total ? colors::gold : colors::red, font_sizes::small, x, y + 24});
    // In a small box the gold sits beside the lifting price.
    if (roomy) m.texts.push_back({money_text(money), colors::text, font_sizes::small, x, y + 48});
    else m.texts.push_back({money_text(money), colors::text, font_sizes::small, m.box.x + m.box.w - 150, y});
    m.buttons.push_back({"Lift All Curses", SDL_Rect{x, buttons_top, bw, pitch - 8},
                         offer_fill(!offer_.cursed.empty(), money >= offer_.lift_total), "lift"});
    m.buttons.push_back({"Reverse All Curses", SDL_Rect{x, buttons_top + pitch, bw, pitch - 8},
                         offer_fill(!offer_.reversible.empty(), money >= offer_.reverse_total), "reverse"});
    m.buttons.push_back({"Leave", SDL_Rect{x, buttons_top + 2 * pitch, bw, pitch - 8}, colors::button_normal, "leave"});
    return m;
}

// Lifting and reversing close the hut only when the service reports success; otherwise it stays
// open with the same offer.
void WitchDialog::press(const std::string& action) {
    if (action == "leave") deactivate();
    else if (action == "lift" && lift_all_curses(services_, offer_)) deactivate();
    else if (action == "reverse" && reverse_all_curses(services_, offer_)) deactivate();
}

// With 9 curses and 6 rows shown the first row can be 0 to 3; when all of them fit, the list does
// not move.
void WitchDialog::scroll(int notches) {
    scroll_rows_ = std::clamp(scroll_rows_ + notches, 0, std::max(0, static_cast<int>(offer_.cursed.size()) - rows_shown_));
}

// ---- Trainer ----

void TrainerDialog::activate(const RecordPtr& mob) {
    // A null mob does not open the dialog, and it closes one that was open.
    mob_ = mob;
    active = mob != nullptr;
}

// Adds dropping the mob to the shared closing step, so a closed dialog holds no record. That is
// why press and model check mob_ before using it.
void TrainerDialog::deactivate() {
    ServiceDialog::deactivate();
    mob_ = nullptr;
}

DialogModel TrainerDialog::model(const SDL_Rect& world_view) const {
    DialogModel m;
    m.box = centred_box(area_or_window(world_view, services_), WIDTH, HEIGHT);
    add_heading(m, mob_title(mob_, "Trainer"), quoted("I can teach you, for the right coin."));
    const AssetManager* assets = services_.assets();
    const Player* p = services_.player();
    const std::string id = mob_ ? trains_skill(*mob_) : "";
    // Null when there are no assets, no skill named by the mob or no such skill; these all lead to
    // the same "nothing to teach" text and a grey button.
    const Json* skill = (assets && !id.empty()) ? assets->get_skill(id) : nullptr;
    const int x = m.box.x + 20;
    bool known = false;
    if (!skill) {
        m.texts.push_back({"This trainer has nothing to teach.", colors::light_gray, font_sizes::small, x, m.box.y + 84});
    } else {
        known = p && assets && player_knows_skill(*p, *assets, id);
        m.texts.push_back({cap_first(get_str(*skill, "name", id)), colors::text_highlight, font_sizes::normal, x, m.box.y + 80});
        int y = m.box.y + 108;
        std::vector<std::string> traits;
        if (const Json* g = find_key(*skill, "grants_traits"); g && g->is_array())
            for (const Json& t : *g)
                if (t.is_string()) traits.push_back(t.get<std::string>());
        // The traits line is optional, and the description moves down 24 pixels when it is there.
        if (!traits.empty()) {
            std::string joined;
            for (const std::string& t : traits) joined += (joined.empty() ? "" : ", ") + t;
            m.texts.push_back({"Grants: " + joined, colors::green, font_sizes::small, x, y});
            y += 24;
        }
        DialogText desc{get_str(*skill, "description"), colors::text, font_sizes::small, x, y};
        // The text is wrapped inside margins of 20 pixels on each side.
        desc.wrap_width = m.box.w - 40;
        m.texts.push_back(desc);
    }
    const int64_t cost = mob_ ? train_price(*mob_) : 0;
    const int64_t money = p ? p->money : 0;
    const int ty = m.box.y + m.box.h - 90;
    m.texts.push_back({known ? std::string("Already learned") : "Cost: " + std::to_string(cost) + " gold",
                       known ? colors::mid_gray : colors::gold, font_sizes::small, x, ty});
    m.texts.push_back({money_text(money), colors::text, font_sizes::small, m.box.x + m.box.w / 2 + 10, ty});
    // Margins of 20 and a gap of 10: in a box 420 wide each button is 185, and the second ends at
    // 400.
    const int half = (m.box.w - 50) / 2;
    const int by = m.box.y + m.box.h - 50;
    bool can = skill && !known && money >= cost;
    m.buttons.push_back({"Learn Skill", SDL_Rect{x, by, half, 34}, can ? rgb(50, 120, 60) : colors::button_disabled, "learn"});
    m.buttons.push_back({"Leave", SDL_Rect{x + half + 10, by, half, 34}, colors::button_normal, "leave"});
    return m;
}

void TrainerDialog::press(const std::string& action) {
    // The mob is passed by reference, so it may be dropped by deactivate only after teach_skill
    // has returned. A refusal leaves the dialog open.
    if (action == "leave") deactivate();
    else if (action == "learn" && mob_ && teach_skill(services_, *mob_)) deactivate();
}

// ---- Healer ----

void HealerDialog::activate(const RecordPtr& mob) {
    // As with the trainer, active follows the mob, so a null one leaves the dialog closed.
    mob_ = mob;
    active = mob != nullptr;
}

void HealerDialog::deactivate() {
    ServiceDialog::deactivate();
    mob_ = nullptr;
}

DialogModel HealerDialog::model(const SDL_Rect& world_view) const {
    DialogModel m;
    const Player* p = services_.player();
    const AssetManager* assets = services_.assets();
    // The rows are collected before any geometry is set, because the height of the box depends on
    // how many there are.
    struct Row {
        std::string label;
        bool buyable;
        std::string action;
    };
    std::vector<Row> rows;
    const int64_t money = p ? p->money : 0;
    if (p && mob_) {
        // Worked out afresh for each model, so the prices change as soon as something is restored.
        // A cost of 0 is shown as "full" and greyed.
        int64_t hp = heal_cost(*p, *mob_);
        rows.push_back({hp > 0 ? "Restore Health  (" + std::to_string(hp) + "g)" : "Restore Health  (full)",
                        hp > 0 && money >= hp, "hp"});
        // A player without any mana gets no mana row at all.
        if (p->max_mp > 0) {
            int64_t mp = mana_cost(*p, *mob_);
            rows.push_back({mp > 0 ? "Restore Mana  (" + std::to_string(mp) + "g)" : "Restore Mana  (full)",
                            mp > 0 && money >= mp, "mp"});
        }
        // One price holds for all of this healer's blessings; the skill id travels in the action
        // after "bless:".
        const int64_t price = blessing_cost(*mob_);
        for (const std::string& id : mob_blessings(*mob_)) {
            const Json* skill = assets ? assets->get_skill(id) : nullptr;
            std::string name = skill ? get_str(*skill, "name", "Blessing") : "Blessing";
            rows.push_back({cap_first(name) + "  (" + std::to_string(price) + "g)", money >= price, "bless:" + id});
        }
    }
    // Added even without a player or a mob, so there is always a way out and the list is never
    // empty.
    rows.push_back({"Leave", true, "leave"});
    m.box = centred_box(area_or_window(world_view, services_), WIDTH, 80 + ROW * static_cast<int>(rows.size()) + 50);
    add_heading(m, mob_title(mob_, "Healer"), quoted("Rest a moment -- I'll set you right, for a fair price."));
    // Rows close up when the world view is too small for the full pitch.
    const int top = m.box.y + 72;
    // The space between the heading and the gold line at the bottom. A box 226 high leaves 120, so
    // 6 rows get 20 pixels each where ROW allows it; 18 is the least.
    const int room = m.box.y + m.box.h - 34 - top;
    const int pitch = std::clamp(room / std::max(1, static_cast<int>(rows.size())), 18, ROW);
    int y = top;
    for (const Row& r : rows) {
        m.buttons.push_back({r.label, SDL_Rect{m.box.x + 20, y, m.box.w - 40, pitch - 4},
                             r.buyable ? colors::button_normal : colors::button_disabled, r.action});
        y += pitch;
    }
    m.texts.push_back({money_text(money), colors::gold, font_sizes::small, m.box.x + 20, m.box.y + m.box.h - 28});
    return m;
}

// Restoring health or mana keeps the dialog open for further purchases, while a blessing ends the
// visit.
void HealerDialog::press(const std::string& action) {
    if (action == "leave") {
        deactivate();
    } else if (!mob_) {
        return;
    } else if (action == "hp") {
        restore_health(services_, *mob_);
    } else if (action == "mp") {
        restore_mana(services_, *mob_);
    } else if (action.rfind("bless:", 0) == 0) {
        // A blessing closes the dialog whatever the outcome; the mob is kept until the call is done.
        RecordPtr mob = mob_;
        // Six characters, the length of "bless:", are cut off to leave the skill id.
        buy_blessing(services_, *mob, action.substr(6));
        deactivate();
    }
}

// ---- Shrine menu ----

bool ShrineMenu::open(const std::string& area_id, std::vector<ShrineMenuEntry> entries, ShrineSave save) {
    // An empty list also closes a menu that was already open; its old entries are left in place
    // but no longer shown.
    if (entries.empty()) {
        close();
        return false;
    }
    area_id_ = area_id;
    entries_ = std::move(entries);
    save_ = std::move(save);
    scroll_px_ = 0;
    active = true;
    return true;
}

// Only hides the menu. The area and the save callback are kept, and press depends on that.
void ShrineMenu::close() { active = false; }

DialogModel ShrineMenu::model(int screen_width, int screen_height) const {
    DialogModel m;
    m.wash = rgb(0, 0, 0, 150);
    m.wash_whole_window = true;
    m.fill = SHRINE_FILL;
    m.frame = SHRINE_GOLD;
    int rows = 0;
    // The full height of the list, whether or not it fits. The box grows with it until the window
    // limits it, and beyond that the wheel moves the rows.
    for (const ShrineMenuEntry& e : entries_) rows += e.kind == "action" ? ACTION_ROW : TEXT_ROW;
    const int w = std::min(SHRINE_MAX_WIDTH, screen_width - SHRINE_SCREEN_MARGIN);
    // In a window 720 high, rows of 300 give 84 + 300 + 40 = 424, which fits under the limit of
    // 660; rows of 600 would be cut to 660.
    const int h = std::min(SHRINE_HEADING + rows + SHRINE_FOOTER, screen_height - SHRINE_SCREEN_MARGIN);
    m.box = SDL_Rect{(screen_width - w) / 2, (screen_height - h) / 2, std::max(1, w), std::max(1, h)};
    const int cx = m.box.x + m.box.w / 2;
    m.texts.push_back({std::string(SHRINE_NAME), SHRINE_GOLD, 30, cx, m.box.y + 12, true, true});
    m.texts.push_back({"Rest, save, or travel onward:", colors::light_gray, font_sizes::small, cx, m.box.y + 52, true});
    const int top = m.box.y + SHRINE_HEADING, bottom = m.box.y + m.box.h - SHRINE_FOOTER;
    int y = top - scroll_px_;
    for (const ShrineMenuEntry& e : entries_) {
        int row_h = e.kind == "action" ? ACTION_ROW : TEXT_ROW;
        // Nothing is clipped when painting, so a row that does not fit entirely is left out, and
        // its button cannot be clicked either.
        if (y >= top && y + row_h <= bottom) {
            if (e.kind == "action")
                m.buttons.push_back({e.label, SDL_Rect{m.box.x + 20, y + 4, m.box.w - 40, 34}, colors::button_normal, e.action});
            else
                m.texts.push_back({e.label, e.kind == "header" ? SHRINE_GOLD : colors::mid_gray, font_sizes::small,
                                   m.box.x + 24, y + 5});
        }
        // Rows left out still take up their height, or the ones after them would slide up.
        y += row_h;
    }
    m.texts.push_back({"Esc or click outside to cancel", colors::mid_gray, font_sizes::tiny, cx, bottom + 12, true});
    return m;
}

// The menu is closed before the action runs, so closing cannot undo a screen that the action
// opens.
void ShrineMenu::press(const std::string& action) {
    close();
    perform_shrine_action(services_, area_id_, action, save_);
}

bool ShrineMenu::handle_event(const SDL_Event& event, int screen_width, int screen_height) {
    if (!active) return false;
    if (event.type == SDL_KEYDOWN) {
        if (event.key.keysym.sym == SDLK_ESCAPE) close();
        return true;
    }
    DialogModel m = model(screen_width, screen_height);
    if (event.type == SDL_MOUSEWHEEL) {
        int rows = 0;
        for (const ShrineMenuEntry& e : entries_) rows += e.kind == "action" ? ACTION_ROW : TEXT_ROW;
        int room = m.box.h - SHRINE_HEADING - SHRINE_FOOTER;
        // Rows of 700 in a room of 536 can be moved by 0 to 164 pixels. A turn away from the user
        // lowers the offset and shows earlier rows.
        scroll_px_ = std::clamp(scroll_px_ - event.wheel.y * SCROLL_STEP, 0, std::max(0, rows - room));
        return true;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (event.button.button != SDL_BUTTON_LEFT) return true;
        // A left click outside the box cancels the menu and is used up, so it does not reach the
        // map as well.
        if (!contains(m.box, event.button.x, event.button.y)) {
            close();
            return true;
        }
        for (const DialogButton& b : m.buttons)
            if (contains(b.rect, event.button.x, event.button.y)) {
                press(b.action);
                return true;
            }
        return true;
    }
    // The release is taken as well, so it does not arrive elsewhere after a press that the menu
    // used.
    return event.type == SDL_MOUSEBUTTONUP;
}

void ShrineMenu::draw(const Canvas& canvas, int screen_width, int screen_height) const {
    if (!active) return;
    SDL_Point mouse = mouse_position();
    paint(canvas, model(screen_width, screen_height), SDL_Rect{0, 0, screen_width, screen_height}, mouse.x, mouse.y);
}

// ---- The five together ----

ServiceDialog* ServiceDialogs::open_dialog() {
    // The braced list needs one common type, so each address is cast to the base class. If several
    // were active, the first in this order would win. The pointer refers to a member of this
    // object and must not be freed.
    for (ServiceDialog* d : {static_cast<ServiceDialog*>(&lorekeeper), static_cast<ServiceDialog*>(&witch),
                             static_cast<ServiceDialog*>(&trainer), static_cast<ServiceDialog*>(&healer)})
        if (d->active) return d;
    return nullptr;
}

// Goes through deactivate and does not just clear the flag, so that the trainer and the healer let
// go of their mob.
void ServiceDialogs::close_all() {
    for (ServiceDialog* d : {static_cast<ServiceDialog*>(&lorekeeper), static_cast<ServiceDialog*>(&witch),
                             static_cast<ServiceDialog*>(&trainer), static_cast<ServiceDialog*>(&healer)})
        if (d->active) d->deactivate();
    shrine.close();
}

bool ServiceDialogs::handle_event(const SDL_Event& event, const SDL_Rect& world_view, int screen_width, int screen_height) {
    // The shrine comes first because draw paints it last, on top: the screen the player sees
    // uppermost gets the event, and the dialog beneath gets nothing.
    if (shrine.active) return shrine.handle_event(event, screen_width, screen_height);
    if (ServiceDialog* d = open_dialog()) return d->handle_event(event, world_view);
    return false;
}

void ServiceDialogs::draw(const Canvas& canvas, const SDL_Rect& world_view, int screen_width, int screen_height) {
    if (ServiceDialog* d = open_dialog()) d->draw(canvas, world_view, screen_width, screen_height);
    // Called without a check, since the menu draws nothing while it is closed.
    shrine.draw(canvas, screen_width, screen_height);
}

}  // namespace tw
