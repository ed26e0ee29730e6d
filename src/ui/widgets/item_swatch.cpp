/*
 * Draws an item in a cell in two steps: swatch_model decides the colour, words, chips and pips
 * from the item's record and what the player perceives, and draw_item_swatch paints that model
 * without asking anything more about the item. For an imperceptible item the model stops at the
 * masked label, so its count, level and pips stay empty and the painter needs no check of its own.
 */
#include "ui/widgets/item_swatch.hpp"

#include <algorithm>
#include <set>
#include <sstream>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/item_type_registry.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "services/game_services.hpp"
#include "ui/draw.hpp"
#include "ui/item_readout.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

// Serves both as the list of traits worth a perception query and as the left-to-right order of the
// pips.
constexpr const char* PIP_ORDER[] = {"magic", "cursed", "hidden", "invisible"};

// Shape tells the kinds apart as well as colour: a plus, a cross, a diamond, and a ring for
// whatever remains, which among PIP_ORDER is "invisible". In a 9 px pip the centre lies at 4.5,
// and the diamond and the ring reach 3 px from it.
void draw_pip(SDL_Renderer* r, int x, int y, const std::string& kind) {
    SDL_Rect box{x, y, SWATCH_PIP, SWATCH_PIP};
    draw::fill_rect(r, box, colors::black);
    draw::frame_rect(r, box, colors::mid_gray, 1);
    float cx = x + SWATCH_PIP / 2.0f, cy = y + SWATCH_PIP / 2.0f;
    if (kind == "magic") {
        Color c = rgb(80, 220, 235);
        draw::thick_line(r, cx, y + 1.5f, cx, y + SWATCH_PIP - 1.5f, 1, c);
        draw::thick_line(r, x + 1.5f, cy, x + SWATCH_PIP - 1.5f, cy, 1, c);
    } else if (kind == "cursed") {
        Color c = rgb(235, 70, 70);
        draw::thick_line(r, x + 2.0f, y + 2.0f, x + SWATCH_PIP - 2.0f, y + SWATCH_PIP - 2.0f, 1.2f, c);
        draw::thick_line(r, x + SWATCH_PIP - 2.0f, y + 2.0f, x + 2.0f, y + SWATCH_PIP - 2.0f, 1.2f, c);
    } else if (kind == "hidden") {
        Color c = rgb(235, 185, 80);
        float d = SWATCH_PIP / 2.0f - 1.5f;
        draw::thick_line(r, cx, cy - d, cx + d, cy, 1, c);
        draw::thick_line(r, cx + d, cy, cx, cy + d, 1, c);
        draw::thick_line(r, cx, cy + d, cx - d, cy, 1, c);
        draw::thick_line(r, cx - d, cy, cx, cy - d, 1, c);
    } else {
        draw::circle(r, cx, cy, SWATCH_PIP / 2.0f - 1.5f, 1, rgb(185, 185, 195));
    }
}

}  // namespace

Color swatch_text_color(Color fill) {
    // A fill of (60, 160, 60) gives about 118.7 and takes white; (235, 185, 80) gives about 188
    // and takes black.
    double luma = 0.299 * fill.r + 0.587 * fill.g + 0.114 * fill.b;
    return luma > 128 ? colors::black : colors::white;
}

std::string fit_word(const std::string& word, int room, const std::function<int(std::string_view)>& measure) {
    std::string w = word;
    while (w.size() > 1 && measure(w) > room) w.pop_back();
    return w;
}

SwatchModel swatch_model(GameServices& game, const SDL_Rect& cell, const std::string& item_id, int padding, int count,
                         const TextMetrics& metrics, int font_size, RecordPtr data) {
    SwatchModel m;
    // A 52 px cell with a padding of 4 gives a 44 px swatch; the floor of 1 keeps a large padding
    // from turning the size negative.
    m.rect = SDL_Rect{cell.x + padding, cell.y + padding, std::max(1, cell.w - 2 * padding), std::max(1, cell.h - 2 * padding)};
    AssetManager* assets = game.assets();
    Player* player = game.player();
    if (!data && assets) data = assets->get_item_data(item_id);
    std::string text;
    // Only an item with a concealing trait can be imperceptible; the label is asked for those alone.
    bool concealing = data && (item_has_trait(*data, "hidden") || item_has_trait(*data, "invisible"));
    if (std::optional<std::string> label = concealing ? assets->imperceptible_label(item_id, player) : std::nullopt) {
        m.masked = true;
        m.fill = colors::item_misc;
        text = *label;
    } else {
        if (data) {
            Rgb c = AssetManager::get_item_color(*data);
            m.fill = rgb(c.r, c.g, c.b);
        }
        // The name the player sees is the record's own (identification renames the record itself).
        text = data ? cap_first(item_name(*data, item_id)) : item_id;
    }
    m.text_color = swatch_text_color(m.fill);
    auto measure = [&](std::string_view s) { return metrics.width(s, font_size); };
    std::istringstream words(text);
    // Splits on whitespace, one word to a line. The 4 px held back leave about 2 px on each side
    // of the centred word.
    for (std::string w; words >> w;) m.words.push_back(fit_word(w, m.rect.w - 4, measure));
    // Leaves before anything that would tell more about a masked item, and before the steps that
    // need the record and the asset manager.
    if (m.masked || !data || !assets) return m;

    std::string type = to_upper(get_str(*data, "item_type"));
    // A stack's size takes the chip ahead of charges: three stacked wands show "x3", a single wand
    // with 5 charges shows "x5", and one with a single charge shows no chip.
    if (count > 1) {
        m.count = "x" + std::to_string(count);
    } else if (type == "WAND" || type == "STAFF") {
        if (std::optional<int64_t> charges = current_charges(game, item_id, *data); charges && *charges > 1)
            m.count = "x" + std::to_string(*charges);
    }
    if (is_usable_type(*assets, type)) m.level = std::to_string(consumable_level(*data));
    // The record's own traits are checked first, so the perception query runs only for items that
    // could show a pip at all.
    bool flagged = false;
    for (const char* pip : PIP_ORDER) flagged = flagged || item_has_trait(*data, pip);
    if (flagged) {
        std::set<std::string> flags = assets->visible_detection_flags(item_id, player);
        // Walks PIP_ORDER and not the set, which would yield the names alphabetically, with
        // "cursed" ahead of "magic".
        for (const char* pip : PIP_ORDER)
            if (flags.count(pip)) m.pips.push_back(pip);
    }
    return m;
}

void draw_item_swatch(const Canvas& canvas, const SDL_Rect& cell, const std::string& item_id, GameServices& game,
                      int padding, int count, int font_size, RecordPtr data) {
    if (!canvas.renderer) return;
    TextMetrics metrics = canvas.text ? canvas.text->metrics() : estimated_text_metrics();
    SwatchModel m = swatch_model(game, cell, item_id, padding, count, metrics, font_size, std::move(data));
    SDL_Renderer* r = canvas.renderer;
    draw::fill_rect(r, m.rect, m.fill);
    // Without a text cache the coloured box is still painted, but no words, chips or pips.
    if (!canvas.text) return;
    TextCache& text = *canvas.text;
    int lh = text.line_height(font_size);
    int block = static_cast<int>(m.words.size()) * lh;
    // Centres the words as one block: three lines of 14 px in a 44 px swatch start 1 px below its
    // top.
    int y = m.rect.y + (m.rect.h - block) / 2;
    for (const std::string& w : m.words) {
        text.draw_centered(w, m.rect.x + m.rect.w / 2, y, m.text_color, font_size);
        y += lh;
    }
    // Chips are painted after the words, so the black box covers any text it meets and the label
    // stays legible. The box is 2 px wider than the label, which sits 1 px in.
    auto chip = [&](const std::string& label, Color ink, bool right, bool top) {
        SDL_Point size = text.measure(label, font_size);
        SDL_Rect box{right ? m.rect.x + m.rect.w - size.x - 2 : m.rect.x, top ? m.rect.y : m.rect.y + m.rect.h - size.y,
                     size.x + 2, size.y};
        draw::fill_rect(r, box, colors::black);
        text.draw(label, box.x + 1, box.y, ink, font_size);
    };
    if (m.count) chip(*m.count, COUNT_CHIP_TEXT, true, true);
    if (m.level) chip(*m.level, LEVEL_CHIP_TEXT, true, false);
    // Pips run rightward along the bottom edge in steps of 10 px, so all four span 39 px.
    int px = m.rect.x + 1;
    for (const std::string& pip : m.pips) {
        draw_pip(r, px, m.rect.y + m.rect.h - SWATCH_PIP - 1, pip);
        px += SWATCH_PIP + 1;
    }
}

}  // namespace tw
