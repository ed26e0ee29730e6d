// The item read-out every surface shares: the body lines and what an unidentified item keeps to itself,
// the comparison with worn gear, the hover tooltip's wait, the context menu's option tables and
// placement, and the details window's model and layout.
#include "ui/item_readout.hpp"

#include <gtest/gtest.h>

#include "commands/look_command.hpp"
#include "data/utilities.hpp"
#include "skills/skill.hpp"
#include "item_fixture.hpp"
#include "services/game_services.hpp"
#include "ui/panels/item_details_panel.hpp"
#include "ui/widgets/context_menu.hpp"
#include "ui/widgets/item_swatch.hpp"
#include "ui/widgets/tooltip_manager.hpp"

namespace tw {
namespace {

using test::ItemWorld;

// Matches the whole line, whereas the next helper accepts a line that merely begins with the text;
// that suits checks that a label is absent whatever its value.
bool has_line(const ReadoutLines& lines, const std::string& text) {
    for (const ReadoutLine& l : lines)
        if (l.text == text) return true;
    return false;
}
bool has_prefix(const ReadoutLines& lines, const std::string& prefix) {
    for (const ReadoutLine& l : lines)
        if (l.text.rfind(prefix, 0) == 0) return true;
    return false;
}
// Puts the lines in brackets for failure messages, so that blank lines and leading spaces can be
// seen.
std::string dump(const ReadoutLines& lines) {
    std::string out;
    for (const ReadoutLine& l : lines) out += "[" + l.text + "]";
    return out;
}

// Level 3 and charges 4 differ on purpose in the checks below, so a read-out that swapped them
// would fail. Its traits, bonuses and skill supply words that must stay hidden until it is
// identified.
const char* MAGIC_WAND = R"({"id": "wand1", "name": "ashen wand", "item_type": "WAND", "cost": 120,
  "traits": ["magic", "ember_touched"], "bonus": {"smarts": 2, "fire_resist": 10},
  "skills": [{"skill_id": "bolt", "skill_level": 3, "charges": 4}]})";
const char* MAGIC_SWORD = R"({"id": "sword1", "name": "glimmer blade", "item_type": "WEAPON", "wear_location": "weapon",
  "min_damage": 4, "max_damage": 8, "damage_type": "slash", "material": "steel", "cost": 90,
  "description": "A blade that hums.", "traits": ["magic", "keen"], "bonus": {"brawn": 1, "hit": 2},
  "skills": [{"skill_id": "bolt", "skill_level": 1, "charges": 2}]})";

// GoogleTest builds a new fixture for each test, so items given, worn or identified in one test do
// not carry over to another.
class ItemReadout : public ::testing::Test {
protected:
    void SetUp() override { w.start(); }
    GameServices& game() { return w.game().services(); }
    ItemWorld w;
};

TEST_F(ItemReadout, AnIdentifiedWeaponTellsEverythingInOrder) {
    w.give(MAGIC_SWORD);
    w.player().identify_item("sword1");
    RecordPtr full = w.game().assets().get_item_data("sword1");
    // Two views of one item go into the read-out: the full record above and this one, made for the
    // player, which depends on what the player knows.
    std::optional<Json> display = w.game().assets().get_item_display_data("sword1", &w.player());
    ReadoutLines lines = core_lines(game(), "sword1", *display, *full, true);
    std::vector<std::string> texts;
    for (const ReadoutLine& l : lines) texts.push_back(l.text);
    // Order counts here, blank line included. The "magic" trait appears as the Magical flag and
    // not again under Traits, and the last damage figure belongs to the attached Bolt, not to the
    // blade. Bonuses are absent because they have a line of their own, checked below.
    std::vector<std::string> want{"Flags: IDed, Magical",       "Description: A blade that hums.", "Type: WEAPON",
                                  "Material: Steel (metal)", "Wear Location: Weapon",     "Damage: 4-8 Slash",
                                  "Scales: Brawn",       "Traits: Keen",                  "",
                                  "Attached Skills:",    "  * Bolt",                      "    Damage: 3-5"};
    EXPECT_EQ(texts, want);
    EXPECT_EQ(compact_bonuses_line(*full), std::optional<std::string>("Bonuses: +1 Brawn, +2 Hit"));
    EXPECT_EQ(value_line(*full), "Value: 90 gold");
}

TEST_F(ItemReadout, AWandNamesItsLevelChargesAndSpellOnceKnown) {
    w.give(MAGIC_WAND);
    RecordPtr full = w.game().assets().get_item_data("wand1");
    std::optional<Json> display = w.game().assets().get_item_display_data("wand1", &w.player());
    ReadoutLines unknown = core_lines(game(), "wand1", *display, *full, true);
    EXPECT_TRUE(has_line(unknown, "Level: 3")) << dump(unknown);
    EXPECT_TRUE(has_line(unknown, "Charges: 4")) << dump(unknown);
    EXPECT_FALSE(has_prefix(unknown, "Spell:")) << dump(unknown);
    w.player().identify_item("wand1");
    // The player's view has to be fetched again, since the earlier copy was made before the wand
    // was identified. The full record is passed on as it was.
    display = w.game().assets().get_item_display_data("wand1", &w.player());
    ReadoutLines known = core_lines(game(), "wand1", *display, *full, true);
    EXPECT_TRUE(has_line(known, "Spell: Bolt")) << dump(known);
    EXPECT_TRUE(has_line(known, "Traits: Ember touched")) << dump(known);
}

// The key promise: whatever surface shows an unidentified item, it keeps its traits, spell, bonuses
// and attached skills to itself (the detection flags the player perceives may show).
struct SecretSurface {
    const char* name;
    // Turns one item into the plain strings a surface would show, so that a single test body can
    // search them. A new surface is covered by adding a row to the table.
    std::function<std::vector<std::string>(ItemWorld&, const std::string& id)> lines;
};

std::vector<std::string> texts_of(const ReadoutLines& lines) {
    std::vector<std::string> out;
    for (const ReadoutLine& l : lines) out.push_back(l.text);
    return out;
}

class UnidentifiedItem : public ::testing::TestWithParam<SecretSurface> {};

// Both items stay unidentified while the player can detect magic, so a surface has a flag it may
// show alongside the things it must withhold.
TEST_P(UnidentifiedItem, ShowsNoSecretsOnAnySurface) {
    ItemWorld w;
    w.start();
    w.give(MAGIC_SWORD);
    w.give(MAGIC_WAND);
    w.player().add_trait("detect_magic");
    for (const char* id : {"sword1", "wand1"}) {
        std::vector<std::string> lines = GetParam().lines(w, id);
        // Without this an empty surface would pass, as there would be no text to search.
        ASSERT_FALSE(lines.empty()) << id;
        for (const std::string& l : lines) {
            // Holds labels as well as values, with the bonus in both spellings, "+1 Brawn" and
            // "Brawn: +1". Plain "Brawn" is not listed because a weapon's Scales line may name the
            // stat without giving the bonus away.
            for (const char* secret : {"Traits:", "Spell:", "Bonuses", "Attached Skills", "Bolt", "Keen", "Ember", "+1 Brawn", "Brawn: +1",
                                       "Smarts", "Hit", "Fire Resist"})
                EXPECT_EQ(l.find(secret), std::string::npos) << id << " says '" << l << "'";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, UnidentifiedItem,
    ::testing::Values(
        SecretSurface{"Tooltip",
                      [](ItemWorld& w, const std::string& id) {
                          return texts_of(item_tooltip_lines(w.game().services(), id));
                      }},
        SecretSurface{"SkillBarRecordTooltip",
                      [](ItemWorld& w, const std::string& id) {
                          // The record carries the item's full data inside it, secrets included,
                          // so this row shows that the formatter does not simply print what it was
                          // handed.
                          auto rec = std::make_shared<Json>(Json{{"type", "item"}, {"item_id", id},
                                                                 {"item_data", *w.game().assets().get_item_data(id)}});
                          return texts_of(format_hover_subject(&w.game().services(), HoverSubject::of_record(rec)));
                      }},
        SecretSurface{"Details",
                      [](ItemWorld& w, const std::string& id) {
                          std::optional<DetailsModel> m = details_model(w.game().services(), id);
                          std::vector<std::string> out = texts_of(m->lines);
                          // Bonuses are held apart from the text lines in the model. They are
                          // joined as "key: value" so that the search would catch an entry such as
                          // "Brawn: +1".
                          for (const auto& [k, v] : m->bonuses) out.push_back(k + ": " + v);
                          return out;
                      }},
        SecretSurface{"Comparison",
                      [](ItemWorld& w, const std::string& id) {
                          // The worn blade has no traits, bonuses or skills, so a forbidden word
                          // in the comparison can only come from the item being compared.
                          w.give(R"({"id": "old", "name": "old blade", "item_type": "WEAPON", "wear_location": "weapon",
                                     "min_damage": 1, "max_damage": 3})");
                          w.player().identify_item("old");
                          w.items().equip_item_to_slot("old", "mainhand");
                          auto display = w.game().assets().get_item_display_data(id, &w.player());
                          std::vector<std::string> out = texts_of(comparison_lines(w.game().services(), id, *display));
                          // A comparison may have no lines, which would trip the check for an
                          // empty result; this filler keeps that case valid.
                          out.push_back("-");
                          return out;
                      }},
        SecretSurface{"LookAndHoverCard",
                      [](ItemWorld& w, const std::string& id) {
                          // A copy is placed on the map, leaving the stored record without grid
                          // coordinates. The same square is then used for the Look sentence and
                          // the hover card.
                          Json copy = *w.game().assets().get_item_data(id);
                          copy["grid_x"] = 21;
                          copy["grid_y"] = 13;
                          w.lay(copy.dump());
                          std::vector<std::string> out{w.game().look_command()->describe(21, 13).sentence};
                          // Makes sure the sentence is about this item; a description of bare
                          // ground would contain no secrets and prove nothing.
                          EXPECT_NE(out[0].find(get_str(copy, "name")), std::string::npos) << "Look tells the item: " << out[0];
                          for (const HoverLine& l : w.game().look_command()->hover_card(21, 13)) out.push_back(l.text);
                          return out;
                      }},
        SecretSurface{"GridSwatch",
                      [](ItemWorld& w, const std::string& id) {
                          SwatchModel m = swatch_model(w.game().services(), SDL_Rect{0, 0, 52, 52}, id, 5, 1,
                                                       estimated_text_metrics());
                          std::vector<std::string> out = m.words;
                          // Count and level are optional badges, and a missing one adds an empty
                          // string. They are searched together with the swatch's words.
                          out.push_back(m.count.value_or("") + m.level.value_or(""));
                          return out;
                      }},
        SecretSurface{"LookName",
                      [](ItemWorld& w, const std::string& id) {
                          return std::vector<std::string>{
                              w.game().look_command()->formatted_item_name(*w.game().assets().get_item_data(id))};
                      }}),
    [](const ::testing::TestParamInfo<SecretSurface>& info) { return std::string(info.param.name); });

TEST_F(ItemReadout, AnUnidentifiedItemStillShowsThePerceivedFlags) {
    w.give(MAGIC_SWORD);
    w.player().add_trait("detect_magic");
    ReadoutLines tip = item_tooltip_lines(game(), "sword1");
    // The exact match also shows that "IDed" is missing, since the identified sword above reads
    // "Flags: IDed, Magical". Weapon damage is not a secret and shows either way.
    EXPECT_TRUE(has_line(tip, "Flags: Magical")) << dump(tip);
    EXPECT_TRUE(has_line(tip, "Damage: 4-8 Slash")) << dump(tip);
}

// ---- Comparison ----

TEST_F(ItemReadout, TwoWornRingsGiveTwoBlocksAndAnIdenticalOneSaysNoChange) {
    w.give(R"({"id": "r1", "name": "copper ring", "item_type": "JEWELRY", "wear_location": "finger", "bonus": {"brawn": 1}})");
    w.give(R"({"id": "r2", "name": "tin ring", "item_type": "JEWELRY", "wear_location": "finger", "bonus": {"smarts": 2}})");
    // Same name and bonus as the first ring but a different id, so it is compared as a separate
    // item and comes out equal.
    w.give(R"({"id": "r3", "name": "copper ring", "item_type": "JEWELRY", "wear_location": "finger", "bonus": {"brawn": 1}})");
    // Identified first because the bonuses, which make up the whole difference between these
    // rings, are withheld otherwise.
    for (const char* id : {"r1", "r2", "r3"}) w.player().identify_item(id);
    ASSERT_TRUE(w.items().equip_item_to_slot("r1", "ring_left"));
    ASSERT_TRUE(w.items().equip_item_to_slot("r2", "ring_right"));
    auto display = w.game().assets().get_item_display_data("r3", &w.player());
    ReadoutLines lines = comparison_lines(game(), "r3", *display);
    // One block per worn ring, left before right, with a blank line between. Figures say what
    // changes on swapping: against the tin ring the player gains 1 Brawn and loses its 2 Smarts.
    ReadoutLines want{{"vs Copper ring:", LineTone::compare_header}, {"  (no stat change)", LineTone::plain},
                      {"", LineTone::plain},
                      {"vs Tin ring:", LineTone::compare_header},  {"  +1 Brawn", LineTone::good},
                      {"  -2 Smarts", LineTone::bad}};
    EXPECT_EQ(lines, want) << dump(lines);
}

// The gain of 2 is the distance between the middles of the two ranges: 3-5 centres on 4 and 4-8 on
// 6. Neither sword is identified, so the damage comparison does not wait for that.
TEST_F(ItemReadout, ABetterSwordShowsTheDamageGainInTheGoodTone) {
    w.give(R"({"id": "s35", "name": "short sword", "item_type": "WEAPON", "wear_location": "weapon", "min_damage": 3, "max_damage": 5})");
    w.give(R"({"id": "s48", "name": "long sword", "item_type": "WEAPON", "wear_location": "weapon", "min_damage": 4, "max_damage": 8})");
    ASSERT_TRUE(w.items().equip_item_to_slot("s35", "mainhand"));
    auto display = w.game().assets().get_item_display_data("s48", &w.player());
    ReadoutLines lines = comparison_lines(game(), "s48", *display);
    ASSERT_TRUE(has_line(lines, "vs Short sword:")) << dump(lines);
    // Stays false when the line is missing as well as when its tone is wrong, so one check covers
    // both.
    bool found = false;
    for (const ReadoutLine& l : lines)
        if (l.text == "  +2 Damage") found = l.tone == LineTone::good;
    EXPECT_TRUE(found) << dump(lines);
    EXPECT_EQ(line_color(ReadoutLine{"x", LineTone::good}, colors::white).g, status_color(StatusKind::good).g);
}

TEST(SignedFigure, WholeNumbersPlainOthersToOneDecimal) {
    EXPECT_EQ(signed_figure(2), "+2");
    EXPECT_EQ(signed_figure(-3), "-3");
    // 1.25 lies exactly halfway between two one-decimal figures, and the expected text settles on
    // the even digit, 1.2.
    EXPECT_EQ(signed_figure(1.25), "+1.2");
    EXPECT_EQ(signed_figure(-0.5), "-0.5");
}

// ---- Tooltip wait ----

TEST_F(ItemReadout, TheTooltipWaitsHalfASecondAndANewHoverRestartsIt) {
    w.give(MAGIC_WAND);
    w.give(MAGIC_SWORD);
    TooltipManager tip(&game());
    // Times are passed in as milliseconds, so the test steps through the wait without sleeping.
    // The first sight of the wand at 1000 starts the count, which is complete at 1500.
    tip.update(HoverSubject::item("wand1"), 1000);
    tip.update(HoverSubject::item("wand1"), 1499);
    EXPECT_FALSE(tip.lines()) << "at 499 ms nothing shows";
    EXPECT_TRUE(tip.waiting());
    tip.update(HoverSubject::item("wand1"), 1500);
    ASSERT_TRUE(tip.lines()) << "at 500 ms the tooltip shows";
    EXPECT_EQ(tip.lines()->front().text, "Ashen wand");
    // The count starts over from 1600, making 2100 the first moment the sword's lines may show.
    // The wand's lines go at once instead of staying up meanwhile.
    tip.update(HoverSubject::item("sword1"), 1600);
    EXPECT_FALSE(tip.lines()) << "another item starts the wait again";
    tip.update(HoverSubject::item("sword1"), 2099);
    EXPECT_FALSE(tip.lines());
    tip.update(HoverSubject::item("sword1"), 2100);
    ASSERT_TRUE(tip.lines());
    EXPECT_EQ(tip.lines()->front().text, "Glimmer blade");
    tip.reset();
    EXPECT_FALSE(tip.lines());
}

// With no game services at all, each kind of subject must still give a line to show; the last
// record has a type the formatter does not know.
TEST(HoverSubjectFormat, UnknownSubjectsSaySo) {
    EXPECT_EQ(format_hover_subject(nullptr, HoverSubject::item("x")).front().text, "No item data available");
    EXPECT_EQ(format_hover_subject(nullptr, HoverSubject::of_skill(nullptr)).front().text, "No skill data");
    auto other = std::make_shared<Json>(Json{{"type", "door"}});
    EXPECT_EQ(format_hover_subject(nullptr, HoverSubject::of_record(other)).front().text, "No information available");
}

// ---- Context menu ----

struct OptionCase {
    const char* name;
    const char* item;
    // Chooses how the menu is opened: as worn gear in the mainhand slot, or as an item in the
    // pack.
    bool worn;
    std::vector<std::string> want;
};

class ContextOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ContextOptions, OfferWhatTheItemAllows) {
    ItemWorld w;
    w.start();
    const OptionCase& c = GetParam();
    RecordPtr item = w.give(c.item);
    std::string id = get_str(*item, "id");
    ContextMenu menu(&w.game().services());
    if (c.worn) menu.show_for_equipment("mainhand", id, 10, 10);
    else menu.show_for_item(id, 10, 10);
    EXPECT_EQ(menu.options, c.want);
}

// An item with a skill offers Use. Armor without a wear location can still be equipped, but " None
// " rules it out even for a weapon, in spite of the spaces and capital. Worn gear offers Unequip
// in place of Drop and Sacrifice.
INSTANTIATE_TEST_SUITE_P(
    Items, ContextOptions,
    ::testing::Values(
        OptionCase{"Potion", R"({"id": "p", "name": "potion", "item_type": "POTION", "skills": [{"skill_id": "mend"}]})", false,
                   {"View", "Use", "Drop", "Sacrifice"}},
        OptionCase{"Sword", R"({"id": "s", "name": "sword", "item_type": "WEAPON", "wear_location": "weapon"})", false,
                   {"View", "Equip", "Drop", "Sacrifice"}},
        OptionCase{"ArmorWithoutWearLocation", R"({"id": "a", "name": "plate", "item_type": "ARMOR"})", false,
                   {"View", "Equip", "Drop", "Sacrifice"}},
        OptionCase{"WearLocationNone", R"({"id": "n", "name": "rock", "item_type": "WEAPON", "wear_location": " None "})", false,
                   {"View", "Drop", "Sacrifice"}},
        OptionCase{"WornWand", R"({"id": "w", "name": "wand", "item_type": "WAND", "skills": [{"skill_id": "bolt"}]})", true,
                   {"View", "Use", "Unequip"}}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// The first flag adds both Use and Remove, the second adds the auto-use entry, and the third
// decides whether that entry reads Enable or Disable. View is there in each case.
TEST(SkillOptions, AutoUseComesAfterView) {
    EXPECT_EQ(skill_options(true, false, false), (std::vector<std::string>{"Use", "View", "Remove"}));
    EXPECT_EQ(skill_options(true, true, false), (std::vector<std::string>{"Use", "View", "Enable Auto-use", "Remove"}));
    EXPECT_EQ(skill_options(false, true, true), (std::vector<std::string>{"View", "Disable Auto-use"}));
    EXPECT_EQ(skill_options(false, false, false), (std::vector<std::string>{"View"}));
}

struct CornerCase {
    const char* name;
    int x, y;
    SDL_Rect want;
};

class MenuPlacement : public ::testing::TestWithParam<CornerCase> {};

TEST_P(MenuPlacement, StaysInsideTheWindow) {
    const CornerCase& c = GetParam();
    // Four options make a menu 120 wide and 4 * 30 + 10 = 130 high, in a window of 900 by 640.
    SDL_Rect r = context_menu_rect(c.x, c.y, 4, 900, 640);
    EXPECT_TRUE(SDL_RectEquals(&r, &c.want)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

// A menu that would overrun is pushed back to 900 - 120 = 780 across or 640 - 130 = 510 down. Each
// axis is handled by itself: BottomLeft keeps its x of 3 while only y moves.
INSTANTIATE_TEST_SUITE_P(Corners, MenuPlacement,
                         ::testing::Values(CornerCase{"TopLeft", 0, 0, {0, 0, 120, 130}},
                                           CornerCase{"TopRight", 899, 0, {780, 0, 120, 130}},
                                           CornerCase{"BottomLeft", 3, 639, {3, 510, 120, 130}},
                                           CornerCase{"BottomRight", 899, 639, {780, 510, 120, 130}},
                                           CornerCase{"Middle", 400, 300, {400, 300, 120, 130}}),
                         [](const ::testing::TestParamInfo<CornerCase>& info) { return std::string(info.param.name); });

TEST(MenuRows, APointMapsToItsOption) {
    // Rows are 30 high and begin 5 below the top edge, at 105. So 106 falls in row 0 and 196 in
    // row 3, while 102 is in the padding and belongs to no option.
    SDL_Rect r{100, 100, 120, 4 * 30 + 10};
    EXPECT_EQ(context_menu_option_at(r, 4, 150, 106), std::optional<size_t>(0));
    EXPECT_EQ(context_menu_option_at(r, 4, 150, 105 + 30 * 3 + 1), std::optional<size_t>(3));
    EXPECT_FALSE(context_menu_option_at(r, 4, 150, 102));
    EXPECT_FALSE(context_menu_option_at(r, 4, 90, 120));
}

// One menu object is reused for a skill and then for an item. If dismissing it left the old target
// behind, View could open the skill instead of the item.
TEST_F(ItemReadout, NoStaleTargetSurvivesADismissedMenu) {
    w.give(R"({"id": "p", "name": "potion", "item_type": "POTION", "skills": [{"skill_id": "mend"}]})");
    ContextMenu menu(&game());
    std::vector<std::string> viewed_items, viewed_skills;
    menu.on_view_item = [&](const std::string& id) { viewed_items.push_back(id); };
    menu.on_view_skill = [&](const SkillPtr& s) { viewed_skills.push_back(s->skill_id); };
    auto skill = std::make_shared<Skill>(Json{{"skill_id", "bolt"}, {"name", "Bolt"}});
    menu.show_for_skill(BarEntry::of_skill(skill), 50, 50, true, 2);
    EXPECT_TRUE(menu.handle_click(5, 5)) << "a press outside is taken and closes the menu";
    EXPECT_FALSE(menu.active);
    EXPECT_FALSE(menu.target_skill);
    // Minus one stands for no bar slot, as slot numbers such as 2 above are real positions.
    EXPECT_EQ(menu.target_bar_slot, -1);
    menu.show_for_item("p", 50, 50);
    ASSERT_EQ(menu.options[0], "View");
    // Six pixels down is just past the 5 pixel padding, so the press lands on the first option,
    // View.
    EXPECT_TRUE(menu.handle_click(menu.rect.x + 10, menu.rect.y + 6));
    EXPECT_EQ(viewed_items, std::vector<std::string>{"p"});
    EXPECT_TRUE(viewed_skills.empty()) << "the earlier skill target is gone";
    EXPECT_FALSE(menu.active);
    EXPECT_TRUE(menu.target_item.empty());
}

TEST_F(ItemReadout, UnequipWithoutASlotSaysSo) {
    w.give(R"({"id": "s", "name": "sword", "item_type": "WEAPON", "wear_location": "weapon"})");
    ContextMenu menu(&game());
    // Opened as a pack item, the menu is given no slot name, unlike show_for_equipment. Choosing
    // Unequip must then report the problem instead of acting on a guess.
    menu.show_for_item("s", 10, 10, true);
    menu.choose("Unequip");
    EXPECT_TRUE(w.said("Error: No equipment slot specified"));
}

// ---- Details window ----

TEST(BonusColumns, UpToSixInOneThenAtMostThree) {
    // The values fit one column for each six bonuses begun, capped at three. Having no bonuses
    // still gives one column, so dividing by the result is possible.
    EXPECT_EQ(bonus_columns(0), 1);
    EXPECT_EQ(bonus_columns(6), 1);
    EXPECT_EQ(bonus_columns(7), 2);
    EXPECT_EQ(bonus_columns(13), 3);
    EXPECT_EQ(bonus_columns(40), 3);
}

TEST_F(ItemReadout, ThirteenBonusesLayOutInThreeColumnsOfFive) {
    Json item = Json::parse(R"({"id": "crown", "name": "crown of many", "item_type": "ARMOR", "wear_location": "head"})");
    // Values run from 1 to 13, so no bonus is zero and the model has to keep thirteen entries.
    for (int i = 0; i < 13; ++i) item["bonus"]["stat" + std::to_string(i)] = i + 1;
    w.give(item.dump());
    w.player().identify_item("crown");
    std::optional<DetailsModel> m = details_model(game(), "crown");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->bonuses.size(), 13u);
    EXPECT_EQ(m->columns, 3);
    // Thirteen over three columns rounds up to five rows, the last column being left partly empty.
    EXPECT_EQ(m->rows_per_column, 5);
    SDL_Rect view{200, 0, 564, 443};
    DetailsLayout lay = layout_details(*m, estimated_text_metrics(), &view, 1024, 768);
    // Three columns of 160 and a 20 pixel margin on either side need 520. The view is 564 wide and
    // leaves 524 once 20 is kept free at each edge, so both demands can be met.
    EXPECT_GE(lay.rect.w, 160 * 3 + 40);
    EXPECT_GE(lay.rect.x, view.x + 20);
    EXPECT_LE(lay.rect.x + lay.rect.w, view.x + view.w - 20);
    EXPECT_LE(lay.rect.y + lay.rect.h, view.y + view.h - 20);
}

TEST_F(ItemReadout, TheDetailsWindowWrapsTheDescriptionAndClosesOnAnyKey) {
    Json item = Json::parse(MAGIC_SWORD);
    std::string tale;
    // Sixty words of six characters make 360 characters, far more than one line of the window can
    // hold. Since no other text on the sword has "ember" in it, the word marks the description's
    // lines.
    for (int i = 0; i < 60; ++i) tale += "ember ";
    item["description"] = tale;
    w.give(item.dump());
    ItemDetailsPanel panel(&game());
    // An id that matches no item must leave the panel closed and tell the player, not open an
    // empty window.
    panel.show("nothing-here");
    EXPECT_FALSE(panel.active);
    EXPECT_TRUE(w.said("Cannot find data for item nothing-here"));
    panel.show("sword1");
    ASSERT_TRUE(panel.active);
    SDL_Rect view{200, 0, 564, 443};
    TextMetrics m = estimated_text_metrics();
    DetailsLayout lay = layout_details(*panel.model, m, &view, 1024, 768);
    int wrapped = 0;
    for (const ReadoutLine& l : lay.lines) {
        // The 40 is the 20 pixel margin on both sides. Lines are measured with the same metrics
        // the layout used, or the widths would not be comparable.
        EXPECT_LE(m.width(l.text, ITEM_DETAILS_TEXT_SIZE), lay.rect.w - 40) << l.text;
        if (l.text.find("ember") != std::string::npos) ++wrapped;
    }
    EXPECT_GT(wrapped, 2) << "the description takes several lines";
    // Only the event type is filled in and the key code stays zero, so closing cannot depend on a
    // particular key.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    EXPECT_TRUE(panel.handle_event(key, m, &view));
    EXPECT_FALSE(panel.active);
}

}  // namespace
}  // namespace tw
