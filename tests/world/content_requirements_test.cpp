/*
 * Checks the three audits of game content: the records the game cannot do without, the words skill
 * records may use, and the whole authored world. Each audit returns a list of problem lines, which
 * the tests search with mentions() or compare with an empty list. The world tests start from
 * sound_world(), a set of files held in memory; a test spoils one thing in it, and audit() writes
 * the files to a scratch folder, loads them and returns the problems. The last test runs the same
 * audit on the shipped areas, data and art.
 */
#include "source_dir.hpp"
#include "world/content_requirements.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "art/art_manifest.hpp"
#include "fixture_assets.hpp"
#include "world/world.hpp"
#include "world_fixture.hpp"

namespace tw {
namespace {

// True when one line contains the needle as a piece of text, so tests can leave out the parts of a
// message they do not care about. An empty list mentions nothing.
bool mentions(const std::vector<std::string>& lines, const std::string& needle) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; });
}

// The basic fixture is deliberately used as it is. The first list samples what it lacks, and the
// second names things it does have, which must not turn up in any line.
TEST(ContentRequirements, ListsWhatTheSmallFixtureLacks) {
    auto assets = test::load_assets(test::basic_data_dir());
    std::vector<std::string> missing = missing_required_content(*assets);
    for (const char* line : {"class '004' is missing", "skill '0024' is missing", "race '001' has no 'offhand' slot",
                             "behaviour 'WIMPY' is missing", "movement type 'RETURNING' is missing"}) {
        EXPECT_TRUE(mentions(missing, line)) << line;
    }
    for (const char* present : {"class '000'", "race '000'", "terrain", "stat '", "'normal' tier", "'SHOPKEEPER'"}) {
        EXPECT_FALSE(mentions(missing, present)) << present;
    }
}

// Replaces the fixture's classes, races, skills and behaviours with the least that satisfies the
// check, then breaks two of the files again and expects the matching lines.
TEST(ContentRequirements, CompleteContentHasNoProblems) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    Json classes = Json::array();
    // Gives the ids 000 to 007. The single digit after the two zeros limits this way of writing
    // them to ten classes.
    for (int i = 0; i <= 7; ++i) classes.push_back({{"id", "00" + std::to_string(i)}});
    dir.write("data/classes.json", classes.dump());
    // Only the first race is open to players and has the two hand slots. The wolf has no layout at
    // all, and the empty result below shows that this is no problem for a race players cannot
    // choose.
    dir.write("data/races.json", R"([{"id": "000", "player_allowed": true, "equipment_layout": [
        {"slot_id": "mainhand", "accepts": ["weapon"]}, {"slot_id": "offhand", "accepts": ["offhand"]}]},
        {"id": "100", "name": "Wolf"}])");
    dir.write("data/skills.json", R"([{"skill_id": "0024"}, {"skill_id": "skill_stealth"}])");
    // The roles in the second loop carry the category "service" and those in the first do not. The
    // category matters: the second half of the test declares HEALER without it and expects a line
    // about that.
    std::string behaviors = "<r><behaviors>";
    for (const char* b : {"NORMAL", "AGGRESSIVE", "GUARD", "LEADER", "HELPFUL", "WIMPY"})
        behaviors += std::string("<behavior id=\"") + b + "\"/>";
    for (const char* b : {"SHOPKEEPER", "QUESTGEAR", "LOREKEEPER", "WITCH", "HEALER", "TRAINER", "MOBMASTER", "QUESTMASTER"})
        behaviors += std::string("<behavior id=\"") + b + "\" category=\"service\"/>";
    behaviors += "</behaviors><movement_types>";
    for (const char* m : {"STATIC", "WANDER", "EXPLORE", "SWIMMER", "AQUATIC", "SLOW", "CHASE", "FLEE", "RETURNING"})
        behaviors += std::string("<movement_type id=\"") + m + "\"/>";
    dir.write("data/mob_behaviors.xml", behaviors + "</movement_types></r>");
    auto assets = test::load_assets(data);
    // Compared with an empty list and not just by size, so a failure prints the lines that are
    // left.
    EXPECT_EQ(missing_required_content(*assets), std::vector<std::string>{});

    // A service role outside the service category, and a water tile anyone may walk into.
    dir.write("data/mob_behaviors.xml", "<r><behaviors><behavior id=\"HEALER\"/></behaviors></r>");
    // 006 is open to everyone and so is reported as not being water. 017 is closed except to
    // swimmers and passes. The two checks for absence below make sure that the sound tiles are not
    // named along with the faulty one.
    dir.write("data/terrain_types.json", R"([{"id": "001", "name": "Shrine of Dawn", "passable": "Yes"},
        {"id": "006", "passable": "Yes"}, {"id": "017", "passable": "No", "trait_pass": "swimming"}])");
    auto broken = test::load_assets(data);
    std::vector<std::string> missing = missing_required_content(*broken);
    EXPECT_TRUE(mentions(missing, "behaviour 'HEALER' is not in the category 'service'"));
    EXPECT_TRUE(mentions(missing, "terrain '006' is not water"));
    EXPECT_FALSE(mentions(missing, "terrain '017'"));
    EXPECT_FALSE(mentions(missing, "terrain '001'"));
}


// Writes all cases into one skills file and audits them in a single pass, then finds each case's
// line again by the id it was given.
TEST(ContentRequirements, SkillsSpeakOnlyTheVocabularyTheGameKnows) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    // Frost is left out of this list, and the case expecting "unknown damage type 'frost'" depends
    // on that.
    dir.write("data/game_constants.json", R"({"damage_types": ["slash", "fire", "holy"]})");
    struct Case {
        const char* record;
        const char* problem;  // "" for a sound record
    } cases[] = {
        {R"({"skill_type": "damage", "damage_type": "fire", "aoe_shape": "cone", "scaling_stat": "smarts"})", ""},
        {R"({"skill_type": "buff", "effect_type": "fire_resist"})", ""},
        {R"({"skill_type": "debuff", "effect_type": "agility", "secondary_debuff": {"effect_type": "armor"}})", ""},
        {R"({"skill_type": "healing", "effect": "heal"})", ""},
        {R"({"skill_type": "zap"})", "unknown skill type 'zap'"},
        {R"({"skill_type": "damage", "effect": "smite"})", "unknown effect kind 'smite'"},
        {R"({"skill_type": "damage", "aoe_shape": "ring"})", "unknown area shape 'ring'"},
        {R"({"skill_type": "damage", "scaling_stat": "charm"})", "unknown stat 'charm'"},
        {R"({"skill_type": "damage", "damage_type": "frost"})", "unknown damage type 'frost'"},
        {R"({"skill_type": "damage", "target_type": "everyone"})", "unknown target type 'everyone'"},
        {R"({"skill_type": "buff", "effect_type": "luck"})", "unknown buff kind 'luck'"},
        {R"({"skill_type": "buff"})", "a buff without an effect_type changes nothing"},
        {R"({"skill_type": "debuff", "effect_type": "frost_resist"})", "unknown debuff kind 'frost_resist'"},
        {R"({"skill_type": "dot", "effect_type": "rot"})", "unknown damage-over-time condition 'rot'"},
        {R"({"skill_type": "dot", "secondary_debuff": {"effect_type": "speed"}})", "unknown secondary debuff kind 'speed'"},
        {R"({"skill_type": "passive_modifier", "modifier": "luck"})", "unknown passive modifier kind 'luck'"},
        {R"({"skill_type": "passive_modifier"})", "a passive modifier without a modifier kind"},
        {R"({"skill_type": "control", "control": "charm"})", "unknown control kind 'charm'"},
        {R"({"skill_type": "control"})", "a control skill without a control kind"},
        {R"({"skill_type": "movement", "movement_direction": "sideways"})", "unknown movement direction 'sideways'"},
    };
    Json records = Json::array();
    for (size_t i = 0; i < std::size(cases); ++i) {
        Json rec = Json::parse(cases[i].record);
        // The id comes from the position in the table, so s0 is the first case. The table rows
        // need no ids of their own and can be moved freely.
        rec["skill_id"] = "s" + std::to_string(i);
        records.push_back(rec);
    }
    dir.write("data/skills.json", records.dump());
    auto assets = test::load_assets(data);
    std::vector<std::string> problems = skill_vocabulary_problems(*assets);
    size_t expected = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The closing quote and colon belong to the label. Without them the search for s1 would
        // also match the lines of s10 to s19.
        std::string label = "skill 's" + std::to_string(i) + "': ";
        if (*cases[i].problem) {
            ++expected;
            EXPECT_TRUE(mentions(problems, label + cases[i].problem)) << cases[i].record;
        } else {
            // A sound record must not appear with any problem, so only its label is searched for.
            EXPECT_FALSE(mentions(problems, label)) << cases[i].record;
        }
    }
    // Each faulty record must give one line and no more. With 4 sound cases out of 20 the total is
    // 16, so a second complaint about the same record fails here even though the searches above
    // pass.
    EXPECT_EQ(problems.size(), expected);
}

// A small world that is sound against the basic data fixture: the hub (with a creature, a ring, a
// potion, a chest and its key, and a stair down), a crypt on the limbo grid, and the starting kit.
using AreaFiles = std::map<std::string, Json>;

// Turns a picture and a JSON text of further fields into an area record. Callers here pass an
// empty picture and depend on getting a full area of 40 by 40 tiles.
Json area_record(const std::vector<std::string>& picture, const std::string& extra = "{}") {
    return Json::parse(test::ascii_area(picture, extra));
}

// Makes a new set on each call, so a test can spoil its copy without touching the next one. The
// cases below address some records by position, such as the hub's first transition and entries 1,
// 2 and 4 of the limbo items, so the order here must be kept.
AreaFiles sound_world() {
    AreaFiles files;
    files["tarnwick.world"] = Json::parse(R"({"areas": {"0,0": "test-hub"}})");
    files["limbo.world"] = Json::parse(R"({"areas": {"0,0": "crypt"}})");
    // The references between these records are what the audit follows. The key uses two fields:
    // container_id is the chest it lies in and container_parent the thing it opens. The potion has
    // no grid position because the healer sells it, and a ware may not also lie on the map.
    files["test-hub.area"] = area_record({}, R"({
        "transitions": [{"source_x": 5, "source_y": 5, "dest_file": "crypt.area", "dest_x": 2, "dest_y": 2, "name": "stair"}],
        "mobs": [{"id": "hub-wolf", "race": "100", "class_type": "000", "behavior": "NORMAL", "movement": "WANDER",
                  "grid_x": 10, "grid_y": 10, "graphic_file": "wolf.png", "description": "A thin wolf with a limp."},
                 {"id": "hub-healer", "race": "000", "class_type": "003", "behavior": "SHOPKEEPER", "movement": "STATIC",
                  "description": "A healer counting out herbs.",
                  "blessings": ["free_light"], "trains_skill": "keen_eye", "shopkeeper_inventory": ["hub-potion"]}],
        "items": [{"id": "hub-ring", "item_type": "JEWELRY", "wear_location": "finger", "graphic_file": "ring.png",
                   "grid_x": 3, "grid_y": 3},
                  {"id": "hub-potion", "item_type": "POTION", "skills": [{"skill_id": "heal", "charges": 1}]},
                  {"id": "hub-chest", "item_type": "CONTAINER", "grid_x": 4, "grid_y": 4, "is_locked": true},
                  {"id": "hub-key", "item_type": "KEY", "container_parent": "hub-chest", "container_id": "hub-chest"}]})");
    // The stair from the hub lands on (2, 2) here and the way back lands on (6, 6) there, so both
    // landing tiles have to stay passable.
    files["crypt.area"] = area_record({}, R"({
        "transitions": [{"source_x": 1, "source_y": 1, "dest_file": "test-hub.area", "dest_x": 6, "dest_y": 6}]})");
    // The starting kit, told apart by id. The charges count as promised uses: the healing potion
    // must hold 2, and an entry without the field counts as 1.
    files["limbo.area"] = Json::parse(R"({"items": [
        {"id": "kit_sword", "item_type": "WEAPON", "wear_location": "weapon"},
        {"id": "kit_charm", "item_type": "JEWELRY", "wear_location": "neck", "bonus": {"fortune": 1}},
        {"id": "kit_heal", "item_type": "POTION", "skills": [{"skill_id": "heal", "charges": 2}]},
        {"id": "kit_recall", "item_type": "ORB", "skills": [{"skill_id": "recall", "charges": 2}]},
        {"id": "kit_shield", "item_type": "POTION", "skills": [{"skill_id": "free_light", "charges": 1}]}]})");
    return files;
}

// Pictures are listed with their folder, while a record gives only the file name: the wolf's
// wolf.png is looked up as mobs/wolf.png.
const std::set<std::string> SOUND_IMAGES = {"mobs/wolf.png", "items/ring.png", "terrain/grass.png"};

// The basic data fixture with a recall skill for the recall orb, in a scratch folder.
std::filesystem::path audit_data(const test::TempDir& dir) {
    // Adds to the fixture's own skill list and does not replace it, because the world's records
    // also use skills from there, such as heal and free_light.
    auto data = test::copy_basic_fixture(dir);
    std::ifstream in(data / "skills.json");
    Json skills = Json::parse(in);
    skills.push_back({{"skill_id", "recall"}, {"name", "Recall"}, {"skill_type", "recall"}});
    dir.write("data/skills.json", skills.dump());
    return data;
}

// Audits the world made of `files`, against the data folder given or else the one above.
std::vector<std::string> audit(const AreaFiles& files, const std::set<std::string>& images = SOUND_IMAGES,
                               std::filesystem::path data_dir = {}) {
    // The areas always go into this scratch folder. The data goes there too unless the caller
    // brings its own folder, which must then exist for the whole call.
    test::TempDir dir;
    if (data_dir.empty()) data_dir = audit_data(dir);
    // A document that is a plain string is written exactly as it stands, which lets a case supply
    // a file that is not valid JSON. Everything else is written as JSON text.
    for (const auto& [name, doc] : files) dir.write("areas/" + name, doc.is_string() ? doc.get<std::string>() : doc.dump());
    auto assets = test::load_assets(data_dir);
    // Has to come before the World is built, so that what loading prints about spoiled files stays
    // out of the test output.
    test::CaptureStdout quiet;
    World world(dir.path() / "areas");
    return world_content_problems(*assets, world, images);
}

// Returns a reference into the file set, so assigning through it changes the world under test.
// Adding to the items can move them, so do not keep the reference across a push_back. An unknown
// id throws, so a mistyped case fails at once and does not spoil nothing unnoticed.
Json& hub_item(AreaFiles& f, const std::string& id) {
    for (Json& item : f["test-hub.area"]["items"])
        if (item["id"] == id) return item;
    throw std::runtime_error("no hub item " + id);
}
// The same for the hub's creatures, with the same limit on how long the reference may be kept.
Json& hub_mob(AreaFiles& f, const std::string& id) {
    for (Json& mob : f["test-hub.area"]["mobs"])
        if (mob["id"] == id) return mob;
    throw std::runtime_error("no hub creature " + id);
}
// Rows come first in the data, so tile (20, 13) is terrain_data[13][20]. The area name includes
// its .area ending, as in the file set.
void set_tile(AreaFiles& f, const std::string& area, int x, int y, const std::string& terrain) {
    f[area]["terrain_data"][y][x] = terrain;
}

// The other world tests depend on this one: if the starting world had faults of its own, a line
// found after spoiling it would prove little.
TEST(WorldAudit, SoundWorldHasNoProblems) {
    EXPECT_EQ(audit(sound_world()), std::vector<std::string>{});
}

// Each fault of the authored world is reported, naming where it is.
TEST(WorldAudit, EachFaultIsReported) {
    // Each row pairs a piece of the expected line with the change that causes it. Some changes are
    // removals: without row 39 the crypt lacks 40 tiles, and without its charges field the healing
    // potion falls to 1 use where the kit promises 2. A new row should change one thing only, so
    // that its line can be traced to that change.
    struct Case {
        const char* expected;
        std::function<void(AreaFiles&)> spoil;
    } cases[] = {
        {"item 'hub-ring': wear_location 'ring' is accepted by no player slot",
         [](AreaFiles& f) { hub_item(f, "hub-ring")["wear_location"] = "ring"; }},
        {"item 'hub-potion': item skill 'item_mana' is not a skill",
         [](AreaFiles& f) { hub_item(f, "hub-potion")["skills"][0]["skill_id"] = "item_mana"; }},
        {"item 'hub-potion': item skill 'heal' cannot be read (unknown item skill target type 'ALLY')",
         [](AreaFiles& f) { hub_item(f, "hub-potion")["skills"][0]["target_type"] = "ALLY"; }},
        {"item 'hub-potion': a potion whose first skill has no charges can never be used",
         [](AreaFiles& f) { hub_item(f, "hub-potion")["skills"][0] = {{"skill_id", "heal"}, {"duration", 20}}; }},
        {"item 'hub-ring': unknown item_type 'TRINKET'", [](AreaFiles& f) { hub_item(f, "hub-ring")["item_type"] = "TRINKET"; }},
        {"item 'hub-ring': image 'ring_gold.png' is not made by the art manifest",
         [](AreaFiles& f) { hub_item(f, "hub-ring")["graphic_file"] = "ring_gold.png"; }},
        {"creature 'hub-wolf': unknown race '999'", [](AreaFiles& f) { hub_mob(f, "hub-wolf")["race"] = "999"; }},
        {"creature 'hub-wolf': unknown class '999'", [](AreaFiles& f) { hub_mob(f, "hub-wolf")["class_type"] = "999"; }},
        {"creature 'hub-wolf': unknown behaviour \"SKULKING\"",
         [](AreaFiles& f) { hub_mob(f, "hub-wolf")["behavior"] = "SKULKING"; }},
        {"creature 'hub-wolf': unknown movement type \"HOP\"", [](AreaFiles& f) { hub_mob(f, "hub-wolf")["movement"] = "HOP"; }},
        {"creature 'hub-wolf': image 'warg.png' is not made by the art manifest",
         [](AreaFiles& f) { hub_mob(f, "hub-wolf")["graphic_file"] = "warg.png"; }},
        {"creature 'hub-wolf': no description", [](AreaFiles& f) { hub_mob(f, "hub-wolf").erase("description"); }},
        {"creature 'hub-healer': the proper name 'Old Sal' is used again (first by 'hub-wolf')",
         [](AreaFiles& f) {
             // The wolf stands before the healer in the area, so the wolf counts as the first user
             // of the name and the line is about the healer.
             hub_mob(f, "hub-wolf")["proper_name"] = "Old Sal";
             hub_mob(f, "hub-healer")["proper_name"] = "Old Sal";
         }},
        {"creature 'hub-healer': no description", [](AreaFiles& f) { hub_mob(f, "hub-healer")["description"] = "  "; }},
        {"creature 'hub-healer': blessing 'bolt' is not a buff",
         [](AreaFiles& f) { hub_mob(f, "hub-healer")["blessings"] = {"bolt"}; }},
        {"creature 'hub-healer': blessing '1005' is not a skill",
         [](AreaFiles& f) { hub_mob(f, "hub-healer")["blessings"] = {"1005"}; }},
        {"creature 'hub-healer': trains unknown skill '0024'",
         [](AreaFiles& f) { hub_mob(f, "hub-healer")["trains_skill"] = "0024"; }},
        {"creature 'hub-healer': carries or sells unknown item 'hub-tonic'",
         [](AreaFiles& f) { hub_mob(f, "hub-healer")["shopkeeper_inventory"] = {"hub-tonic"}; }},
        {"area 'test-hub': unknown terrain '999' on 1 tile(s)", [](AreaFiles& f) { set_tile(f, "test-hub.area", 0, 0, "999"); }},
        {"area 'crypt': terrain is not 40 x 40 (40 tiles missing)",
         [](AreaFiles& f) { f["crypt.area"]["terrain_data"].erase(39); }},
        {"area 'test-hub' is not on the main world grid",
         [](AreaFiles& f) { f["tarnwick.world"] = Json::parse(R"({"areas": {"0,0": "crypt"}})"); }},
        {"area 'test-hub' tile (20, 13) is not passable", [](AreaFiles& f) { set_tile(f, "test-hub.area", 20, 13, "004"); }},
        {"area 'test-hub' tile (20, 20) is not passable", [](AreaFiles& f) {
             // The terrain under the door is left alone: a DOOR item by itself is enough to make
             // the tile count as not passable.
             f["test-hub.area"]["items"].push_back({{"id", "hub-door"}, {"item_type", "DOOR"}, {"grid_x", 20}, {"grid_y", 20}});
         }},
        {"limbo.area has no item 'kit_shield'", [](AreaFiles& f) { f["limbo.area"]["items"].erase(4); }},
        {"limbo.area item 'kit_charm': the starting kit wears it on 'neck'",
         [](AreaFiles& f) { f["limbo.area"]["items"][1]["wear_location"] = "finger"; }},
        {"limbo.area item 'kit_shield': its item skill is a 'heal' skill, the starting kit needs 'buff'",
         [](AreaFiles& f) { f["limbo.area"]["items"][4]["skills"][0]["skill_id"] = "heal"; }},
        {"limbo.area item 'kit_heal': holds 1 use(s), the starting kit promises 2",
         [](AreaFiles& f) { f["limbo.area"]["items"][2]["skills"][0].erase("charges"); }},
        {"limbo.area is missing or does not load", [](AreaFiles& f) { f.erase("limbo.area"); }},
        {"transition at (5, 5): destination area 'catacomb' is missing or does not load",
         [](AreaFiles& f) { f["test-hub.area"]["transitions"][0]["dest_file"] = "catacomb.area"; }},
        {"transition at (5, 5): landing tile (2, 2) in 'crypt' is not passable",
         [](AreaFiles& f) { set_tile(f, "crypt.area", 2, 2, "006"); }},
        {"transition at (5, 5): no landing tile",
         [](AreaFiles& f) { f["test-hub.area"]["transitions"][0].erase("dest_y"); }},
        // 64-bit positions are bounded as they are: narrowed first, 2^40 wrapped to tile 0 and passed.
        {"transition at (5, 5): landing tile (1099511627776, 2) is outside 'crypt'",
         [](AreaFiles& f) { f["test-hub.area"]["transitions"][0]["dest_x"] = int64_t{1} << 40; }},
        {"item 'hub-ring': position (1099511627776, 3) is outside the area",
         [](AreaFiles& f) { hub_item(f, "hub-ring")["grid_x"] = int64_t{1} << 40; }},
        {"transition at (5, 5): destination area 'vault' is on neither world grid", [](AreaFiles& f) {
             // The area is written and can be loaded, but neither .world file lists it. This is a
             // different fault from a destination that is missing, which has its own row and
             // message above.
             f["vault.area"] = area_record({});
             f["test-hub.area"]["transitions"][0]["dest_file"] = "vault.area";
         }},
        {"area 'mill' is on a world grid but does not load", [](AreaFiles& f) {
             // The file is valid JSON and is listed on the main grid, but its grid_size of 30
             // keeps it from loading.
             Json mill = area_record({}, R"({"grid_size": 30})");
             f["mill.area"] = mill;
             f["tarnwick.world"]["areas"]["1,0"] = "mill";
         }},
        {"area 'barrow' is on a world grid but does not load", [](AreaFiles& f) {
             // Here the area is listed on the limbo grid and its file is plain text that does not
             // parse, which covers the other grid and the other way for loading to fail.
             f["limbo.world"]["areas"]["1,0"] = "barrow";
             f["barrow.area"] = "{not json";
         }},
        {"area 'crypt' item 'hub-ring': the id is used again (first in 'test-hub')",
         [](AreaFiles& f) { f["crypt.area"]["items"].push_back(hub_item(f, "hub-ring")); }},
        {"area 'crypt' creature 'hub-wolf': the id is used again (first in area 'test-hub')",
         [](AreaFiles& f) { f["crypt.area"]["mobs"].push_back(hub_mob(f, "hub-wolf")); }},
        {"limbo.area item 'hub-potion': the id is used again",
         [](AreaFiles& f) { f["limbo.area"]["items"].push_back(hub_item(f, "hub-potion")); }},
        {"item 'hub-key': lies in 'hub-crate', which is not a container of this area",
         [](AreaFiles& f) { hub_item(f, "hub-key")["container_id"] = "hub-crate"; }},
        {"item 'hub-key': opens unknown item 'hub-gate'",
         [](AreaFiles& f) { hub_item(f, "hub-key")["container_parent"] = "hub-gate"; }},
        {"creature 'hub-healer': sells 'hub-ring' as a ware, but it lies on the map in 'test-hub'",
         [](AreaFiles& f) { hub_mob(f, "hub-healer")["shopkeeper_inventory"].push_back("hub-ring"); }},
        {"creature 'hub-healer': sells 'hub-potion' as a ware, but area 'test-hub' creature 'hub-wolf' carries it",
         [](AreaFiles& f) { hub_mob(f, "hub-wolf")["inventory"] = {"hub-potion"}; }},
        {"creature 'hub-scout': carries 'hub-potion', which area 'test-hub' creature 'hub-wolf' carries too", [](AreaFiles& f) {
             // The equipment is set before the wolf is copied, so both creatures carry the same
             // potion. The copy gets its own id and another x, so the shared item is the fault
             // being tested and not a repeated id or a shared tile.
             hub_mob(f, "hub-wolf")["equipment"] = {{"mainhand", "hub-potion"}};
             Json scout = hub_mob(f, "hub-wolf");
             scout["id"] = "hub-scout";
             scout["grid_x"] = 12;
             f["test-hub.area"]["mobs"].push_back(scout);
         }},
    };
    for (const Case& c : cases) {
        // Starts again from the sound world for each row, so faults do not add up from one row to
        // the next.
        AreaFiles files = sound_world();
        c.spoil(files);
        std::vector<std::string> problems = audit(files);
        // Only asks that the expected line is present. One fault can have several effects, such as
        // an area dropped from the grid that other records still point to, so further lines are
        // allowed.
        EXPECT_TRUE(mentions(problems, c.expected)) << c.expected << "\n got: " << ::testing::PrintToString(problems);
    }
}

// A wear type that only a creature's body takes is still no place for the player to wear it.
TEST(WorldAudit, WearTypesCountOnlyPlayerBodies) {
    // Two checks in one test. Written with a capital, "Finger" still finds its slot, so case does
    // not matter. Then the races are replaced so that only race 100 has a finger slot, and because
    // that race is not open to players the ring has to be reported.
    AreaFiles files = sound_world();
    hub_item(files, "hub-ring")["wear_location"] = "Finger";
    EXPECT_FALSE(mentions(audit(files), "wear_location"));
    test::TempDir dir;
    // This folder belongs to the test, so it is still there when audit() loads from it.
    auto data = audit_data(dir);
    dir.write("data/races.json", R"([{"id": "000", "player_allowed": true, "equipment_layout": [
        {"slot_id": "mainhand", "accepts": ["weapon"]}]},
        {"id": "100", "equipment_layout": [{"slot_id": "ring", "accepts": ["finger"]}]}])");
    // The record says "Finger", but the line gives the wear type in lower case.
    EXPECT_TRUE(mentions(audit(files, SOUND_IMAGES, data), "wear_location 'finger' is accepted by no player slot"));
}

// The new terrain table names two pictures, and only the grass is in the image list. The wall must
// be reported, and the grass must not be mentioned.
TEST(WorldAudit, TerrainPicturesMustBeMade) {
    test::TempDir dir;
    auto data = audit_data(dir);
    dir.write("data/terrain_types.json", R"([{"id": "000", "name": "grass", "passable": "Yes", "graphic_file": "grass.png"},
        {"id": "004", "name": "wall", "passable": "No", "graphic_file": "wall.png"}])");
    std::vector<std::string> problems = audit(sound_world(), SOUND_IMAGES, data);
    EXPECT_TRUE(mentions(problems, "terrain '004': image 'wall.png' is not made by the art manifest"));
    EXPECT_FALSE(mentions(problems, "grass.png"));
}

// The shipped world, loaded by the game's own loader, agrees with the shipped data and art.
TEST(WorldAudit, ShippedWorldHasNoProblems) {
    // The root of the source tree, so this test reads the real content files, and a change to an
    // area, a data file or the art manifest can make it fail without any code having changed.
    const std::filesystem::path root = TW_SOURCE_DIR;
    std::vector<std::string> art_errors;
    std::set<std::string> images = art::made_images(art::load_art_manifest(root / "assets" / "manifest.json", art_errors));
    // Checked before the world, because a manifest that was only partly read could leave pictures
    // out of the set and make sound records look faulty.
    EXPECT_EQ(art_errors, std::vector<std::string>{});
    auto assets = test::load_assets(root / "data");
    test::CaptureStdout quiet;
    World world(root / "areas");
    // Printing the whole list on failure shows each problem with the place it was found, which is
    // the quickest way to the record that needs attention.
    EXPECT_EQ(world_content_problems(*assets, world, images), std::vector<std::string>{});
}

}  // namespace
}  // namespace tw
