// Hostile data files: each case once crashed start-up or was taken without a word. Every one now loads
// with a warning that names the file and the place, and the game still starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/json_reader.hpp"
#include "fixture_assets.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

// A scratch copy of the shipped data folder with one file edited.
struct EditedData {
    test::TempDir dir;
    fs::path data;
    EditedData() : data(dir.path() / "data") {
        fs::copy(fs::path(TW_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
    }
    void edit(const std::string& file, const std::function<void(Json&)>& change) const {
        Json doc = read_json_file(data / file);
        change(doc);
        dir.write("data/" + file, doc.dump(1));
    }
};

struct LongTextCase {
    const char* name;
    const char* file;
    std::function<void(Json&, const std::string&)> plant;
    const char* place;
};

class LongTextTest : public ::testing::TestWithParam<LongTextCase> {};

// The schema check's pattern matcher recursed once per character: 50,000 characters where a schema has
// a `pattern` overflowed the stack. Texts over the limit are refused before the check, with a warning.
TEST_P(LongTextTest, IsRefusedBeforeThePatternCheck) {
    const LongTextCase& c = GetParam();
    EditedData d;
    const std::string text(50000, 'a');
    d.edit(c.file, [&](Json& doc) { c.plant(doc, text); });
    std::string log;
    auto assets = test::load_assets(d.data, &log);
    EXPECT_NE(log.find("[schema] " + (d.data / c.file).string() + ": the text at " + c.place), std::string::npos)
        << log.substr(0, 2000);
    EXPECT_NE(log.find("50000 characters long, over the limit of 2000"), std::string::npos) << log.substr(0, 2000);
    EXPECT_FALSE(assets->races.empty()) << "the rest of the content still loads";
}

INSTANTIATE_TEST_SUITE_P(
    Files, LongTextTest,
    ::testing::Values(
        LongTextCase{"wear_type", "equipment_slots.json",
                     [](Json& doc, const std::string& t) { doc["wear_types"].push_back(t); }, "wear_types/"},
        LongTextCase{"item_type", "game_constants.json",
                     [](Json& doc, const std::string& t) { doc["item_types"].push_back(t); }, "item_types/"},
        LongTextCase{"cooldown_key", "combat_config.json",
                     [](Json& doc, const std::string& t) { doc["mob_ai"]["ability_cooldowns"][t] = 3; },
                     "mob_ai/ability_cooldowns/aaaa"}),
    [](const ::testing::TestParamInfo<LongTextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
