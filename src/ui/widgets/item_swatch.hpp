#pragma once
// The one way an item is drawn in a cell (the inventory grid, worn slots, the shop window, the skill
// bar): a swatch in the item's colour with its name one word per line (each word shortened until it
// fits), a count chip at the top right, the consumable level at the bottom right and the detection
// pips the player perceives at the bottom left. An item the player cannot perceive is a grey swatch
// with its masked label and nothing else. `swatch_model` says what goes where (tested headless);
// `draw_item_swatch` paints it.
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "data/json_types.hpp"
#include "ui/canvas.hpp"
#include "ui/text_layout.hpp"
#include "ui/ui_style.hpp"

namespace tw {

class GameServices;

inline constexpr int SWATCH_FONT = 12;
inline constexpr int SWATCH_PIP = 9;
inline constexpr Color COUNT_CHIP_TEXT = rgb(255, 230, 120);
inline constexpr Color LEVEL_CHIP_TEXT = rgb(235, 235, 235);

struct SwatchModel {
    SDL_Rect rect{};  // the cell less the padding
    Color fill = colors::item_misc;
    Color text_color = colors::black;
    std::vector<std::string> words;        // one per line, shortened to fit
    std::optional<std::string> count;      // "x5"
    std::optional<std::string> level;      // "3"
    std::vector<std::string> pips;         // "magic", "cursed", "hidden", "invisible", in that order
    bool masked = false;
};

// Luma 0.299 R + 0.587 G + 0.114 B above 128 takes black text, else white.
Color swatch_text_color(Color fill);
// Shortens a word, one character at a time, until `measure` says it fits `room`.
std::string fit_word(const std::string& word, int room, const std::function<int(std::string_view)>& measure);

// `data` is the item's record when the caller has it already (else it is looked up).
SwatchModel swatch_model(GameServices& game, const SDL_Rect& cell, const std::string& item_id, int padding, int count,
                         const TextMetrics& metrics, int font_size = SWATCH_FONT, RecordPtr data = nullptr);
void draw_item_swatch(const Canvas& canvas, const SDL_Rect& cell, const std::string& item_id, GameServices& game,
                      int padding, int count, int font_size = SWATCH_FONT, RecordPtr data = nullptr);

}  // namespace tw
