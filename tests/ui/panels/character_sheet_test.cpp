// The character sheet's rows and tooltips (stats with gear, a cap and a timed modifier; Armor, Hit and
// Damage with buffs and half-to-even rounding; the fifteen resistances with their sources, limits and
// wording), and the equipment panel's header font, status sections and slot grid rebuilt for a race.
#include "ui/panels/character_sheet.hpp"

#include <gtest/gtest.h>

#include "combat/resolver.hpp"
#include "data/utilities.hpp"
#include "item_fixture.hpp"
#include "services/game_services.hpp"
#include "ui/panels/equipment_panel.hpp"
#include "shell/display.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

using test::ItemWorld;

// Starts a world whose player wears nothing and has no buffs or debuffs, so that the figures a
// test reads come from the base values and from what the test adds.
class Sheet : public ::testing::Test {
protected:
    void SetUp() override {
        w.start();
        for (auto& [slot, item] : w.player().equipment) item = nullptr;
        w.player().buffs = Json::array();
        w.player().debuffs = Json::array();
    }
    Player& p() { return w.player(); }
    AssetManager& assets() { return w.game().assets(); }
    CombatResolver* resolver() { return w.game().services().resolver(); }
    ItemWorld w;
};

TEST_F(Sheet, AStatWithoutGearSaysSo) {
    StatBreakdown b = p().stat_breakdown("smarts");
    std::vector<std::string> tip = stat_tooltip(p(), assets(), "smarts", "Smarts");
    EXPECT_EQ(tip, (std::vector<std::string>{"Smarts", "Base: " + std::to_string(b.base), "(no gear bonuses)"}));
    EXPECT_EQ(sheet_stat_row(p(), assets(), resolver(), "smarts", "Smarts"), "Smarts: " + std::to_string(b.base));
}

TEST_F(Sheet, GearShowsItsSourceAndACapIsNamed) {
    w.give(R"({"id": "ring", "name": "brute ring", "item_type": "JEWELRY", "wear_location": "finger", "bonus": {"brawn": 2}})");
    w.player().identify_item("ring");
    ASSERT_TRUE(w.items().equip_item_to_slot("ring", "ring_left"));
    // Base leaves gear out, so reading it after the ring is on still gives the value that the +2
    // is added to.
    int64_t base = p().stat_breakdown("brawn").base;
    std::vector<std::string> tip = stat_tooltip(p(), assets(), "brawn", "Brawn");
    // Name, base, one line per source, then the total; with the ring as the one source that makes
    // four.
    ASSERT_EQ(tip.size(), 4u);
    EXPECT_EQ(tip[2], "  +2  brute ring");
    EXPECT_EQ(tip[3], "= " + std::to_string(base + 2));
    EXPECT_EQ(sheet_stat_row(p(), assets(), resolver(), "brawn", "Brawn"),
              "Brawn: " + std::to_string(base) + " (" + std::to_string(base + 2) + ")");

    // A bonus of 500 is meant to pass the cap, so the total must read as the cap itself, not as
    // base + 2 + 500.
    w.give(R"({"id": "belt", "name": "giant belt", "item_type": "JEWELRY", "wear_location": "finger", "bonus": {"brawn": 500}})");
    w.player().identify_item("belt");
    ASSERT_TRUE(w.items().equip_item_to_slot("belt", "ring_right"));
    int64_t cap = assets().entity_stat_cap(Entity(&p()), "brawn");
    ASSERT_GT(cap, 0);
    tip = stat_tooltip(p(), assets(), "brawn", "Brawn");
    EXPECT_EQ(tip.back(), "= " + std::to_string(cap) + "  (gear cap " + std::to_string(cap) + ")");
}

TEST_F(Sheet, ATimedPercentageModifierShowsTheValueAfterAnArrow) {
    // Read before the buff is added, then used in the expected row: the timed modifier acts after
    // the arrow and leaves the breakdown's total alone.
    int64_t total = p().stat_breakdown("agility").total;
    p().buffs.push_back(Json{{"name", "Quickening"}, {"effect_type", "agility"}, {"effect_value", 50}, {"remaining_ticks", 3}});
    double mod = resolver()->get_stat_modifier("agility", Entity(&p()));
    ASSERT_NE(mod, 1.0);
    // The bracketed total appears only when it differs from the base. The value after the arrow is
    // cut down, not rounded: a total of 13 and a modifier of 1.5 would give 19.
    EXPECT_EQ(sheet_stat_row(p(), assets(), resolver(), "agility", "Agility"),
              "Agility: " + std::to_string(p().stat_breakdown("agility").base) +
                  (total != p().stat_breakdown("agility").base ? " (" + std::to_string(total) + ")" : "") + " -> " +
                  std::to_string(static_cast<int64_t>(total * mod)));
}

struct ArmorCase {
    const char* name;
    int gear;
    int buff;
    const char* row;
    const char* reduced;
};

class ArmorFigure : public ::testing::TestWithParam<ArmorCase> {};

TEST_P(ArmorFigure, AddsBuffsAndRoundsTheReductionHalfToEven) {
    // This fixture does not clear the player's equipment or buffs as Sheet does, so the expected
    // rows count on the mail and the optional buff being the only armor.
    ItemWorld w;
    w.start();
    const ArmorCase& c = GetParam();
    w.give(R"({"id": "mail", "name": "mail", "item_type": "ARMOR", "wear_location": "torso", "armor_value": )" +
           std::to_string(c.gear) + "}");
    ASSERT_TRUE(w.items().equip_item_to_slot("mail", "torso"));
    if (c.buff) w.player().buffs.push_back(Json{{"name", "Stoneskin"}, {"effect_type", "armor"}, {"effect_value", c.buff}});
    CombatFigure f = armor_figure(w.player(), w.game().assets());
    EXPECT_EQ(f.text, c.row);
    EXPECT_NE(std::find(f.tooltip.begin(), f.tooltip.end(), c.reduced), f.tooltip.end()) << ::testing::PrintToString(f.tooltip);
}

// The cases agree with 1.25% a point of armor: 2 gives 2.5 and goes to the even 2, 6 gives 7.5 and
// goes to 8, 10 gives 12.5 and goes to 12, and 90 gives 112.5, which is held at 75.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArmorFigure,
    ::testing::Values(ArmorCase{"GearOnly", 4, 0, "Armor: 4", "-> 5% physical damage reduced (cap 75%)"},
                      ArmorCase{"HalfGoesDown", 2, 0, "Armor: 2", "-> 2% physical damage reduced (cap 75%)"},
                      ArmorCase{"HalfGoesUp", 6, 0, "Armor: 6", "-> 8% physical damage reduced (cap 75%)"},
                      ArmorCase{"WithABuff", 4, 6, "Armor: 10 (gear 4)", "-> 12% physical damage reduced (cap 75%)"},
                      ArmorCase{"Capped", 90, 0, "Armor: 90", "-> 75% physical damage reduced (cap 75%)"}),
    [](const ::testing::TestParamInfo<ArmorCase>& info) { return std::string(info.param.name); });

TEST_F(Sheet, HitAndDamageReadTheFightsOwnFigures) {
    p().hit_bonus = 3;
    p().damage_bonus = 2;
    CombatFigure hit = hit_figure(p(), assets(), resolver());
    // The part from agility is rounded by itself before the affixes' 3 is added, and the order
    // matters: 2.5 rounds to 2 and makes 5, while rounding the sum 5.5 would make 6.
    int64_t accuracy = round_half_even(static_cast<double>(resolver()->combat_value(Entity(&p()), "agility")) *
                                       assets().stat_bonus_per_point("agility", "hit_chance_pct", 1.5));
    EXPECT_EQ(hit.text, "Hit: +" + std::to_string(accuracy + 3) + "%");
    EXPECT_EQ(hit.tooltip[2], "Gear affixes: +3%");
    CombatFigure dmg = damage_figure(p(), assets(), resolver());
    EXPECT_EQ(dmg.text.rfind("Damage: +2  (", 0), 0u) << dmg.text;
    EXPECT_EQ(dmg.tooltip[2], "Gear affixes: +2 flat");
    CombatFigure none = hit_figure(p(), assets(), nullptr);
    EXPECT_EQ(none.text, "Hit: +3%") << "without a resolver the derived part is 0";
}

TEST_F(Sheet, ResistancesAddUpClampAndWordAWeakness) {
    // get_race hands out a const record, so the cast is needed to edit it in place;
    // resistance_parts then sees the change through the same assets.
    Json& race = const_cast<Json&>(*assets().get_race(p().race));
    // A type listed more than once counts each time: four fires give 4 * 25 = 100.
    race["resistances"] = Json::array({"fire", "fire", "fire", "fire", "cold"});
    p().resistances = Json{{"cold", 10}, {"shadow", -80}};
    p().buffs.push_back(Json{{"name", "Warmth"}, {"effect_type", "cold_resist"}, {"effect_value", 5}});
    ResistParts fire = resistance_parts(p(), assets(), resolver(), "fire");
    // The parts keep their raw values and just the total is clamped, so race stays 100 while total
    // stops at 75.
    EXPECT_EQ(fire.race, 100);
    EXPECT_EQ(fire.total, 75) << "held at the top limit";
    ResistParts cold = resistance_parts(p(), assets(), resolver(), "cold");
    EXPECT_EQ(cold.race, 25) << "a listed type counts 25";
    EXPECT_EQ(cold.gear, 10);
    EXPECT_EQ(cold.buff, 5);
    EXPECT_EQ(resistance_entry_text("cold", cold), "cold: +" + std::to_string(cold.total) + "%");
    std::vector<std::string> cold_tip = resistance_tooltip("cold", cold);
    EXPECT_EQ(cold_tip[0], "Cold resistance");
    EXPECT_NE(cold_tip[1].find("  Buff +5%  = "), std::string::npos) << cold_tip[1];
    ResistParts shadow = resistance_parts(p(), assets(), resolver(), "shadow");
    EXPECT_EQ(shadow.total, -50) << "held at the bottom limit";
    std::vector<std::string> tip = resistance_tooltip("shadow", shadow);
    EXPECT_EQ(tip[0], "Shadow weakness");
    EXPECT_EQ(tip[2], "Increases shadow damage taken.");
    EXPECT_EQ(tip[3], "Capped at +75% resist / -50% weakness.");
    // Takes the list out of the race record again, since the edit was made in the assets' data and
    // not in a copy.
    race.erase("resistances");
}

TEST_F(Sheet, TheSheetListsEveryRowWithATooltipAndNoMpRowWithoutMana) {
    SDL_Rect panel{0, 0, 200, 768};
    TextMetrics m = estimated_text_metrics();
    p().max_mp = 0;
    SheetLayout lay = character_sheet(p(), assets(), resolver(), panel, m);
    // Finds the first row that begins with prefix, or null. The cast at the end gives both returns
    // the type const SheetRow*, as the lambda needs a single return type. The pointer is good as
    // long as lay and its rows are left alone.
    auto find = [&](const std::string& prefix) {
        for (const SheetRow& r : lay.rows)
            if (r.text.rfind(prefix, 0) == 0) return &r;
        return static_cast<const SheetRow*>(nullptr);
    };
    EXPECT_EQ(find("MP:"), nullptr);
    ASSERT_NE(find("HP:"), nullptr);
    EXPECT_EQ(find("HP:")->tooltip[0], "Hit Points");
    for (const char* stat : {"Brawn:", "Agility:", "Fitness:", "Smarts:", "Sense:", "Presence:", "Fortune:", "Armor:", "Hit:",
                             "Damage:", "Resists:", "slash:", "psychic:"}) {
        const SheetRow* r = find(stat);
        ASSERT_NE(r, nullptr) << stat;
        EXPECT_FALSE(r->tooltip.empty()) << stat;
        // Asking for the row one pixel inside its own corner must lead back to the same row, so
        // that the hit test and the layout agree.
        EXPECT_EQ(sheet_row_at(lay, m, r->rect.x + 1, r->rect.y + 1), r) << stat;
    }
    int gold_y = find("Gold:")->rect.y;
    p().max_mp = 20;
    SheetLayout with_mana = character_sheet(p(), assets(), resolver(), panel, m);
    int later = 0;
    for (const SheetRow& r : with_mana.rows)
        if (r.text.rfind("Gold:", 0) == 0) later = r.rect.y;
    EXPECT_GT(later, gold_y) << "the rows below the MP row move down when it is there";
}

TEST_F(Sheet, EveryRowStaysInsideAShortPanel) {
    p().max_mp = 20;
    for (int height : {640, 700, 768}) {
        SDL_Rect panel{0, 0, 200, height};
        SheetLayout lay = character_sheet(p(), assets(), resolver(), panel, estimated_text_metrics());
        EXPECT_LE(lay.bottom, height) << height;
        for (const SheetRow& r : lay.rows) EXPECT_LE(r.rect.y + r.rect.h, height) << r.text << " at " << height;
    }
}

TEST(PanelTooltipBox, StaysInsideTheScreen) {
    TextMetrics m = estimated_text_metrics();
    std::vector<std::string> lines{"Fire resistance", "Race +25%  Gear +0%  Stat +0%  = +25%"};
    // The box would run off the right and the bottom, so it goes to the left of the pointer, its
    // right edge at 1000 - 14 = 986, and moves up to end by 764.
    SDL_Rect r = panel_tooltip_box(lines, m, SDL_Point{1000, 760}, 1024, 768);
    EXPECT_LE(r.x + r.w, 1024);
    EXPECT_LE(r.y + r.h, 768 - 4);
    EXPECT_EQ(r.x + r.w, 1000 - 14) << "left of the pointer at the right edge";
    // With room on the right the box starts 14 past the pointer, 20 + 14 = 34, and a pointer at
    // the top edge leaves it at the margin of 4.
    SDL_Rect l = panel_tooltip_box(lines, m, SDL_Point{20, 0}, 1024, 768);
    EXPECT_EQ(l.x, 34);
    EXPECT_EQ(l.y, 4);
}

// ---- Equipment panel ----

TEST(HeaderFont, LongNamesFallBackToSmallerSizes) {
    TextMetrics m = estimated_text_metrics();  // size / 2 per character
    // The sizes step down from 20 to 18 to 16. At 20, 25 characters take 250 and just fit; 27
    // would take 270, so 18 gives 243; 30 take 270 at 18 and 240 at 16; 60 take 480 even at 16,
    // which is still the smallest size used.
    EXPECT_EQ(header_font_size(std::string(25, 'a'), m, 250), 20);
    EXPECT_EQ(header_font_size(std::string(27, 'a'), m, 250), 18);
    EXPECT_EQ(header_font_size(std::string(30, 'a'), m, 250), 16);
    EXPECT_EQ(header_font_size(std::string(60, 'a'), m, 250), 16);
}

TEST(AfflictionRows, DotsControlsAndRegenAreWordedWithTheirTurns) {
    Json effects = Json::parse(R"([
      {"name": "Venom", "effect": "dot", "per_tick": 3, "remaining_ticks": 4, "condition": null, "damage_type": "poison"},
      {"name": "Hold", "effect": "control", "control": "root", "remaining_ticks": 1},
      {"name": "Mending", "effect": "heal_over_time", "per_tick": 5, "remaining_ticks": 2}])");
    // The list of kinds picks which effects go in, so Mending is left out here and fetched on its
    // own below; the rows keep the order of the data.
    std::vector<StatusRow> bad = affliction_rows(effects, {"dot", "control"});
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_EQ(bad[0].text, "- Venom (3/t, 4t)");
    EXPECT_EQ(bad[0].tooltip, (std::vector<std::string>{"Venom", "3 poison damage/turn", "4 turns remaining"}));
    // This control effect has no amount per turn, so just the turns stand in the brackets, and a
    // single one is worded "1 turn" in the tooltip.
    EXPECT_EQ(bad[1].text, "- Hold (1t)");
    EXPECT_EQ(bad[1].tooltip, (std::vector<std::string>{"Hold", "Root", "1 turn remaining"}));
    std::vector<StatusRow> good = affliction_rows(effects, {"heal_over_time"});
    ASSERT_EQ(good.size(), 1u);
    EXPECT_EQ(good[0].text, "- Mending (+5/t, 2t)");
    EXPECT_EQ(good[0].tooltip[1], "Restores 5/turn");
}

TEST(EffectInWords, ByEffectType) {
    EXPECT_EQ(effect_in_words(Json{{"effect_type", "armor"}, {"effect_value", 3}}), "+3 armor");
    // With flat_stat the value is in points, without it a percentage. A resist puts its name first
    // and the signed value after it, and an object with no effect_type still gets words.
    EXPECT_EQ(effect_in_words(Json{{"effect_type", "brawn"}, {"effect_value", 2}, {"flat_stat", true}}), "+2 Brawn");
    EXPECT_EQ(effect_in_words(Json{{"effect_type", "agility"}, {"effect_value", 10}}), "+10% Agility");
    EXPECT_EQ(effect_in_words(Json{{"effect_type", "fire_resist"}, {"effect_value", -5}}), "Fire Resist -5");
    EXPECT_EQ(effect_in_words(Json::object()), "special effect");
}

TEST_F(Sheet, StatusSectionsFitAboveTheButtonsAndTheGridFollowsTheRace) {
    p().buffs.push_back(Json{{"name", "Stoneskin"}, {"effect_type", "armor"}, {"effect_value", 3}, {"remaining_ticks", 5},
                             {"grants_traits", {"stone_skin"}}});
    std::vector<StatusSection> sections = status_sections(p(), assets());
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections[0].heading, "Traits:");
    bool buff = false;
    for (const StatusSection& s : sections)
        if (s.heading == "Buffs:") {
            buff = true;
            EXPECT_EQ(s.rows[0].text, "- Stoneskin (5t)");
            EXPECT_EQ(s.rows[0].tooltip.back(), "Grants: stone skin");
        }
    EXPECT_TRUE(buff);
    SDL_Rect panel{764, 0, 260, 400};
    EquipmentPanelLayout lay = equipment_panel_layout(panel, 300, sections, estimated_text_metrics());
    // The button is 30 high and ends 10 above the panel's bottom, so it starts at 400 - 10 - 30 =
    // 360.
    EXPECT_EQ(lay.inventory_button.y + 30, panel.y + panel.h - 10);
    // 245 / 2 is cut to 122, and the skills button then starts at 764 + 10 + 122 = 896.
    EXPECT_EQ(lay.inventory_button.w, (260 - 15) / 2);
    EXPECT_EQ(lay.skills_button.x, panel.x + 10 + lay.inventory_button.w);
    for (const auto& row : lay.rows) EXPECT_LE(row.rect.y + row.rect.h, lay.inventory_button.y - 4) << row.text;

    UI& ui = *w.game().ui();
    std::vector<std::string> human;
    for (const EquipmentSlot& s : ui.equipment_slots()) human.push_back(s.slot_id);
    EXPECT_EQ(human.size(), 7u);
    p().race = "001";  // the elf's body has two slots
    std::vector<std::string> elf;
    // No draw lies between the change of race and this call, so equipment_slots itself must notice
    // the new body.
    for (const EquipmentSlot& s : ui.equipment_slots()) elf.push_back(s.slot_id);
    EXPECT_EQ(elf, (std::vector<std::string>{"mainhand", "torso"}));
}

TEST_F(Sheet, AnEmptySlotSaysWhatItTakes) {
    UI& ui = *w.game().ui();
    w.game().render();  // the slots as the drawn panel lays them out
    // The fixture's body gives no grid places, so its slots share one cell; the last drawn answers.
    const EquipmentSlot& slot = ui.equipment_slots().back();
    ASSERT_EQ(slot.slot_id, "neck");
    EXPECT_EQ(slot.tooltip, "neck");
    ui.update(slot.rect.x + 2, slot.rect.y + 2);
    w.game().render();
    // The hover text is checked only where there is a display to draw on.
    if (w.game().display()) {
        EXPECT_EQ(ui.panel_tooltip(), (std::vector<std::string>{slot.slot_name, "neck"}));
    }
    const EquipmentSlot* offhand = nullptr;
    for (const EquipmentSlot& s : ui.equipment_slots())
        if (s.slot_id == "offhand") offhand = &s;
    ASSERT_NE(offhand, nullptr);
    EXPECT_EQ(offhand->tooltip, "offhand, weapon") << "the description joins what the slot accepts";
}

TEST_F(Sheet, ATwoHandedWeaponShowsInBothHands) {
    w.give(R"({"id": "axe", "name": "great axe", "item_type": "WEAPON", "wear_location": "weapon", "traits": ["two_handed"]})");
    ASSERT_TRUE(w.items().equip_item("axe"));
    int shown = 0;
    // One item is worn, yet its id must turn up in two slots; the count would be 1 if the panel
    // listed it under a single hand.
    for (const EquipmentSlot& s : w.game().ui()->equipment_slots())
        if (s.item_id == std::optional<std::string>("axe")) ++shown;
    EXPECT_EQ(shown, 2);
}

}  // namespace
}  // namespace tw
