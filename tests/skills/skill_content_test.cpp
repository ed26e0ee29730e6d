// The shipped skills, classes and races, read as the game reads them: every word of the skill vocabulary
// is used somewhere, every class can fight at level 3 and keeps learning up to level 65.
#include "source_dir.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "world/content_requirements.hpp"
#include "data/utilities.hpp"
#include "fixture_assets.hpp"
#include "skills/skill.hpp"
#include "skills/skill_types.hpp"

namespace tw {
namespace {

// The shipped data is loaded once for the whole suite and shared by its tests, so a test must not
// change it.
class ShippedSkills : public ::testing::Test {
protected:
    // release() hands ownership to the raw static pointer, which is why TearDownTestSuite has to
    // delete it.
    static void SetUpTestSuite() { assets_ = test::load_assets(std::filesystem::path(TW_SOURCE_DIR) / "data").release(); }
    static void TearDownTestSuite() {
        delete assets_;
        assets_ = nullptr;
    }
    static AssetManager* assets_;

    // Every value of a key over the shipped skills (the effect read as the game reads it).
    static std::set<std::string> used(const char* key) {
        std::set<std::string> out;
        for (auto it = assets_->skills.begin(); it != assets_->skills.end(); ++it) {
            Skill s(it.value());
            // The key is a selector for this chain, not always a field name: "condition" and
            // "buff_kind" both read effect_type, told apart by the skill's effect. A skill without
            // the optional value adds nothing, and an unknown key gives an empty set.
            if (std::string(key) == "effect") out.insert(s.effect);
            else if (std::string(key) == "skill_type") out.insert(s.skill_type);
            else if (std::string(key) == "aoe_shape") out.insert(s.aoe_shape);
            else if (std::string(key) == "modifier" && s.modifier) out.insert(*s.modifier);
            else if (std::string(key) == "control" && s.control) out.insert(*s.control);
            else if (std::string(key) == "condition" && s.effect == EFFECT_DOT && s.effect_type) out.insert(*s.effect_type);
            else if (std::string(key) == "buff_kind" && s.effect == EFFECT_BUFF && s.effect_type) out.insert(*s.effect_type);
        }
        return out;
    }
};

AssetManager* ShippedSkills::assets_ = nullptr;

// N is deduced, so word tables of different lengths all fit. EXPECT rather than ASSERT lets one
// run report every unused word.
template <size_t N>
void expect_all_used(const std::array<std::string_view, N>& words, const std::set<std::string>& used, const char* what) {
    for (std::string_view w : words) EXPECT_TRUE(used.count(std::string(w))) << what << " '" << w << "' is used by no skill";
}

TEST_F(ShippedSkills, TheWholeVocabularyIsInUse) {
    // Stops here if too few skills were loaded, before each word is reported as unused.
    ASSERT_GT(assets_->skills.size(), 100u);
    expect_all_used(SKILL_TYPES, used("skill_type"), "skill type");
    expect_all_used(HANDLED_EFFECTS, used("effect"), "effect kind");
    expect_all_used(AOE_SHAPES, used("aoe_shape"), "area shape");
    expect_all_used(PASSIVE_MODIFIER_KINDS, used("modifier"), "passive modifier kind");
    expect_all_used(CONTROL_KINDS, used("control"), "control kind");
    expect_all_used(DOT_CONDITIONS, used("condition"), "damage-over-time condition");
    expect_all_used(BUFF_EFFECT_KINDS, used("buff_kind"), "buff kind");
    EXPECT_EQ(skill_vocabulary_problems(*assets_), std::vector<std::string>{});
}

// A class's "skills" object maps a skill id to the level at which it is learned. One pass over it
// gathers the levels and the counts, which are then checked per class.
TEST_F(ShippedSkills, EveryClassFightsAtLevelThreeAndKeepsLearningToSixtyFive) {
    constexpr int64_t LADDER_TOP = 65;
    constexpr int64_t BAND = 10;  // no stretch this long without a new skill
    int classes = 0;
    for (auto it = assets_->classes.begin(); it != assets_->classes.end(); ++it) {
        if (!get_bool(it.value(), "player_allowed", false)) continue;
        ++classes;
        SCOPED_TRACE("class " + it.key() + " " + get_str(it.value(), "name"));
        const Json* kit = find_key(it.value(), "skills");
        ASSERT_TRUE(kit && kit->is_object());
        // Kept sorted and without duplicates, so the last element is the highest level and the gap
        // check below can walk upwards.
        std::set<int64_t> levels;
        int actives = 0, passives = 0, openers = 0;
        for (auto k = kit->begin(); k != kit->end(); ++k) {
            const Json* rec = assets_->get_skill(k.key());
            // Must come before the dereference below. A failed ASSERT leaves the whole test, so
            // later classes go unchecked in that run.
            ASSERT_TRUE(rec) << k.key();
            Skill s(*rec);
            int64_t learn = as_int(k.value(), 1);
            levels.insert(learn);
            if (s.is_passive()) ++passives;
            else ++actives;
            // Only these four effects count as usable on a foe; a skill that needs the player
            // hidden is left out below, since it can't be relied on to open a fight.
            bool against_foes = s.effect == EFFECT_DAMAGE || s.effect == EFFECT_DOT || s.effect == EFFECT_DEBUFF ||
                                s.effect == EFFECT_CONTROL;
            if (learn <= 3 && against_foes && !s.requires_hidden) ++openers;
        }
        EXPECT_GE(kit->size(), 12u);
        EXPECT_GE(passives, 2);
        EXPECT_GE(actives, 8);
        EXPECT_GE(openers, 1) << "nothing to use on a foe at level 3";
        // An exact match: a kit that ends at 64 fails, and so does one that goes on to 66.
        EXPECT_EQ(*levels.rbegin(), LADDER_TOP);
        // Counting starts from level 1, so the first gap is measured too. After a skill at level
        // 5, the next may come at 15 (a gap of 10) but not at 16.
        int64_t last = 1;
        for (int64_t level : levels) {
            EXPECT_LE(level - last, BAND) << "nothing new between " << last << " and " << level;
            last = level;
        }
    }
    // Without this count, classes that lost their player_allowed flag would be skipped and the
    // test would still pass.
    EXPECT_EQ(classes, 8);
}

// Each skill in a playable race's kit must exist, be passive and have learning level 1; a single
// active or later one fails.
TEST_F(ShippedSkills, EveryPlayableRaceKnowsItsRacialPassiveFromTheStart) {
    for (auto it = assets_->races.begin(); it != assets_->races.end(); ++it) {
        if (!get_bool(it.value(), "player_allowed", false)) continue;
        const Json* kit = find_key(it.value(), "skills");
        ASSERT_TRUE(kit && kit->is_object()) << it.key();
        for (auto k = kit->begin(); k != kit->end(); ++k) {
            const Json* rec = assets_->get_skill(k.key());
            ASSERT_TRUE(rec) << k.key();
            EXPECT_TRUE(Skill(*rec).is_passive()) << k.key();
            EXPECT_EQ(as_int(k.value(), 1), 1) << "race " << it.key() << " learns " << k.key() << " late";
        }
    }
}

}  // namespace
}  // namespace tw
