// The inventory window's model: which pack entries it shows under a filter, how consumables stack,
// where each entry is classified (and that an unknown magic consumable gives nothing away), the
// masonry of the sections, and the swatch every cell draws.
#include "ui/widgets/inventory_grid.hpp"

#include <gtest/gtest.h>

#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "item_fixture.hpp"
#include "ui/widgets/item_swatch.hpp"

namespace tw {
namespace {

using test::ItemWorld;

// Builds a potion record as JSON text. The extra part is pasted in after the skills array, so it
// has to bring its own leading comma. The skill level is the value the stacking tests vary.
std::string potion(const std::string& id, int level, const std::string& extra = "") {
    return R"({"id": ")" + id + R"(", "name": "red salve", "item_type": "POTION", "skills": [{"skill_id": "mend", "skill_level": )" +
           std::to_string(level) + "}]" + extra + "}";
}

// The material test handed to classify_entry. For worn gear it decides the number before the
// bucket name: the iron helmet gets 0, the leather cap 1.
bool metal_by_name(const Json& item) { return get_str(item, "material") == "iron"; }

// Starts a game world for each test and empties the pack, so the starting equipment cannot add
// entries to the counts.
class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        w.start();
        w.player().inventory.clear();
    }
    // Works the list out afresh on each call, so a trait or identification gained in mid-test
    // shows up in the next call.
    std::vector<GridEntry> entries(const std::string& filter = "all") {
        return filter_and_stack(w.player(), w.game().assets(), filter);
    }
    // Classifies the entry with this id in the unfiltered grid. A stack is listed under the id of
    // its first item, so asking for a later member of a stack counts as not found. ADD_FAILURE is
    // used because GoogleTest's fatal assertions cannot be used in a function that returns a
    // value.
    GridClass cls(const std::string& id) {
        for (const GridEntry& e : entries())
            if (e.item_id == id) return classify_entry(w.game().assets(), w.player(), e, metal_by_name);
        ADD_FAILURE() << id << " is not in the grid";
        return {};
    }
    ItemWorld w;
};

// Name and type are the same throughout, so the skill level alone separates the two entries. The
// stack takes the id of the first potion given, p0, and the other entry follows it.
TEST_F(Grid, FivePotionsOfOneLevelStackAndAnotherLevelStandsApart) {
    for (int i = 0; i < 5; ++i) w.give(potion("p" + std::to_string(i), 2));
    w.give(potion("p9", 3));
    std::vector<GridEntry> got = entries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].item_id, "p0");
    EXPECT_EQ(got[0].count, 5);
    EXPECT_EQ(got[1].item_id, "p9");
    EXPECT_EQ(got[1].count, 1);
}

// Two potions that would otherwise stack stay apart while hidden, since a count of 2 would tell
// the player that they are alike. Their class is equally silent: Misc, section Concealed, with
// nothing about potions. Once detect_hidden is gained, the same two items merge into one entry.
TEST_F(Grid, AnItemThePlayerCannotPerceiveNeverStacks) {
    w.give(potion("h1", 2, R"(, "traits": ["hidden"])"));
    w.give(potion("h2", 2, R"(, "traits": ["hidden"])"));
    std::vector<GridEntry> got = entries();
    ASSERT_EQ(got.size(), 2u);
    for (const GridEntry& e : got) {
        EXPECT_EQ(e.count, 1);
        EXPECT_FALSE(e.perceptible);
    }
    EXPECT_EQ(cls("h1"), (GridClass{"Misc", 9, "Concealed", 0, ""}));
    w.player().add_trait("detect_hidden");
    EXPECT_EQ(entries().size(), 1u) << "seen for what they are, they stack again";
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters and digits. The wanted class lists the group, the section's sort number and
// title, then the bucket's sort number and name.
struct ClassCase {
    const char* name;
    const char* item;
    GridClass want;
};

class Classify : public ::testing::TestWithParam<ClassCase> {};

TEST_P(Classify, PutsTheItemInItsGroupSectionAndBucket) {
    ItemWorld w;
    w.start();
    // Emptying the pack first is what lets the test take entry 0 as the item under test.
    w.player().inventory.clear();
    RecordPtr item = w.give(GetParam().item);
    std::vector<GridEntry> got = filter_and_stack(w.player(), w.game().assets(), "all");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(classify_entry(w.game().assets(), w.player(), got[0], metal_by_name), GetParam().want);
}

// The pairs show what each field depends on. The magic trait alone turns a mend potion from
// Healing into Unidentified, whose 999 is the largest bucket number here. For weapons the
// two_handed trait or the offhand location picks the section, and the damage type picks the
// bucket, with Other when there is none. Armour goes by wear location, and jewelry without a
// location gets a section of its own. Treasure, keys and misc items have no section title.
INSTANTIATE_TEST_SUITE_P(
    Table, Classify,
    ::testing::Values(
        ClassCase{"UnknownMagicPotion",
                  R"({"id": "m", "name": "potion", "item_type": "POTION", "traits": ["magic"], "skills": [{"skill_id": "mend"}]})",
                  {"Consumables", 0, "Potions", 999, "Unidentified"}},
        ClassCase{"PlainHealingPotion", R"({"id": "m", "name": "potion", "item_type": "POTION", "skills": [{"skill_id": "mend"}]})",
                  {"Consumables", 0, "Potions", 0, "Healing"}},
        ClassCase{"UnknownMagicScroll",
                  R"({"id": "s", "name": "scroll", "item_type": "SCROLL", "traits": ["magic"], "skills": [{"skill_id": "bolt"}]})",
                  {"Consumables", 1, "Scrolls", 999, "Unidentified"}},
        ClassCase{"ScrollWithoutDamageType", R"({"id": "s", "name": "scroll", "item_type": "SCROLL", "skills": [{"skill_id": "bolt"}]})",
                  {"Consumables", 1, "Scrolls", 54, "Offensive"}},
        ClassCase{"OrbIsUtility", R"({"id": "o", "name": "orb", "item_type": "ORB"})", {"Consumables", 4, "Orbs", 0, "Utility"}},
        ClassCase{"TwoHandedAxe",
                  R"({"id": "a", "name": "axe", "item_type": "WEAPON", "wear_location": "weapon", "damage_type": "chop", "traits": ["two_handed"]})",
                  {"Gear", 1, "Two-Handed", 1, "Chop"}},
        ClassCase{"OneHandedSword", R"({"id": "a", "name": "sword", "item_type": "WEAPON", "wear_location": "weapon", "damage_type": "slash"})",
                  {"Gear", 0, "One-Handed", 0, "Slash"}},
        ClassCase{"WeaponWithoutDamageType", R"({"id": "a", "name": "stick", "item_type": "WEAPON", "wear_location": "weapon"})",
                  {"Gear", 0, "One-Handed", 17, "Other"}},
        ClassCase{"OffhandDagger", R"({"id": "d", "name": "dagger", "item_type": "WEAPON", "wear_location": "offhand", "material": "iron"})",
                  {"Gear", 2, "Offhand", 0, ""}},
        ClassCase{"IronHelmet", R"({"id": "h", "name": "helm", "item_type": "ARMOR", "wear_location": "head", "material": "iron"})",
                  {"Gear", 3, "Head", 0, ""}},
        ClassCase{"LeatherCap", R"({"id": "h", "name": "cap", "item_type": "ARMOR", "wear_location": "head", "material": "leather"})",
                  {"Gear", 3, "Head", 1, ""}},
        ClassCase{"Ring", R"({"id": "r", "name": "ring", "item_type": "JEWELRY", "wear_location": "finger"})", {"Gear", 8, "Finger", 1, ""}},
        ClassCase{"JewelryWithoutLocation", R"({"id": "r", "name": "bauble", "item_type": "JEWELRY"})", {"Gear", 9, "Jewelry", 1, ""}},
        ClassCase{"Treasure", R"({"id": "t", "name": "idol", "item_type": "TREASURE"})", {"Treasure", 0, "", 0, ""}},
        ClassCase{"Key", R"({"id": "k", "name": "key", "item_type": "KEY"})", {"Keys", 0, "", 0, ""}},
        ClassCase{"Misc", R"({"id": "x", "name": "lamp", "item_type": "MISC"})", {"Misc", 0, "", 13, ""}}),
    [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

TEST_F(Grid, AnIdentifiedMagicPotionMovesToItsEffectBucket) {
    w.give(R"({"id": "m", "name": "potion", "item_type": "POTION", "traits": ["magic"], "skills": [{"skill_id": "mend"}]})");
    // Classified twice with only identify_item in between, so the move from Unidentified to
    // Healing comes from what the player knows and not from a change to the item.
    EXPECT_EQ(cls("m").bucket, "Unidentified");
    w.player().identify_item("m");
    EXPECT_EQ(cls("m").bucket, "Healing");
}

TEST_F(Grid, TheMagicFilterShowsAnUnknownMagicRingOnlyToADetector) {
    w.give(R"({"id": "r", "name": "ring", "item_type": "JEWELRY", "traits": ["magic"]})");
    w.give(R"({"id": "x", "name": "lamp", "item_type": "MISC"})");
    // The ring is magic, but listing it here would give that away to a player who cannot sense it.
    EXPECT_TRUE(entries("magic").empty());
    w.player().add_trait("detect_magic");
    ASSERT_EQ(entries("magic").size(), 1u);
    EXPECT_EQ(entries("magic")[0].item_id, "r");
    // Detecting magic is not identifying: the ring still counts as unidentified, and so does the
    // plain lamp.
    EXPECT_EQ(entries("unidentified").size(), 2u);
    ASSERT_EQ(entries("misc").size(), 1u);
    EXPECT_EQ(entries("misc")[0].item_id, "x");
    ASSERT_EQ(entries("jewelry").size(), 1u);
}

// ---- Masonry ----

std::vector<ClassifiedEntry> section(const std::string& group, const std::string& title, int n, int sort = 0) {
    // Makes n entries of one section, each a single perceptible item named after the title and its
    // index. The item pointer is null, so layout_grid has to place cells from the classification
    // alone.
    std::vector<ClassifiedEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back({GridEntry{title + std::to_string(i), 1, i, true, nullptr}, GridClass{group, sort, title, 0, ""}});
    return out;
}

// Ten pixels a character whatever the size, and a line height equal to the font size, so title
// widths can be counted by hand.
int width_of(std::string_view text, int) { return static_cast<int>(text.size()) * 10; }
int height_of(int size) { return size; }

TEST(Masonry, FiveItemsLayOutThreeWideAndTwoHigh) {
    // The width is given in whole pitches, so ten columns are available and the five items are
    // free to choose their own shape.
    GridLayout lay = layout_grid(section("Gear", "Head", 5), 10 * GRID_PITCH, width_of, height_of);
    ASSERT_EQ(lay.cells.size(), 5u);
    int top = lay.cells[0].rect.y;
    EXPECT_EQ(lay.cells[2].rect.x, 2 * GRID_PITCH);
    EXPECT_EQ(lay.cells[2].rect.y, top);
    EXPECT_EQ(lay.cells[3].rect.x, 0);
    EXPECT_EQ(lay.cells[3].rect.y, top + GRID_PITCH);
    // The column count is the square root of the item count rounded up: 5 gives 3 and 9 gives
    // exactly 3. Ten items would want 4 but are held to the 2 available. The second argument is
    // the title's width, 0 here so that it plays no part.
    EXPECT_EQ(block_columns(5, 0, 10), 3);
    EXPECT_EQ(block_columns(9, 0, 10), 3);
    EXPECT_EQ(block_columns(10, 0, 2), 2) << "capped at the columns there are";
}

TEST(Masonry, ALongTitleWidensItsBlock) {
    // A single item needs one column, but a title 130 px wide takes three.
    EXPECT_EQ(block_columns(1, 130, 10), 3);
    std::vector<ClassifiedEntry> e = section("Gear", "A very long section", 1);  // 190 px of title
    std::vector<ClassifiedEntry> next = section("Gear", "B", 1, 1);
    e.insert(e.end(), next.begin(), next.end());
    GridLayout lay = layout_grid(e, 10 * GRID_PITCH, width_of, height_of);
    ASSERT_EQ(lay.cells.size(), 2u);
    // The title has 19 characters, 190 px, and takes four columns although only one cell sits
    // under it. Block B therefore starts at column 4 in the same row of blocks.
    EXPECT_EQ(lay.cells[1].rect.x, 4 * GRID_PITCH) << "the next block starts after the four columns the title took";
}

TEST(Masonry, ABlockGoesWhereItsColumnsAreLowestLeftmostOnATie) {
    std::vector<ClassifiedEntry> e = section("Gear", "A", 4, 0);  // 2 x 2 at columns 0-1
    for (auto s : {section("Gear", "B", 1, 1), section("Gear", "C", 1, 2), section("Gear", "D", 1, 3)})
        e.insert(e.end(), s.begin(), s.end());
    // Four columns in all. A's two rows fill columns 0 and 1, B and C put one row each in columns
    // 2 and 3, and D finds those two equally low and lower than A's. Cells come out in section
    // order, so A holds 0 to 3 and B, C and D hold 4, 5 and 6.
    GridLayout lay = layout_grid(e, 4 * GRID_PITCH, width_of, height_of);
    ASSERT_EQ(lay.cells.size(), 7u);
    EXPECT_EQ(lay.cells[4].rect.x, 2 * GRID_PITCH) << "B: the first free column";
    EXPECT_EQ(lay.cells[5].rect.x, 3 * GRID_PITCH) << "C: the next one";
    EXPECT_EQ(lay.cells[6].rect.x, 2 * GRID_PITCH) << "D: columns 2 and 3 tie lowest; the leftmost wins";
    EXPECT_GT(lay.cells[6].rect.y, lay.cells[4].rect.y);
}

TEST(Masonry, GroupsFollowInOrderAndTheScrollStopsAtTheEnd) {
    // Misc goes in ahead of Gear on purpose: the layout puts the groups in its own order and does
    // not rely on the caller's.
    std::vector<ClassifiedEntry> e = section("Misc", "", 3);
    std::vector<ClassifiedEntry> gear = section("Gear", "Head", 2);
    e.insert(e.end(), gear.begin(), gear.end());
    GridLayout lay = layout_grid(e, 5 * GRID_PITCH, width_of, height_of);
    ASSERT_GE(lay.headings.size(), 3u);
    EXPECT_EQ(lay.headings[0].text, "Gear");
    EXPECT_TRUE(lay.headings[0].group);
    EXPECT_EQ(lay.headings[1].text, "Head");
    // The Misc section has an empty title and adds no heading of its own, so the group heading is
    // the last one.
    EXPECT_EQ(lay.headings.back().text, "Misc");
    EXPECT_EQ(lay.dividers.size(), 2u);
    EXPECT_GT(lay.cells.back().rect.y, lay.cells.front().rect.y);
    EXPECT_EQ(max_grid_scroll(lay.content_height, 100), lay.content_height - 100);
    // Content shorter than the view gives 0 rather than 50 - 100 = -50.
    EXPECT_EQ(max_grid_scroll(50, 100), 0);
}

TEST_F(Grid, TheWindowKeepsItsScrollWithinTheContent) {
    // Each lamp has its own id, and the sixty of them fill more rows than the window can show.
    for (int i = 0; i < 60; ++i)
        w.give(R"({"id": "x)" + std::to_string(i) + R"(", "name": "lamp", "item_type": "MISC"})");
    InventoryGrid grid(&w.game().services());
    // The same rectangle as the expanded menu of a 1024 x 768 window.
    grid.set_rect(SDL_Rect{200, 0, 564, 493});
    grid.show();
    grid.refresh();
    EXPECT_GT(grid.max_scroll, 0);
    // The offset is a plain field that can be set to anything; refresh brings it back into range,
    // so it has to run before the offset is relied on.
    grid.scroll_offset = 100000;
    grid.refresh();
    EXPECT_EQ(grid.scroll_offset, grid.max_scroll);
    SDL_Rect area = grid.content_area();
    for (const GridCell& c : grid.cells) {
        // SDL_IntersectRect is true only for a real overlap, so a cell that merely touches the
        // edge of the area would fail here.
        SDL_Rect inside;
        EXPECT_TRUE(SDL_IntersectRect(&c.rect, &area, &inside)) << "only cells at least partly in view are hit-testable";
    }
    EXPECT_GE(grid.scroll_step(), 45);
    EXPECT_LE(grid.scroll_step(), 50);
}

// ---- Swatch ----

TEST_F(Grid, TheSwatchShowsCountLevelAndThePipsThePlayerPerceives) {
    w.give(potion("p1", 4, R"(, "traits": ["magic", "cursed"])"));
    w.player().add_trait("detect_magic");
    TextMetrics m = estimated_text_metrics();
    // The 5 is the margin inside the cell on each side, 52 - 2 x 5 = 42, and the 3 is the stack
    // count, shown as "x3". The level shown is the potion's skill level.
    SwatchModel s = swatch_model(w.game().services(), SDL_Rect{0, 0, 52, 52}, "p1", 5, 3, m);
    EXPECT_EQ(s.rect.w, 42);
    EXPECT_EQ(s.count, std::optional<std::string>("x3"));
    EXPECT_EQ(s.level, std::optional<std::string>("4"));
    EXPECT_EQ(s.pips, std::vector<std::string>{"magic"}) << "the curse stays unseen without detect_curse";
    EXPECT_EQ(s.words, (std::vector<std::string>{"Red", "salve"}));
    w.player().add_trait("detect_curse");
    // The same item again with a count of 1, for which no count is shown, and now with both pips
    // since the player has both detection traits.
    s = swatch_model(w.game().services(), SDL_Rect{0, 0, 52, 52}, "p1", 5, 1, m);
    EXPECT_EQ(s.pips, (std::vector<std::string>{"magic", "cursed"}));
    EXPECT_FALSE(s.count);
}

TEST_F(Grid, AnImperceptibleItemIsAGreySwatchWithItsMaskedLabelAlone) {
    w.give(potion("h1", 2, R"(, "traits": ["invisible", "magic"])"));
    // The player can detect magic, yet the swatch shows no pip: being unable to perceive the item
    // outweighs that trait, and the level is withheld as well.
    w.player().add_trait("detect_magic");
    SwatchModel s = swatch_model(w.game().services(), SDL_Rect{0, 0, 52, 52}, "h1", 5, 1, estimated_text_metrics());
    EXPECT_TRUE(s.masked);
    // The fill is the misc colour, so it does not reveal that the item is a potion.
    EXPECT_EQ(s.fill.r, colors::item_misc.r);
    EXPECT_FALSE(s.level);
    EXPECT_TRUE(s.pips.empty());
    ASSERT_FALSE(s.words.empty());
    // Only the first three letters are compared, because the label may be shortened to fit the
    // swatch.
    EXPECT_EQ(s.words[0].substr(0, 3), "Inv");
}

TEST(Swatch, TextIsBlackOnLightFillsAndWordsAreShortenedToFit) {
    // The text colour follows the fill's brightness: gold gets black text and dark blue gets
    // white.
    EXPECT_EQ(swatch_text_color(rgb(255, 215, 0)).r, 0);
    EXPECT_EQ(swatch_text_color(rgb(50, 50, 200)).r, 255);
    auto measure = [](std::string_view s) { return static_cast<int>(s.size()) * 6; };
    // At 6 px a character, six letters take 36 of the 38 px and a seventh would need 42. The word
    // is simply cut, with no dots added, and one that already fits comes back unchanged.
    EXPECT_EQ(fit_word("breastplate", 38, measure), "breast");
    EXPECT_EQ(fit_word("cap", 38, measure), "cap");
}

}  // namespace
}  // namespace tw
