#include "data/json_reader.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "actors/character_creation.hpp"
#include "fixture_assets.hpp"
#include "shell/game_config.hpp"
#include "test_support.hpp"

namespace tw {

namespace {

std::string nested(int levels, char open = '[', char close = ']') {
    return std::string(static_cast<size_t>(levels), open) + std::string(static_cast<size_t>(levels), close);
}

}  // namespace

// Only real brackets count toward the limit: a document nested exactly to it, with brackets in strings
// and comments besides, is read; one real level more is refused.
TEST(JsonReader, CountsOnlyRealBracketsTowardTheLimit) {
    // Each decoy would push a naive bracket count over the limit. In the third case the escaped
    // backslash lets the next quote close the string; misreading it would leave the second
    // string's brackets counted as real.
    struct Case {
        const char* name;
        std::string decoy;  // a value placed at the innermost level
        bool comments;
    } cases[] = {
        {"brackets inside a string", R"("[[[{{{")", false},
        {"an escaped quote does not end the string", R"("a\"[[[")", false},
        {"an escaped backslash does", R"("a\\", "[[")", false},
        {"line comments, when allowed", "// [[[[\n1", true},
        {"block comments, when allowed", "/* {{{{ */ 1", true},
    };
    for (const Case& c : cases) {
        auto document = [&](int levels) {
            return std::string(static_cast<size_t>(levels), '[') + c.decoy + std::string(static_cast<size_t>(levels), ']');
        };
        EXPECT_NO_THROW(parse_json_text(document(MAX_JSON_DEPTH), c.comments)) << c.name;
        EXPECT_THROW(parse_json_text(document(MAX_JSON_DEPTH + 1), c.comments), JsonTooDeep) << c.name;
    }
}

TEST(JsonReader, RefusesDocumentsNestedBeyondTheLimit) {
    // 256 opening and 256 closing brackets come back as 512 characters, so nothing was cut off.
    EXPECT_EQ(parse_json_text(nested(MAX_JSON_DEPTH)).dump().size(), 2u * MAX_JSON_DEPTH);
    EXPECT_THROW(parse_json_text(nested(MAX_JSON_DEPTH + 1)), JsonTooDeep);
    // A hundred thousand levels are refused at the first level past the limit, without a deep copy.
    std::string deep = R"({"mobs": [{"id": "wolf", "notes": )" + nested(100000) + "}]}";
    try {
        parse_json_text(deep);
        ADD_FAILURE() << "a 100,000-level document was accepted";
    } catch (const JsonTooDeep& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than 256 levels"), std::string::npos);
    }
    // Broken syntax within the limit still raises the library's own error, not JsonTooDeep.
    EXPECT_THROW(parse_json_text("[1, 2"), nlohmann::json::parse_error);
    EXPECT_EQ(parse_json_text("// note\n[1]", true), Json::parse("[1]"));
}

TEST(JsonReader, FilesAreReadThroughTheSameGate) {
    test::TempDir dir;
    auto path = dir.write("deep.json", nested(1000));
    EXPECT_THROW(read_json_file(path), JsonTooDeep);
    EXPECT_THROW(read_json_file(dir.path() / "absent.json"), std::runtime_error);
    EXPECT_EQ(read_json_file(dir.write("ok.json", R"({"a": [1]})")), Json::parse(R"({"a": [1]})"));
}

TEST(JsonReader, ADeepDataFileIsReportedAndLeavesItsTableEmpty) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    // Overwrites the copied fixture, so it has to come after the copy and before the load.
    dir.write("data/races.json", nested(100000));
    std::string log;
    auto assets = test::load_assets(data, &log);
    EXPECT_NE(log.find("[assets] FAILED to load 'races.json'"), std::string::npos) << log.substr(0, 400);
    EXPECT_NE(log.find("nested deeper than"), std::string::npos);
    EXPECT_TRUE(assets->races.empty());
    // One refused file does not stop the other tables from loading.
    EXPECT_FALSE(assets->classes.empty());
}

TEST(JsonReader, ADeepConfigurationFileGivesTheDefaults) {
    test::TempDir dir;
    auto path = dir.write("game_constants.json", R"({"gameplay": {"heartbeat_ms": 100, "x": )" + nested(100000) + "}}");
    GameConfig cfg;
    test::CaptureStdout out;
    cfg.load(path);
    EXPECT_NE(out.text().find("Error parsing config file: the document is nested deeper than"), std::string::npos)
        << out.text();
    // The valid heartbeat of 100 comes before the deep value in the text, yet 250 remains: a
    // refused file is not applied in part.
    EXPECT_EQ(cfg.heartbeat_ms(), 250);
}

// The starter kits came in through the library's own parser: 100,000 deep crashed character creation,
// 1,000 deep was taken without a word. Now both are refused with the file named, and classes start with
// the graduate's sword.
TEST(JsonReader, DeepStarterKitsAreRefusedWithAWarning) {
    test::TempDir dir;
    for (int depth : {1000, 100000}) {
        auto file = dir.write("starter_kits.json", R"({"kits": {"000": {"weapon": {"name": "stick", "x": )" +
                                                       nested(depth) + R"(}, "torso": {"name": "rag"}}}})");
        std::vector<std::string> warnings;
        EXPECT_TRUE(load_starter_kits(file, &warnings).empty()) << depth;
        ASSERT_EQ(warnings.size(), 1u) << depth;
        EXPECT_NE(warnings[0].find("nested deeper than"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
    }
}

// Every JSON document the game and its tools read comes in through the one depth-limited reader: no
// source calls the library's parser itself.
TEST(JsonReader, NoSourceCallsTheParserDirectly) {
    namespace fs = std::filesystem;
    static const std::regex direct(R"(\b(json|Json|ordered_json)\s*::\s*(parse|sax_parse|from_cbor|from_msgpack|from_bson|from_ubjson)\s*\(|>>\s*(doc|document|json)\b)");
    std::vector<std::string> offenders;
    for (const char* root : {"src", "tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TW_SOURCE_DIR) / root)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp")) continue;
            if (path.filename() == "json_reader.cpp") continue;
            std::ifstream in(path);
            std::string line;
            for (int n = 1; std::getline(in, line); ++n)
                if ((line.find("parse") != std::string::npos || line.find("from_") != std::string::npos ||
                     line.find(">>") != std::string::npos) &&
                    std::regex_search(line, direct)) offenders.push_back(path.string() + ":" + std::to_string(n) + ": " + line);
        }
    }
    std::string all;
    for (const std::string& o : offenders) all += o + "\n";
    EXPECT_TRUE(offenders.empty()) << all;
}

}  // namespace tw
