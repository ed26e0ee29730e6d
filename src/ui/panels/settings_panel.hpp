#pragma once
// The settings page: seven preferences, each a button that cycles through its values, and a strip of
// three sample creatures whose health bars show the colour scheme. It needs only the preference store,
// so the title screen and the game each own one.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"
#include "ui/canvas.hpp"

namespace tw {

class UserPrefs;

// One value of a setting and the text its button shows.
struct SettingValue {
    Json value;
    std::string text;
};
// One row: the preference key, its label, and its values in cycling order.
struct SettingRow {
    std::string key;
    std::string label;
    std::vector<SettingValue> values;
};
const std::vector<SettingRow>& setting_rows();
// The index of `current` in the row's list; a value not in the list counts as the first (0).
size_t setting_index(const SettingRow& row, const Json& current);
// The value after `current`, wrapping.
const Json& next_setting_value(const SettingRow& row, const Json& current);
// The text the row's button shows for `current`.
const std::string& setting_value_text(const SettingRow& row, const Json& current);

struct SettingsLayout {
    SDL_Rect panel{};
    std::vector<SDL_Rect> labels;  // where each row's label starts (w, h unused)
    std::vector<SDL_Rect> value_buttons;
    std::vector<SDL_Rect> previews;  // the three sample creatures
    SDL_Rect back{};
};
SettingsLayout settings_layout(int screen_width, int screen_height);

class SettingsPanel {
public:
    // The black wash over the game (its alpha); off when the owner paints it into a kept backdrop.
    static constexpr Uint8 WASH_ALPHA = 180;
    bool draw_wash = true;

    static constexpr double PREVIEW_HEALTH[3] = {1.0, 0.4, 0.15};

    explicit SettingsPanel(UserPrefs& prefs) : prefs_(prefs) {}

    // Opens (or lays out again after a resize) for a window of this size.
    void show(int screen_width, int screen_height);
    void hide() { visible = false; }
    // Hover follows the pointer.
    void update(int mouse_x, int mouse_y);
    // While visible: Back or Escape closes; a left press on a value button cycles it; every key and
    // press is taken (true).
    bool handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas);
    // Cycles row `index` as its button does; returns the stored value.
    Json cycle(size_t index);
    // What each button shows now.
    std::vector<std::string> value_texts() const;

    bool visible = false;
    const SettingsLayout& layout() const { return layout_; }

private:
    UserPrefs& prefs_;
    SettingsLayout layout_{};
    int width_ = 0;
    int height_ = 0;
    std::optional<size_t> hovered_;
    bool back_hovered_ = false;
};

}  // namespace tw
