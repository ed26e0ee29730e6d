/*
 * Tests the save format and the way back from it: packed fields, round trips, and loads that meet
 * changed area files or damaged text. The round trips save a small world, disturb it or boot a
 * second run, load, and compare single values or a hash of the whole state. Two tables of cases
 * follow, each run by one parameterised test: the first rewrites the hub's area file between save
 * and load, the second damages the save's text. A refused load must leave the hash as it was, and
 * a tolerated one must leave a game that can be saved again.
 */
#include "persistence/save_manager.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/json_reader.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "save_fixture.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "quests/journal.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "world/respawn_manager.hpp"
#include "world/world.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

TEST(ExploredBits, PackAFortyByFortyAreaInto200BytesOfBase64AndBack) {
    std::vector<bool> tiles(1600, false);
    // Chosen for the edges: 7 and 8 lie on both sides of a byte boundary, 41 is past the first row
    // of 40, and 1599 is the last bit.
    for (int i : {0, 7, 8, 41, 1599}) tiles[i] = true;
    std::string text = pack_explored(tiles, 40);
    // 1600 tiles at one bit each are 200 bytes; base64 turns each started group of 3 bytes into 4
    // characters, so 67 groups make 268.
    EXPECT_EQ(text.size(), 268u);
    EXPECT_EQ(base64_decode(text)->size(), 200u);
    EXPECT_EQ(static_cast<uint8_t>((*base64_decode(text))[0]), 0x81);  // tiles 0 and 7: bits 0 and 7 of byte 0
    EXPECT_EQ(unpack_explored(text, 40), tiles);
    // Another grid size, or text that is not base64, is dropped.
    EXPECT_FALSE(unpack_explored(text, 41).has_value());
    EXPECT_FALSE(unpack_explored("not base64!", 40).has_value());
    // The length and the letters are right here, but a character follows the padding, which base64
    // does not allow.
    EXPECT_FALSE(unpack_explored("QQ=A", 40).has_value());
}

TEST(RandomState, TheSavedFormContinuesTheSequenceExactly) {
    RandomSource a(99);
    for (int i = 0; i < 1000; ++i) a.next_u32();
    a.gauss(0, 1);  // leaves a cached deviate
    Json saved = rng_to_saved(a.get_state());
    ASSERT_EQ(saved[0], 3);
    ASSERT_EQ(saved[1].size(), 625u);
    // Begun from another seed, so b can match a only through the restored state.
    RandomSource b(1);
    ASSERT_TRUE(b.set_state(*rng_from_saved(saved)));
    // Compared before the plain draws, as the saved state must carry the cached deviate. Without
    // it b would draw fresh numbers here and be out of step below.
    EXPECT_EQ(a.gauss(0, 1), b.gauss(0, 1));
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(a.next_u32(), b.next_u32());
    Json broken = saved;
    // One entry short, 624 in place of 625, must be refused as a whole.
    broken[1].erase(broken[1].begin());
    EXPECT_FALSE(rng_from_saved(broken).has_value());
    EXPECT_FALSE(rng_from_saved(Json::array({3, "x", nullptr})).has_value());
}

// ---------------------------------------------------------------------------------------------------
// Round trips on a small world

TEST(SaveRoundTrip, LoadingTwiceCompoundsNoGearAndASecondProcessLoadsTheSameState) {
    test::SaveWorld w;
    w.boot();
    Player& p = w.game->player();
    // A worn ring that raises fitness (and so the hit point maximum), and a wounded hero.
    auto ring = std::make_shared<Json>(Json{{"id", "ring_fit"}, {"name", "ring"}, {"item_type", "RING"},
                                            {"bonus", {{"fitness", 4}, {"hp", 5}}}});
    w.game->assets().register_item(*ring);
    p.equipment["ring"] = ring;
    // Putting the ring into the equipment map changes no stats by itself, so its bonuses are
    // applied by hand to match a ring that is really worn.
    p.apply_item_bonuses(ring.get());
    // Three points below the maximum, so a load that heals the player or works out the maximum
    // wrongly would show.
    p.current_hp = p.max_hp - 3;
    p.money = 321;
    w.hub_mob("wolf")->operator[]("hp") = 12;
    // Kept as a copy from before the first save, because p itself is overwritten by the loads.
    const StatMap stats = p.stats;
    const int64_t max_hp = p.max_hp, hp = p.current_hp;

    fs::path first = w.save();
    ASSERT_TRUE(w.load(first));
    // The measure for the rest is the state after one load. If a load added the ring's bonuses on
    // top of saved totals, the second trip would end with higher stats and another hash.
    std::string loaded = w.hash();
    fs::path second = w.save();
    ASSERT_TRUE(w.load(second));
    EXPECT_EQ(w.hash(), loaded);
    EXPECT_EQ(p.stats, stats);
    EXPECT_EQ(p.max_hp, max_hp);
    EXPECT_EQ(p.current_hp, hp);
    EXPECT_EQ(p.money, 321);
    EXPECT_EQ(get_int(*w.hub_mob("wolf"), "hp"), 12);

    // Another run loads the first save into the very same state.
    w.boot(12345);
    // The same file must give the same state whatever the new run held before the load.
    ASSERT_TRUE(w.load(first));
    EXPECT_EQ(w.hash(), loaded);
}

// The save's text is written straight from the live records; it must be exactly the text of the
// record serialize_state builds (same members, same order, same bytes), and leave the live records alone.
TEST(SaveText, TheFileHoldsTheBuiltStateRecordByteForByte) {
    test::SaveWorld w;
    w.boot();
    Player& p = w.game->player();
    p.name = "Æsa Þórdís";
    // The wolf gets two keys that exist only while the game runs and must stay out of the file,
    // and a nickname with quotes and a non-ASCII letter that must go in. The crow's empty list
    // covers the case of nothing to drop.
    RecordPtr wolf = w.hub_mob("wolf");
    (*wolf)["chase_target"] = "player";
    (*wolf)["_skill_instances"] = Json::array({Json{{"id", "bite"}}});
    (*wolf)["nickname"] = "Grå \"Ulv\"";
    (*w.hub_mob("crow"))["_skill_instances"] = Json::array();
    // Side fields follow the same split: _last_hit belongs to the running game and is left out of
    // the file.
    p.set_side_fields(Json{{"_last_hit", {{"by", "wolf"}}}, {"regen_carry", 0.25}, {"tags", Json::array()}});
    // The fraction and the empty object are here for their text form, which the direct writer has
    // to produce exactly as the general one does.
    auto coat = std::make_shared<Json>(Json{{"id", "coat"}, {"name", "coat"}, {"weight", 2.5}, {"notes", Json::object()}});
    p.inventory.push_back(coat);
    // A slot that is present but null has to be written as well as a filled one.
    p.equipment["ring"] = nullptr;
    if (Area* hub = w.game->world().get_live_area("test-hub"))
        hub->items.push_back(std::make_shared<Json>(Json{{"id", "pebble"}, {"x", 3}, {"y", 4}, {"échelle", -1e-7}}));

    fs::path path = w.save();
    const std::string text = read_text_file(path);
    const Json envelope = parse_json_text(text);
    // Parsing the file and writing it out again must give the same bytes, so number and string
    // forms are already the ones to_text uses.
    EXPECT_EQ(SaveManager::to_text(envelope), text);
    ASSERT_TRUE(envelope.contains("state"));
    Json written = envelope["state"];
    // Built from the live game after the save was written, so it also shows that writing took
    // nothing out of the records.
    Json built = w.manager().serialize_state();
    // Only the two clocks read at the moment of writing differ between two serialisations.
    for (Json* rec : {&written, &built}) {
        (*rec)["metadata"].erase("saved_at");
        (*rec)["tick_manager"].erase("last_tick_time");
    }
    // Json keeps its members in the order they were added, so comparing the dumps checks order as
    // well as content.
    EXPECT_EQ(written.dump(2), built.dump(2));
    // The envelope still has both clocks here, since written is a separate copy and only that one
    // was trimmed.
    EXPECT_EQ(SaveManager::state_hash(envelope["state"]), w.hash());

    const Json& mobs = written["world"]["modified_areas"]["test-hub"]["mobs"];
    for (const Json& m : mobs) {
        EXPECT_FALSE(m.contains("chase_target"));
        EXPECT_FALSE(m.contains("_skill_instances"));
    }
    EXPECT_FALSE(written["player"]["side_fields"].contains("_last_hit"));
    // The keys left out of the file must still be on the live records, or saving would disturb the
    // fight in progress.
    EXPECT_EQ(get_str(*wolf, "chase_target"), "player");
    EXPECT_TRUE(wolf->contains("_skill_instances"));
    EXPECT_TRUE(p.side_fields().contains("_last_hit"));
    std::vector<std::string> order;
    for (auto it = envelope.begin(); it != envelope.end(); ++it) order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string>{"save_format_version", "game_version", "kind", "saved_at", "summary", "state"}));
}

// Kinds of play state the scripted morning does not reach, set up directly: a cursed ring in the pack, a
// two-handed weapon worn with its lock, a sale waiting in a shop's buyback, a damage-over-time effect and a
// buff running, a quest in the journal. A second run loads the same state, and it is all still there.
TEST(SaveRoundTrip, CursedTwoHandedBuybackEffectsAndQuestsComeBackInASecondRun) {
    test::SaveWorld w;
    w.boot();
    Player& p = w.game->player();
    auto ring = std::make_shared<Json>(Json{{"id", "ring_of_woe"}, {"name", "ring of woe"}, {"item_type", "RING"}, {"cursed", true}});
    auto maul = std::make_shared<Json>(
        Json{{"id", "great_maul"}, {"name", "great maul"}, {"item_type", "WEAPON"}, {"two_handed", true}, {"damage", 9}});
    w.game->assets().register_item(*ring);
    w.game->assets().register_item(*maul);
    p.inventory.push_back(ring);
    p.equipment["main_hand"] = maul;
    // The off hand holds no item but a lock record that names the hand with the weapon. Both have
    // to come back together.
    p.equipment["off_hand"] = std::make_shared<Json>(Json{{"_two_handed_lock", "main_hand"}});
    p.active_effects.push_back(Json{{"id", "bleeding"}, {"kind", "dot"}, {"damage", 2}, {"remaining_ticks", 5}});
    p.buffs.push_back(Json{{"id", "stoneskin"}, {"armor", 3}, {"remaining_ticks", 12}});
    // The sale is stored under a pair of item and shopkeeper; the 75 is the buyback price checked
    // after the load.
    w.game->shopkeeper_manager()->recent_sales[{"great_maul", "trader"}] = BuybackRecord{4, 75, 1};
    const Json hunt{{"giver_role", "warden"}, {"kind", "hunt"}, {"target_key", "wolf"}, {"target_name", "wolf"},
                    {"required", 3}, {"level", 1}, {"progress", 1}};
    const Json errand{{"giver_role", "herbalist"}, {"kind", "errand"}, {"target_key", "moss"}, {"target_name", "moss"},
                      {"required", 2}, {"level", 1}, {"progress", 0}};
    // Active quests are keyed by the role of their giver, which is how they are looked up again at
    // the end.
    w.game->journal()->load(Json{{"quests", {{"active", {{"warden", hunt}, {"herbalist", errand}}}}}});
    fs::path path = w.save();
    ASSERT_TRUE(w.load(path));
    // Taken after a load, not before the save, so that both sides of the comparison have gone
    // through the loader once.
    const std::string loaded = w.hash();

    w.boot(999);
    ASSERT_TRUE(w.load(path));
    EXPECT_EQ(w.hash(), loaded);
    // Asked for again after the second boot, because p was taken from the game of the first run.
    Player& q = w.game->player();
    ASSERT_TRUE(std::any_of(q.inventory.begin(), q.inventory.end(),
                            [](const RecordPtr& i) { return i && get_str(*i, "id") == "ring_of_woe" && get_bool(*i, "cursed"); }));
    ASSERT_TRUE(q.equipment.count("main_hand") && q.equipment["main_hand"]);
    EXPECT_EQ(get_str(*q.equipment["main_hand"], "id"), "great_maul");
    EXPECT_TRUE(is_two_handed_lock(q.equipment["off_hand"]));
    ASSERT_EQ(q.active_effects.size(), 1u);
    EXPECT_EQ(get_int(q.active_effects[0], "remaining_ticks"), 5);
    // The buff is looked for at the end of the list, with no fixed length, so a buff ahead of it
    // does not fail the test.
    ASSERT_FALSE(q.buffs.empty());
    EXPECT_EQ(get_str(q.buffs.back(), "id"), "stoneskin");
    auto sale = w.game->shopkeeper_manager()->recent_sales.find({"great_maul", "trader"});
    ASSERT_NE(sale, w.game->shopkeeper_manager()->recent_sales.end());
    EXPECT_EQ(sale->second.buyback_price, 75);
    const Json active = w.game->journal()->to_dict()["quests"]["active"];
    // A missing quest yields a null record and a failed comparison rather than an exception; the
    // dumps also compare the order of the members.
    EXPECT_EQ(active.value("warden", Json()).dump(), hunt.dump());
    EXPECT_EQ(active.value("herbalist", Json()).dump(), errand.dump());
}

TEST(SaveRoundTrip, CooldownsExploredGroundAndTheRoundCounterComeBack) {
    test::SaveWorld w;
    w.boot();
    Player& p = w.game->player();
    SkillPtr jab = w.game->skill_manager()->get_skill("jab");
    ASSERT_NE(jab, nullptr);
    jab->ticks_remaining = 3;
    SkillPtr spark = w.game->skill_manager()->get_skill("spark");
    w.game->world().current_area()->remember_explored(3, 4);
    w.game->tick_manager().set_current_tick(777);
    fs::path path = w.save();
    // From here each saved value is spoiled on purpose. Without that the checks would pass even if
    // the load did nothing.
    jab->ticks_remaining = 0;
    spark->ticks_remaining = 9;  // whatever it was before, it is 0 after the load
    w.game->world().current_area()->explored.clear();
    w.game->tick_manager().set_current_tick(5);
    ASSERT_TRUE(w.load(path));
    EXPECT_EQ(jab->ticks_remaining, 3);
    // The load must also clear cooldowns the save does not list as running, not just set those it
    // does.
    EXPECT_EQ(spark->ticks_remaining, 0);
    EXPECT_TRUE(w.game->world().current_area()->is_explored(3, 4));
    // The tile next to it was never explored; it guards against a load that marks too much.
    EXPECT_FALSE(w.game->world().current_area()->is_explored(4, 4));
    EXPECT_EQ(w.game->tick_manager().get_current_tick(), 777);
    EXPECT_EQ(p.area_id, "test-hub");
}

TEST(SaveRoundTrip, TheRandomSequenceAfterALoadIsTheOneAfterTheSave) {
    test::SaveWorld w;
    w.boot();
    for (int i = 0; i < 50; ++i) w.game->rng().next_u32();
    fs::path path = w.save();
    // These draws come after the save, so the file knows nothing of them. The second run has to
    // repeat them from the saved state alone.
    std::vector<uint32_t> after_save;
    for (int i = 0; i < 20; ++i) after_save.push_back(w.game->rng().next_u32());
    w.boot(4242);
    ASSERT_TRUE(w.load(path));
    for (uint32_t v : after_save) EXPECT_EQ(w.game->rng().next_u32(), v);
}

// ---------------------------------------------------------------------------------------------------
// Reconciliation against the area files of the loading run

struct ReconcileCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // Changes the saving game before the save (kill a creature, move one away ...).
    std::function<void(test::SaveWorld&)> before_save;
    // The hub's creatures and items as the loading run's area file has them.
    std::function<Json()> mobs_after;
    // Replaces the hub's item list in the area file, not in the save.
    Json items_after;
    // Runs after the load in the second run and makes the assertions for the case.
    std::function<void(test::SaveWorld&)> check;
};

std::string case_name(const ::testing::TestParamInfo<ReconcileCase>& info) { return info.param.name; }

class Reconciliation : public ::testing::TestWithParam<ReconcileCase> {};

TEST_P(Reconciliation, AgainstTheCurrentAreaFile) {
    const ReconcileCase& c = GetParam();
    test::SaveWorld w;
    w.boot();
    w.hub_mob("wolf")->operator[]("hp") = 7;  // play state that must survive where the creature does
    // Cases with nothing to change pass nullptr, which gives an empty function that must not be
    // called.
    if (c.before_save) c.before_save(w);
    fs::path path = w.save();
    // The area file changes after the save and before the next boot, so the save knows the old hub
    // while the loading run has read the new one.
    w.write_hub(c.mobs_after(), c.items_after);
    w.boot(99);
    ASSERT_TRUE(w.load(path));
    c.check(w);
}

// Sets one key on the creature with this id and leaves the others as the fixture has them. An id
// that matches nothing changes nothing, and no error says so.
Json with_change(const char* id, const char* key, const Json& value) {
    Json mobs = test::save_hub_mobs();
    for (Json& m : mobs)
        if (m["id"] == id) m[key] = value;
    return mobs;
}

INSTANTIATE_TEST_SUITE_P(
    SaveWorld, Reconciliation,
    ::testing::Values(
        ReconcileCase{"ACreatureWhoseRaceChangedIsDroppedAndTheNewOneSpawnsFresh", nullptr,
                      [] { return with_change("wolf", "race", "000"); }, Json::array(),
                      [](test::SaveWorld& w) {
                          ASSERT_NE(w.hub_mob("wolf"), nullptr);
                          EXPECT_EQ(get_str(*w.hub_mob("wolf"), "race"), "000");
                          // The save holds 7 hit points for the old wolf; 30 shows that the
                          // creature came fresh from the area file.
                          EXPECT_EQ(get_int(*w.hub_mob("wolf"), "hp"), 30);
                      }},
        ReconcileCase{"ACreatureAddedAfterTheSaveIsThere", nullptr,
                      [] {
                          Json mobs = test::save_hub_mobs();
                          mobs.push_back(Json{{"id", "hare"}, {"name", "hare"}, {"race", "100"}, {"class_type", "100"},
                                              {"behavior", "STATIC"}, {"hp", 5}, {"max_hp", 5}, {"grid_x", 20}, {"grid_y", 30}});
                          return mobs;
                      },
                      Json::array(), [](test::SaveWorld& w) { EXPECT_EQ(w.count_mob("hare"), 1); }},
        ReconcileCase{"TheDeadStayDead",
                      [](test::SaveWorld& w) {
                          // This pointer keeps the boar's record alive after it leaves the area's
                          // list, as the respawn manager is handed the record afterwards.
                          RecordPtr boar = w.hub_mob("boar");
                          Area* hub = w.game->world().get_live_area("test-hub");
                          std::erase(hub->mobs, boar);
                          // A death has two halves: the creature leaves the area, and the respawn
                          // manager notes it. The note is what tells a dead boar from one newly
                          // added to the file.
                          w.game->respawn_manager()->handle_mob_defeat("boar", *boar);
                      },
                      [] { return test::save_hub_mobs(); }, Json::array(),
                      [](test::SaveWorld& w) {
                          EXPECT_EQ(w.count_mob("boar"), 0);
                          EXPECT_EQ(w.game->respawn_manager()->dead_mobs().count("boar"), 1u);
                      }},
        ReconcileCase{"ATravellerIsNotDuplicatedInItsHomeArea",
                      [](test::SaveWorld& w) {
                          RecordPtr crow = w.hub_mob("crow");
                          Area* hub = w.game->world().get_live_area("test-hub");
                          Area* east = w.game->world().get_live_area("east-field");
                          // Moved by hand from the hub to the eastern field, with the home area
                          // noted on the record. The area file still lists the crow in the hub,
                          // which is where a second one could appear.
                          std::erase(hub->mobs, crow);
                          (*crow)["original_area"] = "test-hub";
                          east->mobs.push_back(crow);
                      },
                      [] { return test::save_hub_mobs(); }, Json::array(),
                      [](test::SaveWorld& w) {
                          EXPECT_EQ(w.count_mob("crow"), 1);
                          // One crow in the world and none in the hub means that the traveller
                          // stayed where the save had it.
                          EXPECT_EQ(w.hub_mob("crow"), nullptr);
                      }},
        ReconcileCase{"AuthoredKeysComeFromTheFileAndPlayStateFromTheSave", nullptr,
                      [] {
                          Json mobs = with_change("wolf", "description", "A white wolf.");
                          for (Json& m : mobs)
                              if (m["id"] == "trader") m["train_cost"] = 25;
                          return mobs;
                      },
                      Json::array(),
                      [](test::SaveWorld& w) {
                          EXPECT_EQ(get_str(*w.hub_mob("wolf"), "description"), "A white wolf.");
                          // The same wolf takes its description from the new file and its 7 hit
                          // points from the save.
                          EXPECT_EQ(get_int(*w.hub_mob("wolf"), "hp"), 7);
                          EXPECT_EQ(get_int(*w.hub_mob("trader"), "train_cost"), 25);
                      }},
        ReconcileCase{"ItemsAddedToTheFileAreNotReconciled", nullptr, [] { return test::save_hub_mobs(); },
                      Json::parse(R"([{"id": "new_stone", "name": "stone", "item_type": "MISC", "grid_x": 3, "grid_y": 3}])"),
                      [](test::SaveWorld& w) {
                          // Creatures are matched against the area file, items are not: the saved
                          // item list stands as it was.
                          for (const RecordPtr& item : w.game->world().get_live_area("test-hub")->items)
                              EXPECT_NE(get_str(*item, "id"), "new_stone");
                      }}),
    case_name);

// ---------------------------------------------------------------------------------------------------
// Hostile saves: each refused with the game unchanged, or tolerated with the damage dropped

struct HostileCase {
    const char* name;
    // Turns the good save's text into the damaged one.
    std::function<std::string(const std::string& text)> damage;
    // Whether the load is expected to succeed. For a refusal the test also checks that the game
    // has not changed.
    bool loads;
    const char* message;  // the log line a refusal shows ("" for none)
};

std::string hostile_name(const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; }

// Keeps the rest of the envelope valid, so that a case tests the one change it makes. The
// reference given to change points into the parsed envelope, and edits show up in the returned
// text.
std::string edit_state(const std::string& text, const std::function<void(Json& state)>& change) {
    Json env = Json::parse(text);
    change(env["state"]);
    return env.dump();
}

class HostileSave : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSave, IsRefusedOrToleratedWithoutACrash) {
    const HostileCase& c = GetParam();
    test::SaveWorld w;
    w.boot();
    fs::path good = w.save();
    std::ifstream in(good, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::path bad = good.parent_path() / "manual_1.json";
    std::ofstream(bad, std::ios::binary) << c.damage(text);
    w.game->player().money = 4444;  // after the save: a refused load must leave it
    // Hashed after the money was changed, so the comparison is with the game as it stood just
    // before the load.
    std::string before = w.hash();
    uint64_t serial = w.game->message_serial();
    EXPECT_EQ(w.load(bad), c.loads);
    if (!c.loads) {
        EXPECT_EQ(w.hash(), before);
        EXPECT_EQ(w.game->player().money, 4444);
    }
    if (*c.message) {
        // The serial must have gone up. The text alone could belong to a message that was there
        // before the load.
        ASSERT_GT(w.game->message_serial(), serial);
        EXPECT_EQ(w.game->messages().back(), c.message);
    }
    EXPECT_FALSE(w.manager().unsafe());
    // What a tolerated load keeps can be saved again (the next autosave must not fail for ever).
    if (c.loads) {
        test::CaptureStdout quiet;
        EXPECT_NO_THROW(w.store().save(SAVE_MANUAL, std::nullopt));
    }
}

// For depth 2 this gives [[]]. The text is valid JSON, but a reader that recurses without a limit
// would run out of stack on a great depth.
std::string deep_nesting(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

INSTANTIATE_TEST_SUITE_P(
    SaveWorld, HostileSave,
    ::testing::Values(
        HostileCase{"Truncated", [](const std::string& t) { return t.substr(0, t.size() / 2); }, false, "Save file is corrupted."},
        HostileCase{"NotJsonAtAll", [](const std::string&) { return std::string("\x89PNG\r\n"); }, false, "Save file is corrupted."},
        HostileCase{"PlayerIsAList",
                    [](const std::string& t) { return edit_state(t, [](Json& s) { s["player"] = Json::array(); }); }, false,
                    "Save file is corrupted."},
        HostileCase{"WorldIsANumber", [](const std::string& t) { return edit_state(t, [](Json& s) { s["world"] = 5; }); },
                    false, "Save file is corrupted."},
        HostileCase{"InventoryIsText",
                    [](const std::string& t) { return edit_state(t, [](Json& s) { s["player"]["inventory"] = "all of it"; }); },
                    false, "Save file is corrupted."},
        HostileCase{"PlayerAreaClimbsOutOfTheFolder",
                    [](const std::string& t) { return edit_state(t, [](Json& s) { s["player"]["area_id"] = "../../etc/passwd"; }); },
                    false, "Save file is corrupted."},
        HostileCase{"AnAreaKeyClimbsOutIsSkipped",
                    [](const std::string& t) {
                        return edit_state(t, [](Json& s) {
                            // Three places that name an area get a path outside the folder: a key
                            // of the saved areas, the current area and the grave. The player's own
                            // area stays valid, so the load can go on without them.
                            s["world"]["modified_areas"]["../outside"] = Json{{"items", Json::array()}, {"mobs", Json::array()}};
                            s["world"]["current_area"] = "../outside";
                            s["player"]["grave"] = Json{{"area", "/tmp/x"}, {"x", 1}, {"y", 1}, {"xp", 5}};
                        });
                    },
                    true, ""},
        HostileCase{"HugeNumbersAreHeldToSaneRanges",
                    [](const std::string& t) {
                        return edit_state(t, [](Json& s) {
                            // 1e300 and 1e200 fit no integer, and the money is the largest
                            // unsigned 64-bit value, twice the signed range. -9e18 does fit in 64
                            // bits but lies far off any map, so checking the type alone is not
                            // enough.
                            s["player"]["level"] = 1e300;
                            s["player"]["money"] = 18446744073709551615ull;
                            s["player"]["x"] = -9e18;
                            s["skill_cooldowns"]["jab"] = 1e200;
                        });
                    },
                    true, ""},
        HostileCase{"ANewerState", [](const std::string& t) { return edit_state(t, [](Json& s) { s["version"] = 2; }); }, false,
                    "Save file is from a newer version of the game."},
        HostileCase{"ANewerFormat",
                    [](const std::string& t) {
                        Json env = Json::parse(t);
                        // The version is raised on the envelope and not in the state. The refusal
                        // quotes the game_version text, so 9.9 appears as v9.9.
                        env["save_format_version"] = 2;
                        env["game_version"] = "9.9";
                        return env.dump();
                    },
                    false, "Can't load save: made in a newer version (v9.9)."},
        HostileCase{"NestedAHundredThousandDeep",
                    [](const std::string& t) {
                        std::string s = edit_state(t, [](Json& st) { st["journal"] = "HOLE"; });
                        // The deep text is spliced in place of a marker, so no Json value that
                        // deep is ever built or dumped by the test. The 6 skips the marker's four
                        // letters and two quotes.
                        size_t at = s.find("\"HOLE\"");
                        return s.substr(0, at) + deep_nesting(100000) + s.substr(at + 6);
                    },
                    false, "Save file is corrupted."},
        HostileCase{"ALongNameInAnotherScript",
                    [](const std::string& t) {
                        std::string name;
                        // 30 characters of three bytes each make 90 bytes. A long name in another
                        // script has to load, while the next case shows that there is an upper
                        // bound.
                        for (int i = 0; i < 30; ++i) name += "\u8a9e";
                        return edit_state(t, [&name](Json& s) { s["player"]["name"] = name; });
                    },
                    true, ""},
        HostileCase{"AFiftyMegabyteName",
                    [](const std::string& t) {
                        // 50 shifted left by 20 is 52428800 bytes. A name of that size refuses the
                        // whole save and is not cut to fit.
                        return edit_state(t, [](Json& s) { s["player"]["name"] = std::string(50u << 20, 'a'); });
                    },
                    false, "Save file is corrupted."}),
    hostile_name);

TEST(SaveLoad, AHugeLevelIsHeldAtTheCap) {
    test::SaveWorld w;
    w.boot();
    fs::path good = w.save();
    // The unnamed stream is closed when the statement ends, before the same path is opened for
    // writing below.
    Json env = Json::parse(std::ifstream(good));
    env["state"]["player"]["level"] = 1e300;
    std::ofstream(good) << env.dump();
    ASSERT_TRUE(w.load(good));
    EXPECT_GE(w.game->player().level, 1);
    // The upper bound is the larger of 1000 and the assets' own maximum, so the test still holds
    // if the game data allows higher levels.
    EXPECT_LE(w.game->player().level, std::max<int64_t>(1000, w.game->assets().max_level()));
}

}  // namespace
}  // namespace tw
