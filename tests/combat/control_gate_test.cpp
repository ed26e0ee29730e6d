/*
 * Checks how control effects on a creature or the player are found and which abilities they stop.
 * The helpers build effect records and creatures carrying them; active_control then picks the
 * effect that counts, costs_mana sorts skills by their price, and blocks_ability combines the two
 * questions. A result is either the name of the control kind or nothing.
 */
#include "combat/control_gate.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "skills/skill.hpp"

namespace tw {
namespace {

RecordPtr creature_under(const std::string& effects) {
    return std::make_shared<Json>(Json{{"name", "imp"}, {"hp", 5}, {"active_effects", Json::parse(effects)}});
}

// The default of two ticks keeps the effect active; passing 0 makes one that has run out.
Json control(const std::string& kind, int ticks = 2) {
    return {{"name", kind}, {"effect", "control"}, {"control", kind}, {"remaining_ticks", ticks}};
}

// One skill on each side of the mana rule: the first costs 4 mp, while the second names no
// resource at all and so costs no mana.
const Skill MANA_SPELL(Json{{"skill_id", "bolt"}, {"resource_type", "mp"}, {"resource_cost", 4}});
const Skill FREE_SKILL(Json{{"skill_id", "jab"}});

TEST(ControlGate, ActiveControlFindsTheFirstRecordOfTheKindsAsked) {
    // The poison comes first but is not a control effect, so it is passed over. Silence stands
    // before stun and wins when no kinds are named; asking for stun or hold skips it.
    Json effects = Json::array({{{"effect", "dot"}, {"name", "poison"}, {"remaining_ticks", 3}}, control("silence"),
                                control("stun")});
    Entity imp(creature_under(effects.dump()));
    EXPECT_EQ(active_control(imp), "silence");
    EXPECT_EQ(active_control(imp, {CONTROL_STUN, CONTROL_HOLD}), "stun");
    EXPECT_EQ(active_control(imp, {CONTROL_FEAR}), std::nullopt);
    EXPECT_EQ(active_control(Entity()), std::nullopt);
    // A record with no rounds left no longer holds.
    Entity spent(creature_under(Json::array({control("stun", 0)}).dump()));
    EXPECT_EQ(active_control(spent), std::nullopt);
}

TEST(ControlGate, TheControlOfThePlayerIsReadToo) {
    Player hero;
    // The player keeps effects in a field of its own and not in a JSON record, so this goes
    // through the other side of Entity.
    hero.active_effects.push_back(control("hold"));
    EXPECT_EQ(active_control(Entity(&hero)), "hold");
}

TEST(ControlGate, CostsManaOnlyForAPositiveManaCost) {
    struct Case {
        const char* record;
        bool costs;
    } cases[] = {
        {R"({"resource_type": "mp", "resource_cost": 4})", true},
        {R"({"resource_type": "MP", "resource_cost": 1})", true},
        {R"({"resource_type": "mp", "resource_cost": 0})", false},
        {R"({"resource_type": "stamina", "resource_cost": 4})", false},
        {R"({"resource_cost": 4})", false},
        {R"({"resource_type": "mp", "resource_cost": "lots"})", false},
    };
    // Each record is tried both raw and wrapped in a Skill, and the two must agree. The resource
    // name matches in either case, and a cost that is not a number counts as no mana cost.
    for (const Case& c : cases) {
        Json rec = Json::parse(c.record);
        EXPECT_EQ(costs_mana(rec), c.costs) << c.record;
        EXPECT_EQ(costs_mana(Skill(rec)), c.costs) << c.record;
    }
}

TEST(ControlGate, WhatEachKindBlocks) {
    struct Case {
        const char* kind;
        bool mana_spell;
        bool free_skill;
        bool item_spell;
    } cases[] = {
        {"stun", true, true, true},     {"hold", true, true, true},       {"sleep", true, true, true},
        {"silence", true, false, false}, {"fear", false, false, false},
    };
    for (const Case& c : cases) {
        Entity imp(creature_under(Json::array({control(c.kind)}).dump()));
        EXPECT_EQ(blocks_ability(imp, MANA_SPELL).has_value(), c.mana_spell) << c.kind;
        EXPECT_EQ(blocks_ability(imp, FREE_SKILL).has_value(), c.free_skill) << c.kind;
        // The last argument says that the spell comes from an item. Silence then lets even a mana
        // spell through, while stun, hold and sleep still stop it.
        EXPECT_EQ(blocks_ability(imp, MANA_SPELL, true).has_value(), c.item_spell) << c.kind;
        if (c.mana_spell) {
            EXPECT_EQ(blocks_ability(imp, MANA_SPELL), c.kind);
        }
    }
    EXPECT_EQ(blocks_ability(Entity(creature_under("[]")), MANA_SPELL), std::nullopt);
}

}  // namespace
}  // namespace tw
