// The key binding table and the player's keys file over it: a rebound key moves, a key given to two
// actions goes to the later with a warning, nonsense is named and left at its default, a broken file
// leaves every default and is never touched; in a game the new key works, the old one does not, and the
// help window and the action bar show the keys as they stand.
#include "data/key_bindings.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "data/json_reader.hpp"
#include "movement_fixture.hpp"
#include "ui/panels/action_panel.hpp"
#include "ui/panels/help_panel.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

bool mentions(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

TEST(KeyBindings, EveryActionHasItsDefaultKeyAndNoKeyIsShared) {
    KeyBindings keys;
    std::set<SDL_Keycode> seen;
    for (const KeyActionDef& def : key_action_table()) {
        std::vector<SDL_Keycode> bound = keys.keys_for(def.action);
        ASSERT_FALSE(bound.empty()) << def.action;
        for (SDL_Keycode k : bound) {
            EXPECT_TRUE(seen.insert(k).second) << def.action << " shares " << key_display_name(k);
            EXPECT_EQ(keys.action_for(k), def.action);
            EXPECT_FALSE(is_reserved_key(k)) << def.action;
        }
    }
    EXPECT_EQ(keys.key_name("quick_save"), "F5");
    EXPECT_EQ(keys.key_name("pause"), "Space");
    EXPECT_EQ(keys.action_for(SDLK_KP_PLUS), "zoom_in");
}

TEST(KeyBindings, AKeysFileRebindsWarnsAndKeepsDefaultsForBadEntries) {
    KeyBindings keys;
    Json doc = parse_json_text(R"([
        {"action": "look", "key": "k"},
        {"action": "talk", "key": "Q"},
        {"action": "open", "key": "Q"},
        {"action": "get", "key": "Banana"},
        {"action": "fly", "key": "F"},
        {"action": "attack", "key": "Escape"},
        {"action": "explore", "key": "F2"},
        "look"
    ])");
    std::vector<std::string> warnings = keys.apply(doc);
    // The rebound key moves.
    EXPECT_EQ(keys.action_for(SDLK_k), "look");
    EXPECT_FALSE(keys.action_for(SDLK_l));
    // A key bound twice: the later line wins with a warning; the earlier goes back to its default.
    EXPECT_EQ(keys.action_for(SDLK_q), "open");
    EXPECT_EQ(keys.key_name("talk"), "T");
    EXPECT_TRUE(mentions(warnings, "entry 3: Q was bound to talk; it goes to open and talk now has T")) << warnings.size();
    // Nonsense: named, and the action keeps its default.
    EXPECT_EQ(keys.key_name("get"), "G");
    EXPECT_TRUE(mentions(warnings, "entry 4: \"Banana\" is not a key; get keeps G"));
    EXPECT_TRUE(mentions(warnings, "entry 5: there is no action \"fly\""));
    EXPECT_TRUE(mentions(warnings, "entry 6: Escape is kept by the game; attack keeps A"));
    EXPECT_EQ(keys.key_name("attack"), "A");
    EXPECT_EQ(keys.key_name("explore"), "F2");
    EXPECT_TRUE(mentions(warnings, "entry 8: needs a text \"action\" and a text \"key\""));
    EXPECT_EQ(warnings.size(), 5u);
}

TEST(KeyBindings, ABrokenFileLeavesTheDefaultsAndIsNotTouched) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"not JSON", "{\"action\": \"look\", "},
        {"not a list", R"({"look": "K"})"},
        {"nested too deep", std::string(300, '[') + std::string(300, ']')},
        {"too big to be a keys file", "[" + std::string(MAX_KEYS_FILE_BYTES, ' ') + "]"},
    };
    for (const Case& c : cases) {
        dir.write("keys.json", c.text);
        KeyBindings keys;
        std::vector<std::string> warnings = keys.load(dir.path() / "keys.json");
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        EXPECT_NE(warnings[0].find("default keys"), std::string::npos) << c.name << ": " << warnings[0];
        EXPECT_EQ(keys.to_json(), KeyBindings().to_json()) << c.name;
        EXPECT_EQ(read_text_file(dir.path() / "keys.json"), c.text) << c.name;
    }
    KeyBindings none;
    EXPECT_TRUE(none.load(dir.path() / "missing.json").empty());
}

TEST(KeyBindings, InAGameTheNewKeyWorksAndHelpAndTheBarShowIt) {
    test::MovementWorld w;
    w.world_file(R"({"areas": {"0,0": "test-hub"}})");
    w.area("test-hub", {});
    w.start();
    w.dir.write("keys.json", R"([{"action": "get", "key": "K"}, {"action": "record", "key": "F3"}])");
    {
        test::CaptureStdout quiet;
        EXPECT_TRUE(w.game->load_keys(w.dir.path() / "keys.json").empty());
    }
    w.press(SDLK_k);
    EXPECT_EQ(w.game->ui()->last_action(), "get");
    EXPECT_EQ(w.last_message(), "Click on a tile to pick up items.");
    // G does nothing any more.
    size_t lines = w.game->messages().size();
    w.press(SDLK_g);
    EXPECT_EQ(w.game->messages().size(), lines);
    // The action bar's label and tooltip name the key it has now; an unmoved key keeps its label.
    ActionPanel& bar = w.game->ui()->action_panel();
    ASSERT_GE(bar.buttons.size(), 2u);
    EXPECT_EQ(bar.buttons[0].text, "Get [K]");
    EXPECT_EQ(bar.buttons[1].text, "(O)pen");
    bar.buttons[0].hovered = true;
    EXPECT_EQ(bar.tooltip_lines().back(), "Key: K");
    bar.buttons[0].hovered = false;
    // The help window's controls show the keys as they stand.
    bool shown = false;
    for (const ControlEntry& e : controls_table(*w.game->key_bindings()))
        shown |= e.input == "K, O, L, T, A";
    EXPECT_TRUE(shown);
    bool record = false;
    for (const HelpItem& item : help_content(*w.game->key_bindings())) record |= item.text.rfind("F3:  Write your character record", 0) == 0;
    EXPECT_TRUE(record);
}

}  // namespace
}  // namespace tw
