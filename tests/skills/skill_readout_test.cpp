// The skill read-out in its two forms: the full one of the details window and the short one of the
// tooltip, for each kind of skill.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "skill_fixture.hpp"
#include "skills/skill_readout.hpp"

namespace tw::test {
namespace {

// The records leave out fields on purpose, so the cases also show what gets filled in: daze sets
// no cooldown_ticks, yet its case expects a cooldown of 3 rounds.
const char* READOUT_SKILLS = R"([
  {"skill_id": "ember", "name": "Ember", "skill_type": "damage", "category": "spell", "resource_type": "mp",
   "resource_cost": 3, "min_damage": 4, "max_damage": 8, "damage_per_level": 1, "damage_type": "fire",
   "range": 5, "cooldown_ticks": 2, "description": "A mote of fire flicked at one foe."},
  {"skill_id": "rot", "name": "Rot", "skill_type": "dot", "effect_type": "nature", "min_damage": 2,
   "max_damage": 3, "duration_ticks": 4, "damage_type": "nature", "range": 3},
  {"skill_id": "might", "name": "Might", "skill_type": "buff", "target_type": "self", "effect_type": "brawn",
   "effect_value": 2, "duration_ticks": 6, "cooldown_ticks": 0},
  {"skill_id": "daze", "name": "Daze", "skill_type": "control", "control": "stun", "duration_ticks": 2,
   "range": 1},
  {"skill_id": "purge", "name": "Purge", "skill_type": "cure", "target_type": "self", "cures": ["poison", "bleed"]},
  {"skill_id": "chain", "name": "Chain", "skill_type": "damage", "min_damage": 3, "max_damage": 3,
   "aoe_shape": "chain", "max_targets": 3, "range": 4},
  {"skill_id": "spin", "name": "Spin", "skill_type": "damage", "weapon_strike_multiplier": 1.5,
   "aoe_shape": "whirlwind", "range": 1}
])";

// Gives each test a world with the shared skill records plus the ones above, and a level-1 player
// of class 001. The skills file is written before hub() and start(), so that the added ids can be
// looked up. Proficiency is emptied after start(), so that a test begins without seeded entries
// and stores its own.
class Readout : public ::testing::Test {
protected:
    void SetUp() override {
        Json skills = Json::parse(SKILL_RECORDS);
        for (const Json& s : Json::parse(READOUT_SKILLS)) skills.push_back(s);
        world.write("skills.json", skills.dump());
        world.hub();
        world.start("001", 1);
        world.player().skill_proficiency = Json::object();
    }
    std::vector<std::string> lines(const std::string& id, bool full) {
        return format_skill_lines(*world.skill(id), world.services(), full);
    }
    // Compares whole lines, so a line with something added at its end doesn't count.
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // rfind from position 0 matches only at the start of a line. With no match the result is the
    // number of lines, so a result below size() means found.
    static size_t index_of(const std::vector<std::string>& lines, const std::string& prefix) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return i;
        return lines.size();
    }
    SkillWorld world;
};

// Lines every form shows, by skill.
struct LineCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* skill;
    std::vector<std::string> expected;  // in this order, possibly with others between
};

class ReadoutLines : public Readout, public ::testing::WithParamInterface<LineCase> {};

// Each search starts from the previous match, which enforces the order while letting other lines
// lie between. The same list runs against both forms, so a line that the forms word differently
// can't go in a case.
TEST_P(ReadoutLines, ShowInOrderInBothForms) {
    const LineCase& c = GetParam();
    for (bool full : {true, false}) {
        std::vector<std::string> got = lines(c.skill, full);
        size_t at = 0;
        for (const std::string& want : c.expected) {
            auto it = std::find(got.begin() + static_cast<std::ptrdiff_t>(at), got.end(), want);
            ASSERT_NE(it, got.end()) << (full ? "full" : "short") << " form lacks (in order): " << want;
            at = static_cast<size_t>(it - got.begin());
        }
    }
}

// evade comes from the shared records, the others from those above. The damage-over-time skill has
// its own test, since its damage line carries a tail that is matched separately.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadoutLines,
    ::testing::Values(
        LineCase{"damage_with_description_cost_and_cooldown", "ember",
                 {"Ember", "", "A mote of fire flicked at one foe.", "", "Type: Spell (damage)", "Required Level: 1",
                  "Range: 5", "Cost: 3 mp", "Cooldown: 2 rounds"}},
        LineCase{"buff_of_a_stat", "might", {"Might", "", "Type: Skill (buff)", "Buff: +2 Brawn", "Duration: 6 rounds"}},
        LineCase{"control", "daze", {"Control: stun", "Duration: 2 rounds", "Range: 1", "Cooldown: 3 rounds"}},
        LineCase{"cure", "purge", {"Cures: poison and bleed"}},
        LineCase{"chain_with_a_limit", "chain", {"Area: chains between foes (up to 3)", "Range: 4"}},
        LineCase{"whirlwind", "spin", {"Area: 3x3 around you"}},
        LineCase{"passive_modifier", "evade", {"Passive: dodge +10"}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The damage line is looked up by its beginning because the duration follows on the same line.
TEST_F(Readout, DamageOverTimeSaysHowLong) {
    std::vector<std::string> got = lines("rot", true);
    EXPECT_LT(index_of(got, "Damage: 2-3 nature"), got.size());
    EXPECT_NE(got[index_of(got, "Damage: 2-3 nature")].find("  over 4 rounds"), std::string::npos);
}

// The two forms differ only in the player's totals: the short form names them, the full one says
// which stat the skill scales off.
TEST_F(Readout, ShortFormNamesTheTotalsFullFormTheScalingStat) {
    world.player().level = 12;
    world.player().update_stats(world.game->assets());
    // The expected total is built from the skill's own range at level 12, so the test doesn't pin
    // the growth formula. The range has to differ from the written 4-8, or the total would show
    // nothing new.
    std::optional<SkillValueRange> r = world.skill("ember")->effective_value_range(world.hero(), world.services());
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->low != 4 || r->high != 8) << "the level raises the range";
    std::vector<std::string> short_form = lines("ember", false);
    std::vector<std::string> full_form = lines("ember", true);
    std::string total = "Damage: 4-8 fire  (total " + std::to_string(r->low) + "-" + std::to_string(r->high) + ")";
    EXPECT_TRUE(has(short_form, total));
    EXPECT_FALSE(has(short_form, "Scales off: Smarts"));
    EXPECT_TRUE(has(full_form, "Damage: 4-8 fire"));
    EXPECT_TRUE(has(full_form, "Scales off: Smarts"));
}

TEST_F(Readout, WeaponStrikeScalesOffTheWeapon) {
    EXPECT_TRUE(has(lines("spin", true), "Scales off: your weapon's stat"));
}

// The fraction is cut, not rounded: 63.7 shows as 63. An active's line speaks of casting, a
// passive's of firing.
TEST_F(Readout, ProficiencyInBothForms) {
    world.player().skill_proficiency["ember"] = 63.7;
    world.player().skill_proficiency["evade"] = 41.2;
    EXPECT_TRUE(has(lines("ember", true), "Learned: 63% chance to cast successfully"));
    EXPECT_TRUE(has(lines("ember", false), "Learned: 63% (cast successfully)"));
    EXPECT_TRUE(has(lines("evade", true), "Learned: 41% chance to fire"));
    EXPECT_TRUE(has(lines("evade", false), "Learned: 41% (fire)"));
}

TEST_F(Readout, LongDescriptionsWrapAtSeventyTwoCharacters) {
    // Two 50-letter words and a space make 101 characters, past the limit of 72, so the break
    // falls at the space. The name and a blank line take indexes 0 and 1, which puts the wrapped
    // text at 2 and 3.
    world.skill("ember")->description = std::string(50, 'a') + " " + std::string(50, 'b');
    std::vector<std::string> got = lines("ember", true);
    EXPECT_EQ(got[2], std::string(50, 'a'));
    EXPECT_EQ(got[3], std::string(50, 'b'));
    EXPECT_EQ(got[4], "");
}

}  // namespace
}  // namespace tw::test
