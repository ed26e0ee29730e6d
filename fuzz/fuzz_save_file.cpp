// libFuzzer target: one save file, loaded through the save store into a running headless game, and
// listed the way the title screen lists a character's saves. Nothing may crash, overflow, leak or reach
// undefined behaviour, whatever the bytes; and a load that is refused must leave the game exactly as it
// was (the whole record is checked before anything changes), unless it says the game is now unsafe.
//
// Run with TW_FUZZ_WRITE_SEED=FILE set, the target writes a real save of its small world to FILE and
// exits: scripts/fuzz.sh seeds the corpus that way, so the seed always matches the current format.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include "data/random_source.hpp"
#include "fuzz_support.hpp"
#include "persistence/save_coordinator.hpp"
#include "persistence/save_manager.hpp"
#include "persistence/save_store.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"

namespace fs = std::filesystem;

namespace {

// The shipped data, and a world of the shipped hub alone (with the limbo area the starting kit comes
// from), so a save is small and each input is judged quickly.
struct SaveFuzzWorld {
    fs::path root;
    fs::path saves;
    std::unique_ptr<tw::Game> game;
    std::string slug;
    std::string hash;  // the game's state hash as the last input left it

    SaveFuzzWorld() {
        root = fs::temp_directory_path() / ("tw_fuzz_save_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "areas");
        fs::copy(tw::fuzz::shipped_dir("data"), root / "data", fs::copy_options::recursive);
        for (const char* file : {"test-hub.area", "limbo.area"})
            fs::copy_file(tw::fuzz::shipped_dir("areas") / file, root / "areas" / file);
        write(root / "areas" / "tarnwick.world", R"({"areas": {"0,0": "test-hub"}})");
        write(root / "areas" / "limbo.world", R"({"areas": {}})");
        static const fs::path cleanup = root;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(cleanup, ec);
        });
        saves = root / "saves";
        fs::create_directories(saves);
        tw::paths::set_base_dir(root);
        tw::fuzz::Quiet quiet;
        game = std::make_unique<tw::Game>(true, nullptr, std::make_unique<tw::RandomSource>(7));
        game->save_coordinator()->use_scratch_dir(saves);
        slug = game->save_coordinator()->start_new_character("Fuzz", false);
    }
    static void write(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    tw::SaveStore& store() { return game->save_coordinator()->store(); }
    tw::SaveManager& manager() { return *game->save_manager(); }
};

SaveFuzzWorld& world() {
    // The game lives for the whole run. fontconfig, which the game's start-up asks for the default
    // font, keeps a few hundred bytes of its configuration unreachable until it is finalised at exit;
    // that once-only start-up is no input's leak, so the leak checker does not count it.
    static SaveFuzzWorld* w = [] {
        __lsan::ScopedDisabler start_up;
        return new SaveFuzzWorld();
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SaveFuzzWorld& w = world();
    if (const char* seed = std::getenv("TW_FUZZ_WRITE_SEED")) {
        std::optional<fs::path> saved;
        {
            tw::fuzz::Quiet quiet;
            saved = w.store().save(tw::SAVE_MANUAL, std::nullopt, "seed");
        }
        if (!saved) {
            std::fprintf(stderr, "fuzz_save_file: the seed save failed\n");
            std::exit(1);
        }
        fs::copy_file(*saved, seed, fs::copy_options::overwrite_existing);
        std::exit(0);
    }
    // One save and load before fuzzing, so what the game sets up once on first use (the font lookup,
    // caches) is not taken for a leak of the first input.
    {
        tw::fuzz::Quiet quiet;
        if (std::optional<fs::path> saved = w.store().save(tw::SAVE_MANUAL, std::nullopt, "warm-up")) w.store().load(*saved);
    }
    w.hash = tw::SaveManager::state_hash(w.manager().serialize_state());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SaveFuzzWorld& w = world();
    if (w.slug.empty()) return 0;
    fs::path file = w.saves / w.slug / tw::SAVE_MANUAL / "manual_1000.json";
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tw::fuzz::Quiet quiet;
    (void)w.store().list_saves(w.slug);
    bool loaded = w.store().load(file);
    std::string after = tw::SaveManager::state_hash(w.manager().serialize_state());
    // A refused load changed the game: the check before applying missed something.
    if (!loaded && !w.manager().unsafe() && after != w.hash) __builtin_trap();
    w.hash = after;
    return 0;
}
