/*
 * Checks that an art manifest is read correctly and that its faults are reported in words that
 * lead to the faulty entry. Parsing collects errors in a list passed in by the caller and needs no
 * icon files; whether an icon exists is a second step, check_icon_names, which needs loaded
 * IconSets. The tests keep to that order, using short manifests in the code and, once, the real
 * one from the source tree.
 */
#include "source_dir.hpp"
#include "art/art_manifest.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "art/icon_painter.hpp"
#include "art_fixture.hpp"

namespace tw::art {

namespace {

// The parsed manifest is dropped and only its errors are kept. The text must be well-formed JSON,
// as the JSON library throws on a syntax error before any manifest rule is checked.
std::vector<std::string> manifest_errors(const std::string& text) {
    std::vector<std::string> errors;
    parse_art_manifest(nlohmann::ordered_json::parse(text), errors);
    return errors;
}

// Both pieces must occur in the same line. Searching the list for each separately would pass even
// if the entry and the detail came from two different faults.
bool mentions(const std::vector<std::string>& errors, const std::string& a, const std::string& b) {
    for (const std::string& e : errors) {
        if (e.find(a) != std::string::npos && e.find(b) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

TEST(ArtManifest, ShippedManifestIsSound) {
    std::vector<std::string> errors;
    const ArtManifest m = load_art_manifest(std::filesystem::path(TW_SOURCE_DIR) / "assets/manifest.json", errors);
    // Adding one failure per error shows all the faults of the manifest in a single run.
    for (const std::string& e : errors) ADD_FAILURE() << e;
    EXPECT_EQ(m.tile_size, 32);
    bool has_player = false, has_window = false;
    for (const IconEntry& e : m.icons) {
        // Outputs are paths from the repository root. The window icon is in the same list as the
        // others, though its file lies outside the images folder.
        has_player = has_player || e.output == "assets/images/player_icon.png";
        has_window = has_window || e.output == "tarnwick.png";
    }
    EXPECT_TRUE(has_player);
    EXPECT_TRUE(has_window);
}

// Each fault is reported as one line that names the entry it was found in.
TEST(ArtManifest, FaultsNameTheirEntry) {
    // The text is left open on purpose: it ends after a comma, and each body supplies one more
    // section and the final brace. The folder "x" needn't exist, since parsing only checks that a
    // set is declared.
    const std::string head = R"({"icon_sets": {"gi": "x"}, "styles": {"s": {}}, )";
    struct Case {
        const char* body;
        const char* entry;
        const char* detail;
    } cases[] = {
        {R"("icons": {"mobs/rat": {"style": "nope", "icon": "gi:rat", "fill": "#112233"}}})", "mobs/rat", "unknown style"},
        {R"("icons": {"mobs/rat": {"style": "s", "icon": "rat", "fill": "#112233"}}})", "mobs/rat", "set:name"},
        {R"("icons": {"mobs/rat": {"style": "s", "icon": "zz:rat", "fill": "#112233"}}})", "mobs/rat", "'zz'"},
        {R"("icons": {"items/key": {"style": "s", "icon": "gi:key", "fill": "gold"}}})", "items/key", "colour"},
        {R"("icons": {"../evil": {"style": "s", "icon": "gi:key", "fill": "#112233"}}})", "../evil", "plain"},
        {R"("terrain": {"lava": {"painter": "volcano", "colors": []}}})", "lava", "unknown painter"},
        {R"("terrain": {"lava": {"painter": "lava", "colors": ["#000000"]}}})", "lava", "needs 5 colours"},
        {R"("terrain": {"lava": {"painter": "lava", "colors": ["#000000", "red"]}}})", "lava", "not written"},
    };
    // Entry keys become file paths, which is why "../evil" is refused. The lava cases separate two
    // faults: one valid colour is too few, while "red" can't be read as a colour at all.
    for (const Case& c : cases) {
        const std::vector<std::string> errors = manifest_errors(head + c.body);
        EXPECT_TRUE(mentions(errors, c.entry, c.detail)) << c.body << "\n" << (errors.empty() ? "(no error)" : errors[0]);
    }
    // With an empty icon section the same head gives no errors, so those found above come from the
    // bodies.
    EXPECT_TRUE(manifest_errors(head + R"("icons": {}})").empty());
}

TEST(ArtManifest, UnknownIconNamesTheEntryAndTheSet) {
    test::TempDir root;
    test::write_art_root(root, test::SMALL_ART_MANIFEST);
    std::vector<std::string> errors;
    ArtManifest m = parse_art_manifest(nlohmann::ordered_json::parse(R"({
        "icon_sets": {"test-icons": "node_modules/@iconify-json/test-icons"},
        "styles": {"item": {}},
        "icons": {
            "items/ring": {"style": "item", "icon": "test-icons:ring", "fill": "#e0c040"},
            "items/box": {"style": "item", "icon": "test-icons:box", "fill": "#e0c040"}
        }
    })"), errors);
    // The message is evaluated only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    std::string load_error;
    IconSets sets;
    sets.emplace("test-icons", *IconSet::load(root.path() / "node_modules/@iconify-json/test-icons", &load_error));
    // Parsing accepted both icons because their set is declared; only this comparison with the
    // loaded set can tell that one of them is absent.
    check_icon_names(m, sets, errors);
    ASSERT_EQ(errors.size(), 1u);  // the alias "box" resolves; "ring" does not exist
    EXPECT_NE(errors[0].find("items/ring"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("'ring'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("test-icons"), std::string::npos) << errors[0];
}

// The pictures the content check accepts for a `graphic_file`: paths under the images folder.
TEST(ArtManifest, MadeImagesAreNamedUnderTheImagesFolder) {
    std::vector<std::string> errors;
    ArtManifest m = parse_art_manifest(nlohmann::ordered_json::parse(R"({
        "icon_sets": {"gi": "x"}, "styles": {"s": {}},
        "terrain": {"grass": {"painter": "grass", "colors": ["#2f5a2c", "#4f8a3a", "#67a244", "#8cc257"]}},
        "icons": {"mobs/rat": {"style": "s", "icon": "gi:rat", "fill": "#112233"},
                  "items/key": {"style": "s", "icon": "gi:key", "fill": "#112233"}},
        "window_icon": {"style": "s", "icon": "gi:tower", "fill": "#112233"}
    })"), errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The entry keys gain their folder and .png. The window icon is left out although it is made
    // too, because a graphic_file is looked up under the images folder.
    EXPECT_EQ(made_images(m), (std::set<std::string>{"terrain/grass.png", "mobs/rat.png", "items/key.png"}));
}

TEST(IconSet, ReadsVersionAuthorLicenceAndAliases) {
    test::TempDir root;
    test::write_art_root(root, test::SMALL_ART_MANIFEST);
    std::string error;
    // The facts come from three files of the package: icons and prefix from icons.json, version
    // from package.json, author and licence from info.json.
    std::optional<IconSet> set = IconSet::load(root.path() / "node_modules/@iconify-json/test-icons", &error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->prefix(), "test-icons");
    EXPECT_EQ(set->version(), "1.0.0");
    EXPECT_EQ(set->author(), "Test Author");
    EXPECT_EQ(set->licence(), "MIT");
    // The alias leads to the square's drawing but keeps its own mirror flag. "circle" occurs only
    // as a tag inside the dot's drawing, so it is not an icon name.
    ASSERT_TRUE(set->find("box"));
    EXPECT_TRUE(set->find("box")->h_flip);
    EXPECT_FALSE(set->find("circle"));

    // An absent folder gives an empty result with the reason in error, naming the file that could
    // not be read.
    EXPECT_FALSE(IconSet::load(root.path() / "node_modules/@iconify-json/absent", &error));
    EXPECT_NE(error.find("icons.json"), std::string::npos);
}

}  // namespace tw::art
