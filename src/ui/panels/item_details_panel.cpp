/*
 * Gathers an item's texts into a model, sizes a box for them and paints that box, while keys,
 * presses and the wheel close or scroll it. show() builds the model once, so the texts stay as
 * they were at opening until the next show(). The layout is not kept: handle_event() and draw()
 * each work it out again from the model. Both must therefore be given the same metrics, world view
 * and screen size, or presses will miss what was painted.
 */
#include "ui/panels/item_details_panel.hpp"

#include <algorithm>
#include <cmath>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "services/game_services.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

constexpr const char* DESCRIPTION_PREFIX = "Description: ";
constexpr int TOP_PAD = 20;
constexpr int SIDE_PAD = 20;

// rfind from position 0 can only match at the very start, so this is a prefix test. Wrapping and
// the width rule below both hang on it.
bool is_description(const ReadoutLine& line) { return line.text.rfind(DESCRIPTION_PREFIX, 0) == 0; }

// Strings are returned bare because dump() would put quotes round them. Anything that is neither
// number nor string shows as its JSON text, such as true.
std::string bonus_value(const Json& v) {
    if (v.is_number()) return signed_figure(v.get<double>());
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

}  // namespace

// Adding 5 before the integer division rounds up: 7 bonuses give 12 / 6 = 2 columns, 13 give 3,
// and 19 would give 4 but stop at 3.
int bonus_columns(size_t count) {
    if (count <= 6) return 1;
    return std::min<int>(3, static_cast<int>((count + 5) / 6));
}

std::optional<DetailsModel> details_model(GameServices& game, const std::string& item_id) {
    AssetManager* assets = game.assets();
    if (!assets) return std::nullopt;
    RecordPtr full = assets->get_item_data(item_id);
    std::optional<Json> display = assets->get_item_display_data(item_id, game.player());
    if (!full || !display) return std::nullopt;
    DetailsModel m;
    m.item_id = item_id;
    m.title = cap_first(item_name(*display, item_id));
    m.identified = readout_identified(game, item_id);
    m.lines = core_lines(game, item_id, *display, *full, true);
    // The description is copied without its prefix, but its line stays in the list with the prefix
    // on, since the layout finds it that way.
    for (const ReadoutLine& l : m.lines)
        if (is_description(l)) m.description = l.text.substr(std::string(DESCRIPTION_PREFIX).size());
    m.lines.push_back({value_line(*display), LineTone::plain});
    ReadoutLines compare = comparison_lines(game, item_id, *display);
    if (!compare.empty()) {
        // The blank line goes in only when a comparison follows, so the read-out never ends on an
        // empty row of its own.
        m.lines.push_back({"", LineTone::plain});
        for (ReadoutLine& l : compare) m.lines.push_back(std::move(l));
    }
    // An unidentified item leaves the bonuses empty, which also makes draw() skip their heading.
    if (m.identified)
        if (const Json* bonus = find_key(*full, "bonus"); bonus && bonus->is_object())
            for (auto it = bonus->begin(); it != bonus->end(); ++it)
                m.bonuses.emplace_back(cap_first(it.key()), bonus_value(it.value()));
    m.columns = bonus_columns(m.bonuses.size());
    // Rounds up so the last column may be short: 13 bonuses in 3 columns give 15 / 3 = 5 rows,
    // filled 5, 5 and 3.
    m.rows_per_column = m.bonuses.empty() ? 0 : static_cast<int>((m.bonuses.size() + m.columns - 1) / m.columns);
    return m;
}

DetailsLayout layout_details(const DetailsModel& model, const TextMetrics& metrics, const SDL_Rect* world_view,
                             int screen_width, int screen_height) {
    DetailsLayout out;
    // The title keeps clear of the close box at its right.
    int widest = metrics.width(model.title, ITEM_DETAILS_TITLE_SIZE) + ITEM_DETAILS_CLOSE_BOX + 10;
    // The description is left out because it wraps later; counted here, a long one would stretch
    // the window to its limit.
    for (const ReadoutLine& l : model.lines)
        if (!is_description(l)) widest = std::max(widest, metrics.width(l.text, ITEM_DETAILS_TEXT_SIZE));
    int width = std::max(ITEM_DETAILS_MIN_WIDTH, widest + 2 * SIDE_PAD);
    if (model.bonuses.size() > 6) width = std::max(width, ITEM_DETAILS_BONUS_COLUMN * model.columns + 2 * SIDE_PAD);
    int limit = world_view ? world_view->w - 40 : screen_width - 100;
    // std::clamp needs its upper bound to be no less than its lower one, hence the inner max. A
    // world view 300 wide gives a limit of 260, and the width is then 320.
    width = std::clamp(width, 320, std::max(320, limit));

    // The description wraps to the window, followed by a blank line.
    int wrap = std::max(80, width - 2 * SIDE_PAD);
    auto measure = [&](std::string_view s) { return metrics.width(s, ITEM_DETAILS_TEXT_SIZE); };
    for (const ReadoutLine& l : model.lines) {
        if (!is_description(l)) {
            out.lines.push_back(l);
            continue;
        }
        for (std::string& part : wrap_text(l.text, measure, wrap)) out.lines.push_back({std::move(part), LineTone::plain});
        out.lines.push_back({"", LineTone::plain});
    }

    int text_h = metrics.line_height(ITEM_DETAILS_TEXT_SIZE);
    // These sums follow the steps y takes in draw(): title plus 25, each line plus 5, the bonus
    // heading plus 10, each bonus row plus 2. Change the spacing in one place and the other must
    // follow, or scrolling stops short of the last line.
    int height = 30 + metrics.line_height(ITEM_DETAILS_TITLE_SIZE) + 5 + 20;
    height += static_cast<int>(out.lines.size()) * (text_h + 5);
    if (!model.bonuses.empty()) height += text_h + 10 + model.rows_per_column * (text_h + 2);
    height += 20;
    out.content_height = height;
    height = std::min(height, screen_height - 100);
    std::optional<ScreenRect> view;
    if (world_view) view = ScreenRect{world_view->x, world_view->y, world_view->w, world_view->h};
    ScreenRect placed = center_in_world_panel(view, screen_width, screen_height, width, height);
    out.rect = SDL_Rect{placed.x, placed.y, placed.w, placed.h};
    // Measured against the rectangle as placed. With 900 of content in a box 668 high, the offset
    // can run from 0 to 232.
    out.max_scroll = std::max(0, out.content_height - out.rect.h);
    out.close_box = SDL_Rect{out.rect.x + out.rect.w - 10 - ITEM_DETAILS_CLOSE_BOX, out.rect.y + 10, ITEM_DETAILS_CLOSE_BOX,
                             ITEM_DETAILS_CLOSE_BOX};
    return out;
}

void ItemDetailsPanel::show(const std::string& item_id) {
    scroll_offset = 0;
    model = services_ ? details_model(*services_, item_id) : std::nullopt;
    // The old model is already replaced by now, so a failed show() also closes a window that was
    // open on another item.
    if (!model) {
        if (services_) services_->add_message("Cannot find data for item " + item_id);
        active = false;
        return;
    }
    active = true;
}

void ItemDetailsPanel::hide() {
    active = false;
    model.reset();
}

bool ItemDetailsPanel::handle_event(const SDL_Event& event, const TextMetrics& metrics, const SDL_Rect* world_view) {
    if (!active || !model) return false;
    if (event.type == SDL_KEYDOWN) {
        hide();
        return true;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        int w = services_ ? services_->screen_width() : 1024, h = services_ ? services_->screen_height() : 768;
        // The hit test needs the rectangles draw() uses, so the layout is built again from the
        // same model.
        DetailsLayout lay = layout_details(*model, metrics, world_view, w, h);
        int x = event.button.x, y = event.button.y;
        if (contains(lay.close_box, x, y) || !contains(lay.rect, x, y)) hide();
        return true;
    }
    if (event.type == SDL_MOUSEWHEEL) {
        int w = services_ ? services_->screen_width() : 1024, h = services_ ? services_->screen_height() : 768;
        DetailsLayout lay = layout_details(*model, metrics, world_view, w, h);
        // A positive wheel.y means scrolling up, so it is subtracted: one notch down from 0 gives
        // 30. When everything fits, max_scroll is 0 and the offset stays there.
        scroll_offset = std::clamp(scroll_offset - event.wheel.y * 30, 0, lay.max_scroll);
        return true;
    }
    // The release is taken as well, so it does not reach what lies under the window. Events such
    // as mouse motion pass on.
    return event.type == SDL_MOUSEBUTTONUP;
}

void ItemDetailsPanel::draw(const Canvas& canvas, const SDL_Rect* world_view, int screen_width, int screen_height) const {
    if (!active || !model || !canvas.renderer || !canvas.text) return;
    TextCache& text = *canvas.text;
    DetailsLayout lay = layout_details(*model, text.metrics(), world_view, screen_width, screen_height);
    SDL_Renderer* r = canvas.renderer;
    draw::fill_rect(r, lay.rect, colors::panel_bg);
    draw::frame_rect(r, lay.rect, colors::panel_border, 2);
    draw::fill_rect(r, lay.close_box, colors::red);
    text.draw_centered("X", lay.close_box.x + lay.close_box.w / 2,
                       lay.close_box.y + (lay.close_box.h - text.line_height(font_sizes::small)) / 2, colors::white,
                       font_sizes::small);
    SDL_Rect old_clip;
    SDL_RenderGetClipRect(r, &old_clip);
    // An empty rectangle alone would not tell whether clipping was on, so the flag is kept too,
    // for putting the caller's state back at the end.
    bool had_clip = SDL_RenderIsClipEnabled(r);
    SDL_RenderSetClipRect(r, &lay.rect);
    int x = lay.rect.x + SIDE_PAD;
    // The layout may have changed since the last wheel event, and this const method cannot correct
    // the stored offset, so it clamps a copy.
    int scroll = std::clamp(scroll_offset, 0, lay.max_scroll);
    int y = lay.rect.y + TOP_PAD - scroll;
    text.draw(model->title, x, y, colors::text_heading, ITEM_DETAILS_TITLE_SIZE);
    y += text.line_height(ITEM_DETAILS_TITLE_SIZE) + 5 + 20;
    int text_h = text.line_height(ITEM_DETAILS_TEXT_SIZE);
    for (const ReadoutLine& l : lay.lines) {
        // Empty lines are not drawn but still move y down, which keeps the spacing the layout
        // counted.
        if (!l.text.empty()) text.draw(l.text, x, y, line_color(l, colors::text_normal), ITEM_DETAILS_TEXT_SIZE);
        y += text_h + 5;
    }
    if (!model->bonuses.empty()) {
        text.draw("Bonuses:", x, y, colors::text_heading, ITEM_DETAILS_TEXT_SIZE);
        y += text_h + 10;
        int col_w = (lay.rect.w - 2 * SIDE_PAD) / std::max(1, model->columns);
        for (size_t i = 0; i < model->bonuses.size(); ++i) {
            // Bonuses run down each column before moving right: with 4 rows, index 5 lands in
            // column 1, row 1. The max guards the division in a model whose row count was left at
            // 0.
            int col = static_cast<int>(i) / std::max(1, model->rows_per_column);
            int row = static_cast<int>(i) % std::max(1, model->rows_per_column);
            const auto& [key, value] = model->bonuses[i];
            text.draw("  " + key + ": " + value, x + col * col_w, y + row * (text_h + 2), colors::text_normal,
                      ITEM_DETAILS_TEXT_SIZE);
        }
    }
    // More below or above: a small triangle at the right edge says the wheel scrolls.
    float ax = static_cast<float>(lay.rect.x + lay.rect.w - 16);
    if (scroll < lay.max_scroll) {
        float by = static_cast<float>(lay.rect.y + lay.rect.h - 6);
        draw::fill_triangle(r, SDL_FPoint{ax, by - 8}, SDL_FPoint{ax + 10, by - 8}, SDL_FPoint{ax + 5, by}, colors::light_gray);
    }
    if (scroll > 0) {
        // 36 down from the top clears the close box, which ends at 30.
        float ty = static_cast<float>(lay.rect.y + 36);
        draw::fill_triangle(r, SDL_FPoint{ax, ty + 8}, SDL_FPoint{ax + 10, ty + 8}, SDL_FPoint{ax + 5, ty}, colors::light_gray);
    }
    if (had_clip) SDL_RenderSetClipRect(r, &old_clip);
    else SDL_RenderSetClipRect(r, nullptr);
    // The close box stays where it is whatever the scroll.
    draw::fill_rect(r, lay.close_box, colors::red);
    text.draw_centered("X", lay.close_box.x + lay.close_box.w / 2,
                       lay.close_box.y + (lay.close_box.h - text.line_height(font_sizes::small)) / 2, colors::white,
                       font_sizes::small);
}

}  // namespace tw
