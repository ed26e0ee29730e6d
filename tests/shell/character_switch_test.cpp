/*
 * Feeds argument lists to parse_character_switch and checks the name, race and class it reads, or
 * that it reports an error. The SwitchCase rows share one parameterised body. A separate test
 * gives the same switch to parse_watch_args, to show that the watch parser skips it.
 */
#include "shell/character_switch.hpp"

#include <gtest/gtest.h>

#include "shell/watch_args.hpp"

namespace tw {
namespace {

struct SwitchCase {
    const char* name;
    std::vector<std::string> args;
    const char* character;
    const char* race;
    const char* cls;
    bool error;
};

class CharacterSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CharacterSwitch, ReadsNameRaceAndClass) {
    const SwitchCase& c = GetParam();
    CharacterSwitchResult r = parse_character_switch(c.args);
    EXPECT_EQ(r.error.has_value(), c.error);
    // Error rows leave their expected strings empty, so they must not reach the comparisons below.
    if (c.error) return;
    EXPECT_EQ(r.choice.name, c.character);
    EXPECT_EQ(r.choice.race_id, c.race);
    EXPECT_EQ(r.choice.class_id, c.cls);
}

// Race and class come after the last two commas, so a name may hold commas itself. The long name
// is cut to 18 characters, and only the escape byte is dropped from the control sequence, leaving
// [2J.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CharacterSwitch,
    ::testing::Values(
        SwitchCase{"Absent", {}, "Adventurer", "000", "000", false},
        SwitchCase{"Given", {"--character=Wren,002,005"}, "Wren", "002", "005", false},
        SwitchCase{"CommaInName", {"--character=Wren, the Bold,001,003"}, "Wren, the Bold", "001", "003", false},
        SwitchCase{"BlankName", {"--character=,001,003"}, "Adventurer", "001", "003", false},
        SwitchCase{"LongNameCut", {"--character=Bartholomew Quillfeather,000,000"}, "Bartholomew Quillf", "000", "000", false},
        SwitchCase{"ControlCharactersDropped", {"--character=Wr\x1b[2Jen,000,000"}, "Wr[2Jen", "000", "000", false},
        SwitchCase{"LastOneWins", {"--character=A,000,000", "--character=B,001,001"}, "B", "001", "001", false},
        SwitchCase{"MissingClass", {"--character=Wren,000"}, "", "", "", true},
        SwitchCase{"EmptyRace", {"--character=Wren,,000"}, "", "", "", true}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST(CharacterSwitch, LeavesTheWatchModeArgumentsAlone) {
    std::vector<std::string> args{"--character=Wren,002,005", "--watch", "003"};
    WatchArgs watch = parse_watch_args(args);
    EXPECT_TRUE(watch.watch);
    // The bare 003 is the class; the 002 and 005 inside the switch must reach neither id.
    EXPECT_EQ(watch.class_id, "003");
    EXPECT_EQ(watch.race_id, "000");
}

}  // namespace
}  // namespace tw
