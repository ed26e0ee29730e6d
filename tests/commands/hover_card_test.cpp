// The world view's hover card: what it names for creatures, piles, doors and hazards, and what it keeps
// back (tiles out of sight, creatures the player cannot detect).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "command_fixture.hpp"

namespace tw {
namespace {

using test::CommandWorld;

// Drops the tones so that a whole card can be compared as plain strings. Tests that care about a
// tone compare HoverLine values instead.
std::vector<std::string> texts(const std::vector<HoverLine>& card) {
    std::vector<std::string> out;
    for (const HoverLine& line : card) out.push_back(line.text);
    return out;
}

TEST(HoverCard, ACreatureIsNamedWithHowItTakesThePlayerAndItsHealth) {
    CommandWorld w;
    w.start(R"({"mobs": [
      {"id": "wolf1", "name": "grey wolf", "race": "100", "behavior": "AGGRESSIVE", "level": 4, "grid_x": 24, "grid_y": 13,
       "hp": 10, "max_hp": 40},
      {"id": "rat1", "name": "barn rat", "race": "100", "behavior": "NORMAL", "level": 1, "grid_x": 22, "grid_y": 10}]})");
    // Four tiles separate the player from the wolf here, near enough for the health line. The
    // later move to x = 14 makes it ten, and that line drops out while name, temper and ground
    // remain.
    w.place(20, 13);
    // Spawning derives a creature's temper from the level gap; the wolf is made hostile again here.
    (*w.mob("wolf1"))["behavior"] = "AGGRESSIVE";
    std::vector<HoverLine> wolf = w.look().hover_card(24, 13);
    // Title, temper, health and ground make at least four lines. The assertion stops the test
    // before the indexing below could run past a shorter card.
    ASSERT_GE(wolf.size(), 4u);
    EXPECT_EQ(wolf[0], (HoverLine{"Grey wolf", HoverTone::title}));
    EXPECT_EQ(wolf[1], (HoverLine{"Hostile: attacks on sight", HoverTone::danger}));
    // The wolf has 10 of 40 hit points, a quarter of its health.
    EXPECT_EQ(wolf[2], (HoverLine{"Critical condition", HoverTone::plain}));
    EXPECT_EQ(wolf.back(), (HoverLine{"Grass", HoverTone::plain}));
    EXPECT_EQ(texts(w.look().hover_card(22, 10))[1], "Wild: fights back if attacked");
    // Beyond the reach of the eye the health is not judged.
    w.place(14, 13);
    std::vector<std::string> far = texts(w.look().hover_card(24, 13));
    EXPECT_EQ(far, (std::vector<std::string>{"Grey wolf", "Hostile: attacks on sight", "Grass"}));
}

// "Townsperson" is for a settlement's own people only: in an area with a shop, the child of the
// townsfolk class is one, the rat is wild, and the shopkeeper says its trade.
TEST(HoverCard, OnlyASettlementsOwnPeopleAreTownsfolk) {
    CommandWorld w;
    std::ifstream basic(w.w.dir.path() / "data" / "classes.json");
    Json classes = Json::parse(basic);
    classes.push_back({{"id", "105"}, {"name", "Townsfolk"}, {"townsfolk", true}});
    w.w.dir.write("data/classes.json", classes.dump());
    w.start(R"({"mobs": [
      {"id": "smith", "name": "smith", "proper_name": "Hob Tanner", "race": "000", "class_type": "105",
       "behavior": "SHOPKEEPER", "level": 9, "grid_x": 22, "grid_y": 13},
      {"id": "kid", "name": "child", "race": "000", "class_type": "105", "behavior": "NORMAL", "level": 1,
       "grid_x": 23, "grid_y": 13},
      {"id": "rat", "name": "barn rat", "race": "100", "behavior": "NORMAL", "level": 1, "grid_x": 21, "grid_y": 14}]})");
    w.place(20, 13);
    std::vector<std::string> smith = texts(w.look().hover_card(22, 13));
    ASSERT_GE(smith.size(), 2u);
    EXPECT_EQ(smith[0], "Hob Tanner, smith");
    EXPECT_NE(smith[1], "Townsperson");  // a service character says its trade
    EXPECT_EQ(texts(w.look().hover_card(23, 13))[1], "Townsperson");
    (*w.mob("rat"))["behavior"] = "NORMAL";
    EXPECT_EQ(texts(w.look().hover_card(21, 14))[1], "Wild: fights back if attacked");
}

// Within the appraisal range the card tells how a fight would go, as Look does: the band, never the
// creature's level; a fight worse than a real one is marked as a danger.
TEST(HoverCard, ACreatureNearByShowsItsConsiderBandAndNoLevel) {
    CommandWorld w;
    w.start(R"({"mobs": [
      {"id": "ogre", "name": "hill ogre", "race": "000", "behavior": "NORMAL", "level": 17, "grid_x": 23, "grid_y": 13},
      {"id": "mouse", "name": "field mouse", "race": "100", "behavior": "NORMAL", "level": 1, "grid_x": 22, "grid_y": 14}]})");
    w.place(20, 13);
    w.player().level = 12;
    std::vector<HoverLine> ogre = w.look().hover_card(23, 13);
    std::vector<std::string> lines = texts(ogre);
    auto band = std::find(lines.begin(), lines.end(), "It looks too tough to take on.");
    ASSERT_NE(band, lines.end()) << testing::PrintToString(lines);
    EXPECT_EQ(ogre[static_cast<size_t>(band - lines.begin())].tone, HoverTone::danger);
    for (const std::string& line : lines) EXPECT_EQ(line.find("17"), std::string::npos) << line;
    std::vector<HoverLine> mouse = w.look().hover_card(22, 14);
    std::vector<std::string> mouse_lines = texts(mouse);
    auto easy = std::find(mouse_lines.begin(), mouse_lines.end(), "You could kill it without breaking a sweat.");
    ASSERT_NE(easy, mouse_lines.end()) << testing::PrintToString(mouse_lines);
    EXPECT_EQ(mouse[static_cast<size_t>(easy - mouse_lines.begin())].tone, HoverTone::plain);
    // Beyond the reach of the eye no band is told.
    w.place(10, 13);
    for (const std::string& line : texts(w.look().hover_card(23, 13))) EXPECT_EQ(line.find("too tough"), std::string::npos);
}

TEST(HoverCard, APileTheDoorAndTheWayOnwardAreListedBeforeTheGround) {
    CommandWorld w;
    w.start(R"({"items": [
      {"id": "s1", "name": "short sword", "item_type": "WEAPON", "grid_x": 21, "grid_y": 13},
      {"id": "c1", "name": "copper ring", "item_type": "JEWELRY", "grid_x": 21, "grid_y": 13},
      {"id": "d1", "name": "oak door", "item_type": "DOOR", "is_open": false, "is_locked": true, "grid_x": 22, "grid_y": 13}],
      "transitions": [{"source_x": 21, "source_y": 12, "dest_file": "east-field.area", "dest_x": 5, "dest_y": 5,
                       "name": "Trapdoor"}]})");
    w.place(20, 13);
    // Items on one tile share a single line, joined in the order they were written. The ground is
    // still named last.
    EXPECT_EQ(texts(w.look().hover_card(21, 13)),
              (std::vector<std::string>{"On the ground: short sword, copper ring", "Grass"}));
    EXPECT_EQ(texts(w.look().hover_card(22, 13)), (std::vector<std::string>{"Oak door: shut and locked", "Grass"}));
    (*w.item("d1"))["is_open"] = true;
    // Only is_open was changed, so the door is still marked as locked. An open door is described
    // as open without mention of its lock.
    EXPECT_EQ(texts(w.look().hover_card(22, 13))[0], "Oak door: open");
    EXPECT_EQ(texts(w.look().hover_card(21, 12)), (std::vector<std::string>{"Way onward: Trapdoor", "Grass"}));
    // A bare tile names its ground as the card's title.
    EXPECT_EQ(w.look().hover_card(19, 13), (std::vector<HoverLine>{{"Grass", HoverTone::title}}));
}

TEST(HoverCard, AHazardSaysWhatItDoesAndWhetherItReachesThePlayer) {
    CommandWorld w;
    // Each string is one map row, so index 13 is y = 13. Twenty-two dots fill x = 0 to 21, which
    // puts the hazard mark at x = 22.
    std::vector<std::string> picture(14, "");
    picture[13] = std::string(22, '.') + "^";
    w.start("{}", "{}", picture);
    w.place(20, 13);
    std::vector<HoverLine> card = w.look().hover_card(22, 13);
    ASSERT_EQ(card.size(), 2u);
    EXPECT_EQ(card[0].text, "Embers");
    EXPECT_EQ(card[1], (HoverLine{"Hazard: 5 fire damage each round", HoverTone::danger}));
    // The trait is added to a running game and the next card already shows it, so immunity is
    // judged when the card is built. The hazard and its damage stay listed for an immune player.
    w.player().traits.push_back("fireproof");
    EXPECT_EQ(w.look().hover_card(22, 13)[1].text, "Hazard: 5 fire damage each round (you are immune)");
}

TEST(HoverCard, NothingOutOfSightAndNoUndetectedCreatureIsRevealed) {
    CommandWorld w;
    // A race of shades that hide; written into the scratch content before the game starts.
    std::filesystem::path races = w.w.dir.path() / "data" / "races.json";
    // The existing table is read and extended rather than replaced, because the wolf below still
    // needs race "100" from it.
    Json table = Json::parse(std::ifstream(races));
    table.push_back(Json{{"id", "102"}, {"name", "Shade"}, {"traits", {"hidden"}}});
    w.w.dir.write("data/races.json", table.dump());
    std::vector<std::string> picture(14, "");
    // The door mark lands at x = 24, between the player at x = 20 and the wolf at x = 27 on the
    // same row.
    picture[13] = std::string(24, '.') + "D";
    w.start(R"({"mobs": [
      {"id": "shade1", "name": "shade", "race": "102", "behavior": "AGGRESSIVE", "level": 3, "grid_x": 22, "grid_y": 13},
      {"id": "wolf1", "name": "grey wolf", "race": "100", "level": 3, "grid_x": 27, "grid_y": 13}]})",
            "{}", picture);
    w.place(20, 13);
    // The shade's tile gives the same text as bare grass, so the card doesn't hint that something
    // is there. A tile out of sight differs: its card has no lines at all, not even the ground.
    EXPECT_EQ(texts(w.look().hover_card(22, 13)), (std::vector<std::string>{"Grass"}));
    EXPECT_TRUE(w.look().hover_card(27, 13).empty()) << "the wolf stands behind a shut door";
    // The same card is asked for again with nothing else changed, so the trait alone brings the
    // shade into view.
    w.player().traits.push_back("detect_hidden");
    EXPECT_EQ(texts(w.look().hover_card(22, 13))[0], "Shade");
}

}  // namespace
}  // namespace tw
