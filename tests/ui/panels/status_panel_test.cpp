/*
 * Checks the strip of effect icons on the status panel, mostly as plain geometry and text without
 * drawing anything. One function turns a panel rectangle and an effect count into icon boxes, a
 * second maps a mouse point back to an index among those boxes, and a third turns an effect into
 * tooltip lines. The hit test takes the boxes the layout made, so the two must agree on where an
 * icon and its count end.
 */
#include "ui/panels/status_panel.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(StatusPanelEffects, IconsRunAlongTheTopAndStopAtTheEdge) {
    SDL_Rect panel{200, 543, 564, 225};
    std::vector<EffectIcon> icons = effect_icon_layout(panel, 3);
    ASSERT_EQ(icons.size(), 3u);
    // The strip is inset from the panel's corner: 200 + 10 across and 543 + 3 down.
    EXPECT_EQ(icons[0].icon.x, 210);
    EXPECT_EQ(icons[0].icon.y, 546);
    EXPECT_EQ(icons[1].icon.x, 210 + EFFECT_ICON_SIZE + EFFECT_ICON_COUNT_WIDTH + EFFECT_ICON_GAP);
    EXPECT_EQ(icons[2].effect, 2u);
    EXPECT_EQ(icons[0].count_at.x, 210 + EFFECT_ICON_SIZE + 3);
    // The log starts below the strip.
    StatusPanel status(panel);
    EXPECT_GE(status.log.rect.y, icons[0].icon.y + EFFECT_ICON_SIZE);

    SDL_Rect narrow{0, 0, 100, 225};
    EXPECT_EQ(effect_icon_layout(narrow, 10).size(), 2u) << "only what fits the width is shown";
    EXPECT_TRUE(effect_icon_layout(panel, 0).empty());
}

TEST(StatusPanelEffects, HoverFindsTheIconOrItsCount) {
    std::vector<EffectIcon> icons = effect_icon_layout(SDL_Rect{0, 0, 400, 100}, 2);
    struct Case {
        const char* what;
        int x, y;
        std::optional<size_t> hit;
    } cases[] = {
        {"on the first icon", 12, 5, 0},
        {"on the first icon's count", 10 + EFFECT_ICON_SIZE + 5, 6, 0},
        {"on the second icon", icons[1].icon.x + 2, 5, 1},
        {"in the gap", icons[1].icon.x - 1, 5, std::nullopt},
        {"below the strip", 12, 40, std::nullopt},
    };
    // The pixel just left of the second icon must give no hit, not fall back to the first icon.
    for (const Case& c : cases) EXPECT_EQ(effect_icon_at(icons, c.x, c.y), c.hit) << c.what;
}

TEST(StatusPanelEffects, TheTooltipNamesTheEffectAndItsRounds) {
    EffectView hush{"active_effects", "control", "Hush", 1, "silenced: no spells that cost mana"};
    std::vector<TooltipLine> lines = effect_tooltip(hush);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Hush");
    EXPECT_EQ(lines[1].text, "silenced: no spells that cost mana");
    EXPECT_EQ(lines[2].text, "1 round left");
    EffectView might{"buffs", "buff", "Might", 4, "brawn +3 points"};
    // Four rounds take the plural, where the single round above did not.
    EXPECT_EQ(effect_tooltip(might)[2].text, "4 rounds left");
    EXPECT_TRUE(effect_is_good(might));
    EXPECT_FALSE(effect_is_good(hush));
}

}  // namespace
}  // namespace tw
