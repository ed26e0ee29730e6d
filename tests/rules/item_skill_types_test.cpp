/*
 * Covers skills attached to items, from stored record to typed value and back. Reading fills in
 * defaults and refuses contradictory records, while writing yields one normal form. The later
 * tests cover what an item's type decides: its default attachment, its category, whether it
 * crumbles when depleted, and which trait bars its use.
 */
#include "rules/item_skill_types.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace tw {
namespace {

TEST(ItemSkillTypes, RecordsReadAndWriteTheirNormalForm) {
    // With neither charges nor duration a record gets one charge. A duration rules charges out, so
    // the null charges of wings disappears from the normal form.
    struct Case { const char* record; const char* normal; } cases[] = {
        {R"({"skill_id": "mend"})", R"({"skill_id": "mend", "skill_level": 1, "charges": 1, "target_type": "SELF"})"},
        {R"({"skill_id": "bolt", "skill_level": 7, "charges": 3, "target_type": "TARGET"})",
         R"({"skill_id": "bolt", "skill_level": 7, "charges": 3, "target_type": "TARGET"})"},
        {R"({"skill_id": "wings", "duration": -1, "target_type": "PASSIVE", "charges": null})",
         R"({"skill_id": "wings", "skill_level": 1, "duration": -1, "target_type": "PASSIVE"})"},
    };
    for (const Case& c : cases) {
        Json normal = normalize_item_skill(Json::parse(c.record));
        EXPECT_EQ(normal, Json::parse(c.normal)) << c.record;
        // Normalizing twice must change nothing, so a stored normal record can be read and written
        // again without drifting.
        EXPECT_EQ(normalize_item_skill(normal), normal);
    }
}

TEST(ItemSkillTypes, BadRecordsAreRefusedAndUnknownKeysNamed) {
    // The three refusals are charges together with a duration, an unknown target type, and a
    // record that is not an object.
    for (const char* bad : {R"({"skill_id": "x", "charges": 2, "duration": 5})", R"({"skill_id": "x", "target_type": "ALLY"})",
                            R"(["skill_id"])"})
        EXPECT_THROW(ItemSkill::from_record(Json::parse(bad)), std::invalid_argument) << bad;
    // The capture must begin before the read, because unknown keys are only reported on standard
    // output and do not stop the record from loading. They are named in the record's own order.
    test::CaptureStdout out;
    ItemSkill::from_record(Json::parse(R"({"skill_id": "x", "power": 3, "colour": "red"})"));
    EXPECT_NE(out.text().find("power, colour"), std::string::npos) << out.text();
}

TEST(ItemSkillTypes, AnItemsAttachmentsKeepTheirPlaces) {
    Json item = Json::parse(R"({"skills": [{"skill_id": "a"}, {"skill_id": "b", "target_type": "NOPE"}, {"skill_id": "c"}]})");
    test::CaptureStdout quiet;
    auto skills = item_skills_of(item);
    // The refused middle record leaves an empty slot, so c stays at index 2; dropping it would
    // shift every later index. The size is asserted first because the lines below index into the
    // result.
    ASSERT_EQ(skills.size(), 3u);
    EXPECT_TRUE(skills[0] && skills[2]);
    EXPECT_FALSE(skills[1]);
    EXPECT_TRUE(item_skills_of(Json::parse(R"({"name": "rock"})")).empty());
}

TEST(ItemSkillTypes, DefaultAttachmentByItemType) {
    // Types match in either case, and each default carries either charges or a duration, not both.
    // TRINKET has no defaults of its own here and comes out like a potion.
    struct Case { const char* type; const char* normal; } cases[] = {
        {"POTION", R"({"skill_id": "s", "skill_level": 2, "charges": 1, "target_type": "SELF"})"},
        {"scroll", R"({"skill_id": "s", "skill_level": 2, "charges": 1, "target_type": "TARGET"})"},
        {"WAND", R"({"skill_id": "s", "skill_level": 2, "charges": 10, "target_type": "TARGET"})"},
        {"STAFF", R"({"skill_id": "s", "skill_level": 2, "charges": 10, "target_type": "SELF"})"},
        {"WEAPON", R"({"skill_id": "s", "skill_level": 2, "duration": 300, "target_type": "TARGET"})"},
        {"ARMOR", R"({"skill_id": "s", "skill_level": 2, "duration": 600, "target_type": "SELF"})"},
        {"JEWELRY", R"({"skill_id": "s", "skill_level": 2, "duration": -1, "target_type": "PASSIVE"})"},
        {"TRINKET", R"({"skill_id": "s", "skill_level": 2, "charges": 1, "target_type": "SELF"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(create_default_skill_for_item_type(c.type, "s", 2).to_record(), Json::parse(c.normal)) << c.type;
    EXPECT_EQ(get_skill_defaults_for_item_type("ARMOR").usage, SkillUsageType::DURATION);
}

TEST(ItemSkillTypes, CategoriesCrumblingAndRestrictions) {
    // Category and crumbling are separate answers: ORB has no category yet still crumbles. WAND
    // and STAFF are different categories that share the no_wand trait.
    struct Case { const char* type; const char* category; bool crumbles; const char* trait; } cases[] = {
        {"POTION", "POTION", true, ""}, {"scroll", "SCROLL", true, "no_scroll"}, {"WAND", "WAND", true, "no_wand"},
        {"STAFF", "STAFF", true, "no_wand"}, {"ORB", "", true, ""}, {"JEWELRY", "", false, ""}, {"", "", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(consumable_category(c.type).value_or(""), c.category) << c.type;
        EXPECT_EQ(crumbles_when_depleted(c.type), c.crumbles) << c.type;
        // The rule is empty for types without a restriction, so it is tested before its trait is
        // read.
        auto rule = device_restriction(c.type);
        EXPECT_EQ(rule ? std::string(rule->trait) : "", c.trait) << c.type;
    }
}

}  // namespace
}  // namespace tw
