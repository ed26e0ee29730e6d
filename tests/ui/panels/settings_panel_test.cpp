/*
 * Tests the settings page from its table of rows through to the saved file. A press on a value
 * button steps that row to its next value and stores the preference at once, and the colour row
 * also switches the active scheme. The page is shown at a given size before a test reads its
 * layout, and presses are aimed at the rectangles found there.
 */
#include "ui/panels/settings_panel.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"
#include "persistence/user_prefs.hpp"
#include "sdl_events.hpp"
#include "test_support.hpp"
#include "ui/ui_style.hpp"

namespace tw {
namespace {

using test::key_down;
using test::mouse_down;

// Throws for an unknown key, so a renamed setting fails the test that asks for it instead of
// checking some other row.
const SettingRow& row(const std::string& key) {
    for (const SettingRow& r : setting_rows())
        if (r.key == key) return r;
    throw std::out_of_range(key);
}

// The same index is used for the value buttons, the value texts and cycle(), so tests that look a
// row up by key still hold if the rows are reordered.
size_t row_index(const std::string& key) {
    for (size_t i = 0; i < setting_rows().size(); ++i)
        if (setting_rows()[i].key == key) return i;
    throw std::out_of_range(key);
}

SDL_Point centre(const SDL_Rect& r) { return SDL_Point{r.x + r.w / 2, r.y + r.h / 2}; }

TEST(SettingsPanelTest, TheSevenRowsInOrder) {
    std::vector<std::string> keys;
    for (const SettingRow& r : setting_rows()) keys.push_back(r.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"color_scheme", "health_bars", "zoom", "sight_display",
                                              "show_help_on_startup", "show_gridlines", "recommend_skills"}));
}

TEST(SettingsPanelTest, CyclingWrapsAndAnUnknownValueCountsAsTheFirst) {
    const SettingRow& sight = row("sight_display");
    std::vector<std::string> shown;
    Json v = "fog";
    for (int i = 0; i < 4; ++i) {
        shown.push_back(setting_value_text(sight, v));
        v = next_setting_value(sight, v);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Fog of war", "Blackout", "Show all", "Fog of war"}));
    // A value not in the list shows as the first and steps to the second.
    EXPECT_EQ(setting_value_text(sight, "dusk"), "Fog of war");
    EXPECT_EQ(next_setting_value(sight, "dusk"), Json("blackout"));
    // 0.25 is not one of the zoom values, so it counts as the first, 0.5, and the next is 0.7. 0.9
    // is the last and wraps round to 0.5.
    EXPECT_EQ(setting_value_text(row("zoom"), 0.25), "Far");
    EXPECT_EQ(next_setting_value(row("zoom"), 0.25), Json(0.7));
    EXPECT_EQ(next_setting_value(row("zoom"), 0.9), Json(0.5));
}

TEST(SettingsPanelTest, AValueButtonCyclesAndSavesAtOnce) {
    test::TempDir dir;
    UserPrefs prefs(dir.path() / "preferences.json");
    SettingsPanel page(prefs);
    page.show(1024, 768);
    // "Normal", "Close", then "Far": the file holds the whole map with zoom 0.5.
    SDL_Point zoom = centre(page.layout().value_buttons[row_index("zoom")]);
    EXPECT_TRUE(page.handle_event(mouse_down(zoom.x, zoom.y)));
    EXPECT_EQ(page.value_texts()[row_index("zoom")], "Close");
    page.handle_event(mouse_down(zoom.x, zoom.y));
    EXPECT_EQ(page.value_texts()[row_index("zoom")], "Far");
    Json file = read_json_file(dir.path() / "preferences.json");
    EXPECT_EQ(file["zoom"], Json(0.5));
    EXPECT_EQ(file.size(), UserPrefs::defaults().size());
}

TEST(SettingsPanelTest, TheColourRowSwitchesTheSchemeForTheNextFrame) {
    UserPrefs prefs;
    SettingsPanel page(prefs);
    page.show(900, 640);
    // The colour scheme is shared by the whole process, so the test starts from a known one and
    // puts standard back at the end for the tests that run after it.
    reset_color_scheme();
    apply_color_scheme("standard");
    Color before = status_color(StatusKind::good);
    page.cycle(row_index("color_scheme"));
    EXPECT_EQ(prefs.get_string("color_scheme"), "colorblind");
    EXPECT_EQ(active_color_scheme(), "colorblind");
    Color after = status_color(StatusKind::good);
    EXPECT_FALSE(before.r == after.r && before.g == after.g && before.b == after.b);
    apply_color_scheme("standard");
}

TEST(SettingsPanelTest, BackOrEscapeCloseAndEveryOtherPressIsTaken) {
    UserPrefs prefs;
    SettingsPanel page(prefs);
    page.show(1024, 768);
    EXPECT_TRUE(page.handle_event(key_down(SDLK_m)));
    EXPECT_TRUE(page.handle_event(mouse_down(2, 2)));
    EXPECT_TRUE(page.visible);
    // A key without a use here and a click outside the box are both taken, but neither changes a
    // setting.
    EXPECT_EQ(prefs.values(), UserPrefs::defaults());
    EXPECT_TRUE(page.handle_event(key_down(SDLK_ESCAPE)));
    EXPECT_FALSE(page.visible);
    page.show(1024, 768);
    SDL_Point back = centre(page.layout().back);
    page.handle_event(mouse_down(back.x, back.y));
    EXPECT_FALSE(page.visible);
    EXPECT_FALSE(page.handle_event(key_down(SDLK_m)));  // closed: nothing is taken
}

TEST(SettingsPanelTest, TheLayoutFitsTheSmallestWindow) {
    SettingsLayout l = settings_layout(900, 640);
    EXPECT_EQ(l.panel.w, 480);
    // 60 + 378 + 130 is 568, which leaves 72 of the 640 pixels. Another row would cost 54, so one
    // more could fit in this window and two could not.
    EXPECT_EQ(l.panel.h, 60 + 7 * 54 + 130);
    EXPECT_GE(l.panel.y, 0);
    EXPECT_LE(l.panel.y + l.panel.h, 640);
    for (const SDL_Rect& b : l.value_buttons) EXPECT_EQ(b.x + b.w, l.panel.x + l.panel.w - 20);
    EXPECT_EQ(l.back.y + 55, l.panel.y + l.panel.h);
    ASSERT_EQ(l.previews.size(), 3u);
    EXPECT_EQ(l.previews[1].x - l.previews[0].x, 52);
    EXPECT_LT(l.previews[0].y + l.previews[0].h + 20, l.back.y);
}

}  // namespace
}  // namespace tw
