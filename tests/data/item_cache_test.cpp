// The item-facing half of the asset manager: body layouts and slot finding, the item cache and its
// search order, migration, what a player perceives of an item, the type registry, and creature gear.
#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/item_type_registry.hpp"
#include "fixture_assets.hpp"

namespace tw {
namespace {

RecordPtr rec(const char* json) { return std::make_shared<Json>(Json::parse(json)); }

// The world stand-in: a player and the ground items of loaded areas, in order.
class FakeLive : public LiveItemSource {
public:
    Player* player() override { return &hero; }
    // Returns the stored pointer itself, not a copy, so tests can compare identity and see later
    // changes; with duplicate ids the first record wins.
    RecordPtr find_ground_item(std::string_view id) override {
        for (const RecordPtr& r : ground)
            if (get_item_id(r) == id) return r;
        return nullptr;
    }
    Player hero;
    std::vector<RecordPtr> ground;
};

class ItemCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets = test::load_assets(test::basic_data_dir());
        // Connects the lookup to the fake player and ground. Tests may fill these afterwards,
        // because they are consulted at the time of each lookup.
        assets->set_live_items(&live);
    }
    std::unique_ptr<AssetManager> assets;
    FakeLive live;
};

TEST_F(ItemCacheTest, SlotFinding) {
    Json ring = Json::parse(R"({"wear_location": "finger"})");
    Json empty = Json::parse(R"({"ring_left": null, "ring_right": null})");
    Json left_taken = Json::parse(R"({"ring_left": {"id": "r"}, "ring_right": null})");
    // A slot counts as taken whether it holds a full record or just an id string.
    Json both_taken = Json::parse(R"({"ring_left": {"id": "r"}, "ring_right": "r2"})");
    // "finger" fits both ring slots, and the first free one is chosen. With both taken, or with no
    // equipment passed, the answer falls back to the first, ring_left, so a result does not
    // promise that the slot is empty.
    EXPECT_EQ(assets->find_slot_for_item("000", ring, &empty), "ring_left");
    EXPECT_EQ(assets->find_slot_for_item("000", ring, &left_taken), "ring_right");
    EXPECT_EQ(assets->find_slot_for_item("000", ring, &both_taken), "ring_left");
    EXPECT_EQ(assets->find_slot_for_item("000", ring), "ring_left");
    // The wear location is matched without regard to case.
    EXPECT_EQ(assets->find_slot_for_item("000", Json::parse(R"({"wear_location": "Head"})")), "head");
    // No slot is returned for "none", for a location this body lacks, or for an unknown body id.
    EXPECT_FALSE(assets->find_slot_for_item("000", Json::parse(R"({"wear_location": "none"})")));
    EXPECT_FALSE(assets->find_slot_for_item("000", Json::parse(R"({"wear_location": "tail"})")));
    EXPECT_FALSE(assets->find_slot_for_item("nope", ring));
    EXPECT_TRUE(assets->can_equip_to_slot("000", ring, "ring_right"));
    EXPECT_FALSE(assets->can_equip_to_slot("000", ring, "head"));
    EXPECT_FALSE(assets->can_equip_to_slot("000", ring, "no_slot"));
}

TEST_F(ItemCacheTest, TwoHandedAnatomy) {
    using Pair = std::optional<SlotPair>;
    EXPECT_EQ(assets->two_handed_slot_pair("000"), Pair(SlotPair{"mainhand", "offhand"}));
    // The pair comes from the body's own layout, so the slot names need not be mainhand and
    // offhand.
    EXPECT_EQ(assets->two_handed_slot_pair("101"), Pair(SlotPair{"claw", "pincer"}));
    EXPECT_EQ(assets->two_handed_slot_pair("001"), std::nullopt);  // one hand only
    EXPECT_EQ(assets->two_handed_slot_pair("100"), std::nullopt);  // no body at all
    Json free_hands = Json::parse(R"({"mainhand": null, "offhand": null})");
    Json main_taken = Json::parse(R"({"mainhand": {"id": "s"}, "offhand": null})");
    EXPECT_EQ(assets->find_two_weapon_slots("000", free_hands), Pair(SlotPair{"mainhand", "offhand"}));
    // Both slots must be free; one occupied hand is enough to refuse the pair.
    EXPECT_EQ(assets->find_two_weapon_slots("000", main_taken), std::nullopt);
}

TEST_F(ItemCacheTest, AreaItemsGetNamesAndNormalSkills) {
    // Captures the warning that the bad skill entries cause, so that it can be checked below.
    test::CaptureStdout quiet;
    assets->add_area_items("haven1", Json::parse(R"([
        {"id": "haven1-i7"}, {"id": "torch"}, {"name": "no id"}, {"id": "wand", "name": "wand",
         "skills": [{"skill_id": "bolt", "target_type": "TARGET"}, {"skill_id": "x", "target_type": "SIDEWAYS"}, 5]}])"));
    // A missing name is built from the id: "haven1-i7" becomes "Item 7", while an id without that
    // pattern is used whole, as in "Item torch".
    EXPECT_EQ((*assets->items["haven1-i7"])["name"], "Item 7");
    EXPECT_EQ((*assets->items["torch"])["name"], "Item torch");
    EXPECT_EQ((*assets->items["torch"])["identified"], false);
    const Json& skills = (*assets->items["wand"])["skills"];
    // Of three entries, the one with target type SIDEWAYS and the bare number 5 are dropped. The
    // survivor had no charges and gets 1.
    ASSERT_EQ(skills.size(), 1u);
    EXPECT_EQ(skills[0]["charges"], 1);
    EXPECT_NE(quiet.text().find("Warning: Failed to load skill for item wand: "), std::string::npos);
    // Four entries went in, but the one without an id cannot be keyed and is skipped.
    EXPECT_EQ(assets->items.size(), 3u);
}

TEST_F(ItemCacheTest, SearchOrder) {
    assets->add_area_items("a", Json::parse(R"([{"id": "sword", "name": "cached sword"}])"));
    // Only the cache knows it.
    EXPECT_EQ((*assets->get_item_data("sword"))["name"], "cached sword");
    // A held item wins over the cached copy, and is the live record itself.
    RecordPtr held = rec(R"({"id": "sword", "name": "held sword"})");
    live.hero.equipment["mainhand"] = held;
    // Compares pointers, not contents: callers must get the live record so that their changes
    // reach the worn item.
    EXPECT_EQ(assets->get_item_data("sword"), held);
    // The pack comes before the worn gear.
    RecordPtr packed = rec(R"({"id": "sword", "name": "packed sword"})");
    live.hero.inventory.push_back(packed);
    // The same id is now in the cache, the equipment and the pack, and the pack's record is the
    // one returned.
    EXPECT_EQ(assets->get_item_data("sword"), packed);

    // A random item is served from the ground record, however its name changes in place.
    assets->add_area_items("a", Json::parse(R"([{"id": "rnd_0123456789ab", "name": "old name"}])"));
    RecordPtr ground = rec(R"({"id": "rnd_0123456789ab", "name": "strange ring"})");
    live.ground.push_back(ground);
    EXPECT_EQ(assets->get_item_data("rnd_0123456789ab"), ground);
    (*ground)["name"] = "ring of fortune";
    // The cache still holds "old name" under this id, so seeing the new name shows that the ground
    // record was consulted first.
    EXPECT_EQ((*assets->get_item_data("rnd_0123456789ab"))["name"], "ring of fortune");

    // An authored item found only on the ground is copied into the cache.
    RecordPtr lying = rec(R"({"id": "shield", "value": 12, "magic": true})");
    live.ground.push_back(lying);
    RecordPtr found = assets->get_item_data("shield");
    ASSERT_TRUE(found);
    // The cached item must be a separate record, since migration rewrites it: value 12 becomes
    // cost 12 in the copy only.
    EXPECT_NE(found, lying);
    EXPECT_EQ(assets->items["shield"], found);
    EXPECT_EQ((*found)["cost"], 12);
    EXPECT_TRUE(lying->contains("value"));  // the ground record is untouched

    EXPECT_EQ(assets->get_item_data("nothing"), nullptr);
    // With no live source, the packed and worn swords are out of reach and the lookup falls back
    // to the cache.
    assets->set_live_items(nullptr);
    EXPECT_EQ((*assets->get_item_data("sword"))["name"], "cached sword");
}

TEST(ItemMigration, RepeatableWithoutChange) {
    // A value moves to cost only when cost is absent or 0, so 20 replaces 0 but not 5. True magic
    // and cursed flags become traits, appended without duplicates; a false flag just disappears.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"value": 20})", R"({"cost": 20})"},
        {R"({"value": 20, "cost": 0})", R"({"cost": 20})"},
        {R"({"value": 20, "cost": 5})", R"({"cost": 5})"},
        {R"({"cursed": true, "traits": ["magic"]})", R"({"traits": ["magic", "cursed"]})"},
        {R"({"magic": true, "cursed": false})", R"({"traits": ["magic"]})"},
        {R"({"magic": true, "traits": ["magic"]})", R"({"traits": ["magic"]})"},
    };
    for (const Case& c : cases) {
        Json item = Json::parse(c.in);
        AssetManager::migrate_item_record(item);
        EXPECT_EQ(item, Json::parse(c.out)) << c.in;
        // The second pass starts from an already migrated record and must leave it alone, so
        // running migration again on the same item does no harm.
        AssetManager::migrate_item_record(item);
        EXPECT_EQ(item, Json::parse(c.out)) << "twice: " << c.in;
    }
}

TEST_F(ItemCacheTest, WhatThePlayerPerceives) {
    assets->add_area_items("a", Json::parse(R"([
        {"id": "cloak", "name": "cloak", "item_type": "ARMOR", "traits": ["Invisible", "magic"], "cost": 40, "bonus": {"agility": 2}},
        {"id": "blade", "name": "blade", "item_type": "WEAPON", "traits": ["magic", "cursed", "hidden"], "cost": 9, "min_damage": 2},
        {"id": "rock", "name": "rock"}])"));
    Player& p = live.hero;
    p.identify_item("cloak");
    // Identified, yet what cannot be sensed cannot be read.
    auto masked = assets->get_item_display_data("cloak", &p);
    ASSERT_TRUE(masked);
    // The trait that hides the item supplies the replacement name, and the real type is masked as
    // MISC, so neither gives the item away.
    EXPECT_EQ((*masked)["name"], "Invisible Item");
    EXPECT_EQ((*masked)["item_type"], "MISC");
    EXPECT_EQ((*masked)["imperceptible"], true);
    EXPECT_FALSE(masked->contains("bonus"));
    // The cloak was identified earlier, so being able to sense it is all that was needed to show
    // the bonus.
    p.add_trait("detect_invisible");
    EXPECT_EQ((*assets->get_item_display_data("cloak", &p))["bonus"]["agility"], 2);

    EXPECT_EQ(assets->imperceptible_label("blade", &p), "Hidden Item");
    p.add_trait("detect_hidden");
    p.add_trait("detect_curse");
    auto reduced = assets->get_item_display_data("blade", &p);
    ASSERT_TRUE(reduced);
    // The blade can now be sensed but is not identified, which gives a reduced view: damage is
    // shown, the raw trait list is not.
    EXPECT_EQ((*reduced)["identified"], false);
    EXPECT_EQ((*reduced)["min_damage"], 2);
    EXPECT_EQ((*reduced)["_is_cursed"], true);
    EXPECT_EQ((*reduced)["_is_hidden"], true);
    // The player has no trait for detecting magic, so the flag is left out altogether rather than
    // set to false.
    EXPECT_FALSE(reduced->contains("_is_magical"));
    EXPECT_FALSE(reduced->contains("traits"));
    EXPECT_EQ(assets->detection_flag_labels("blade", &p), (std::vector<std::string>{"Cursed", "Hidden"}));
    p.identify_item("blade");
    // Identification reveals "Magical" without the matching detection trait. The labels come in a
    // fixed order, with "IDed" first.
    EXPECT_EQ(assets->item_flag_labels("blade", &p), (std::vector<std::string>{"IDed", "Magical", "Cursed", "Hidden"}));
    EXPECT_TRUE(assets->item_flag_labels("rock", &p).empty());
    EXPECT_FALSE(assets->get_item_display_data("missing", &p));
    // Without a player there is nobody to hide things from: no label is given, and the next check
    // gets the full data.
    EXPECT_FALSE(assets->imperceptible_label("cloak", nullptr));
    EXPECT_EQ((*assets->get_item_display_data("blade", nullptr))["cost"], 9);
}

TEST(ItemColours, ByType) {
    struct Case { const char* type; Rgb color; } cases[] = {
        {"WEAPON", {200, 50, 50}}, {"STAFF", {200, 50, 200}}, {"AMULET", {255, 215, 0}},
        {"CONTAINER", {139, 69, 19}}, {"KEY", {150, 150, 150}}};
    for (const Case& c : cases) EXPECT_EQ(AssetManager::get_item_color({{"item_type", c.type}}), c.color) << c.type;
    // An item without a type gets the same grey as a KEY.
    EXPECT_EQ(AssetManager::get_item_color(Json::object()), (Rgb{150, 150, 150}));
}

TEST_F(ItemCacheTest, TypeRegistry) {
    EXPECT_EQ(filter_categories(*assets), (std::vector<std::string>{"All", "Magic", "Weapon", "Armor", "Jewelry", "Treasure",
                                                                     "Potion", "Scroll", "Wand", "Staff", "Orb",
                                                                     "Unidentified", "Misc"}));
    // The answer has three states. True and false are settled by the type alone; nullopt means the
    // type cannot decide, as for "magic" and "unidentified". "misc" collects types without a
    // category of their own, even an unknown one such as ROCKET.
    struct Case { const char* key; const char* type; std::optional<bool> match; } cases[] = {
        {"all", "KEY", true}, {"", "KEY", true}, {"misc", "KEY", true}, {"misc", "ROCKET", true},
        {"misc", "POTION", false}, {"potion", "POTION", true}, {"weapon", "POTION", false},
        {"magic", "POTION", std::nullopt}, {"unidentified", "POTION", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(filter_type_match(*assets, c.key, c.type), c.match) << c.key << " " << c.type;
    EXPECT_TRUE(is_usable_type(*assets, "potion"));
    EXPECT_FALSE(is_usable_type(*assets, "weapon"));

    // The type list is taken from the constants on each call, so this change shows at once. Weapon
    // stays ahead of Gem although GEM is listed first, and the general categories keep their
    // places at both ends.
    assets->game_constants["item_types"] = Json::array({"GEM", "weapon"});
    EXPECT_EQ(filter_categories(*assets), (std::vector<std::string>{"All", "Magic", "Weapon", "Gem", "Unidentified", "Misc"}));
}

TEST(ConsumableStacks, KeyOfTypeSpellAndLevel) {
    Json low = Json::parse(R"({"item_type": "potion", "skills": [{"skill_id": "heal", "skill_level": 12}]})");
    Json high = Json::parse(R"({"item_type": "POTION", "skills": [{"skill_id": "heal", "skill_level": 50}]})");
    Json scroll = Json::parse(R"({"item_type": "SCROLL", "spell": "bolt", "spell_tier": 3})");
    // Same type and spell, but levels 12 and 50 must not share a stack.
    EXPECT_NE(consumable_stack_key(low), consumable_stack_key(high));
    EXPECT_EQ(consumable_stack_key(low), (StackKey{"POTION", "heal", 12}));
    // Without a skills list, spell and spell_tier fill the same places in the key.
    EXPECT_EQ(consumable_stack_key(scroll), (StackKey{"SCROLL", "bolt", 3}));
    // A wand has no key even with a spell, so it never stacks this way.
    EXPECT_FALSE(consumable_stack_key(Json::parse(R"({"item_type": "WAND", "spell": "bolt"})")));
    EXPECT_FALSE(consumable_stack_key(Json::parse(R"({"item_type": "ORB"})")));
    EXPECT_EQ(consumable_level(Json::object()), 1);
}

TEST_F(ItemCacheTest, CreatureGearFoldsOnce) {
    // The items must be cached before the creature is added, because its equipment refers to them
    // by id.
    assets->add_area_items("a", Json::parse(R"([{"id": "club", "bonus": {"Brawn": 2, "hp": 6}},
                                                {"id": "charm", "bonus": {"mp": 3, "cold_resist": 5}}])"));
    // The gear comes in four forms: an id string, a record holding only an id whose bonus comes
    // from the cache, an empty slot, and a record with its own bonus that the cache does not know.
    auto mob = rec(R"({"id": "g1", "hp": 20, "mp": 4, "stats": {"brawn": 12},
                       "equipment": {"weapon": "club", "neck": {"id": "charm"}, "ring": null,
                                     "off": {"id": "x", "bonus": {"hit": 2}}}})");
    assets->add_area_mobs({mob});
    // "Brawn" is matched to "brawn", giving 12 + 2 = 14.
    EXPECT_EQ((*mob)["stats"]["brawn"], 14);
    // There was no max_hp, so hp 20 serves as the base and the club's 6 makes 26. The mana pool
    // works the same way: 4 + 3 = 7.
    EXPECT_EQ((*mob)["max_hp"], 26);
    EXPECT_EQ((*mob)["hp"], 26);  // spawns full
    EXPECT_EQ((*mob)["max_mp"], 7);
    EXPECT_EQ((*mob)["mp"], 7);
    EXPECT_EQ((*mob)["hit_bonus"], 2);
    EXPECT_EQ((*mob)["resistances"]["cold"], 5);
    // A full copy for comparison. If the gear were folded in again, brawn would reach 16 and
    // max_hp 32.
    Json once = *mob;
    assets->apply_mob_gear_bonuses(*mob);
    EXPECT_EQ(*mob, once);
}

}  // namespace
}  // namespace tw
