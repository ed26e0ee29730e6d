// The title's store over the real save coordinator: what the load screens are told, and that a save's
// picture is only ever found from the save's own file name inside its character's folder.
#include "ui/front/front_end.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "data/utilities.hpp"
#include "save_fixture.hpp"
#include "test_support.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

Json read_json(const fs::path& p) {
    std::ifstream in(p);
    return Json::parse(in);
}

TEST(FrontEndStoreOverSaves, CardsSavesAndPicturesComeFromTheStoreAndNeverFromInsideASave) {
    test::SaveWorld w;
    w.boot();
    w.store().new_character("Wren");
    fs::path first;
    {
        test::CaptureStdout quiet;
        first = *w.store().save(SAVE_MANUAL, std::string("picture bytes"), "at the gate");
    }
    std::unique_ptr<FrontEndStore> store = coordinator_store(w.coordinator());
    std::vector<FrontEndCharacter> chars = store->characters();
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].slug, "wren");
    EXPECT_EQ(chars[0].name, w.game->player().name);
    EXPECT_EQ(chars[0].level, w.game->player().level);
    EXPECT_FALSE(chars[0].fallen);

    std::vector<SaveChoice> saves = store->saves("wren");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].label, "at the gate");
    EXPECT_EQ(fs::path(saves[0].picture), SaveStore::picture_path_for(first));
    EXPECT_EQ(store->character_picture("wren"), saves[0].picture);

    // A crafted save beside it names a picture outside the saves folder: nothing reads it; its own
    // (missing) picture is all the load screens look for.
    test::TempDir outside;
    fs::path secret = outside.write("secret.png", "not for the title");
    Json envelope = read_json(first);
    envelope["summary"]["screenshot"] = secret.string();
    envelope["summary"]["label"] = "crafted";
    fs::path crafted = first.parent_path() / "manual_99999999999999.json";
    std::ofstream(crafted) << envelope.dump();
    fs::last_write_time(crafted, fs::last_write_time(first) + std::chrono::seconds(5));
    for (const SaveChoice& s : store->saves("wren")) {
        if (s.label != "crafted") continue;
        EXPECT_EQ(s.picture, "");
    }
    EXPECT_EQ(store->character_picture("wren"), "");  // the newest save has no picture of its own
    EXPECT_EQ(store->character_picture("../wren"), "");
    EXPECT_EQ(store->character_picture(secret.parent_path().string()), "");

    // Deleting a save takes its picture with it; deleting the hero takes everything.
    EXPECT_TRUE(store->delete_save(first.string()));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(SaveStore::picture_path_for(first)));
    EXPECT_TRUE(fs::exists(secret));
    EXPECT_TRUE(store->delete_character("wren"));
    EXPECT_TRUE(store->characters().empty());
    EXPECT_TRUE(fs::exists(secret));
}

TEST(FrontEndStoreOverSaves, AFailedLoadSaysWhyAndTheHallIsTheScoreboards) {
    test::SaveWorld w;
    w.boot();
    w.store().new_character("Wren");
    fs::path save = w.save();
    std::unique_ptr<FrontEndStore> store = coordinator_store(w.coordinator());
    Json envelope = read_json(save);
    envelope["save_format_version"] = 999;
    std::ofstream(save, std::ios::trunc) << envelope.dump();
    std::optional<std::string> why;
    {
        test::CaptureStdout quiet;
        why = store->load(save.string());
    }
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("cannot be loaded"), std::string::npos) << *why;

    EXPECT_TRUE(store->hall().empty());
    {
        test::CaptureStdout quiet;
        w.coordinator().scoreboard().note_record(BOARD_LEVEL, 12, "Wren", std::string("wren"));
    }
    HallSnapshot hall = store->hall();
    EXPECT_FALSE(hall.empty());
    ASSERT_EQ(hall.boards[BOARD_LEVEL].size(), 1u);
    EXPECT_EQ(get_str(hall.boards[BOARD_LEVEL][0], "name"), "Wren");
}

}  // namespace
}  // namespace tw
