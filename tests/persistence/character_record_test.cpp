// The character record of a small fixture character: every section is there, in order, and the log
// tail is the last 40 lines without colour tags.
#include "persistence/character_record.hpp"

#include <gtest/gtest.h>

#include "movement_fixture.hpp"

namespace tw {
namespace {

TEST(CharacterRecord, HoldsEverySectionAndTheLogTail) {
    test::MovementWorld w;
    w.world_file(R"({"areas": {"0,0": "test-hub"}})");
    w.area("test-hub", {});
    Game& game = w.start();
    game.player().name = "Wren";
    for (int i = 0; i < 60; ++i) game.add_message("<gold>line " + std::to_string(i) + "</gold>");
    std::string record = character_record_text(game.services());
    EXPECT_EQ(record.rfind("Wren, level ", 0), 0u) << record;
    size_t at = 0;
    for (const char* section : {"Stats\n", "Resistances:", "Worn\n", "Pack\n", "Skills\n", "Journal\n", "Last death\n",
                                "Last 40 lines of the log\n"}) {
        size_t found = record.find(section, at);
        ASSERT_NE(found, std::string::npos) << section << " missing or out of order in\n" << record;
        at = found;
    }
    EXPECT_NE(record.find("never fallen"), std::string::npos);
    EXPECT_NE(record.find("  Line 59\n"), std::string::npos);
    EXPECT_NE(record.find("  Line 20\n"), std::string::npos);
    EXPECT_EQ(record.find("  Line 19\n"), std::string::npos);  // older than the last 40
    EXPECT_EQ(record.find("<gold>"), std::string::npos);
}

}  // namespace
}  // namespace tw
