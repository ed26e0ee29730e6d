// The driver's travel, keys and written records on the shipped world: after exploring the hub a seen
// tile of the next area is reached over the seam; the keys answer the defaults and a keys file's
// warnings; a death leaves a record in the character's folder that the driver reads back.
#include <gtest/gtest.h>

#include <fstream>

#include "test_support.hpp"
#include "twdrive_runner.hpp"

namespace tw {
namespace {

TEST(TwdriveTravel, OverTheSeamKeysAndTheRecordOfADeath) {
    test::TempDir dir;
    dir.write("keys.json", R"([{"action": "look", "key": "K"}, {"action": "talk", "key": "Banana"}])");
    auto answers = test::run_twdrive_script(
        "seed 2\n"
        "new_character Ann 000 000\n"
        "explore 600000\n"
        "explore 600000\n"
        "explore 600000\n"
        "travel millbrook-fields 20 3\n"
        "travel nowhere 1 1\n"
        "keys\n"
        "keys load " + (dir.path() / "keys.json").string() + "\n"
        "die\n"
        "dump written\n");
    ASSERT_EQ(answers.size(), 11u);
    const nlohmann::json& travel = answers[5];
    ASSERT_TRUE(travel.value("set_off", false)) << travel.dump();
    EXPECT_EQ(travel["stopped"], "arrived") << travel.dump();
    EXPECT_EQ(travel["area"], "millbrook-fields");
    EXPECT_EQ(travel["x"], 20);
    EXPECT_EQ(travel["y"], 3);
    EXPECT_EQ(answers[6]["stopped"], "unknown");
    EXPECT_EQ(answers[7]["keys"]["look"], nlohmann::json::array({"L"}));
    EXPECT_EQ(answers[8]["keys"]["look"], nlohmann::json::array({"K"}));
    ASSERT_EQ(answers[8]["warnings"].size(), 1u) << answers[8].dump();
    EXPECT_NE(answers[8]["warnings"][0].get<std::string>().find("talk keeps T"), std::string::npos);
    const nlohmann::json& dump = answers[10];
    ASSERT_FALSE(dump["written"].empty()) << dump.dump();
    EXPECT_EQ(dump["written"].back().get<std::string>().rfind("death_", 0), 0u);
    const std::string newest = dump.value("newest", "");
    EXPECT_EQ(newest.rfind("Ann, level ", 0), 0u) << newest;
    EXPECT_EQ(newest.find("never fallen"), std::string::npos) << newest;
}

}  // namespace
}  // namespace tw
