// The title's view of the saves, over the game's save coordinator: its store lists and loads, its
// Hall of Legends answers the Hall page.
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"
#include "persistence/save_coordinator.hpp"
#include "shell/paths.hpp"
#include "ui/front/front_end.hpp"

namespace tw {

namespace {

namespace fs = std::filesystem;

class CoordinatorStore : public FrontEndStore {
public:
    explicit CoordinatorStore(SaveCoordinator& saves) : saves_(saves) {}

    std::vector<FrontEndCharacter> characters() override {
        std::vector<FrontEndCharacter> out;
        for (const Json& header : saves_.list_characters()) out.push_back(character_from_header(header));
        return out;
    }

    std::vector<SaveChoice> saves(const std::string& slug) override {
        std::vector<SaveChoice> out;
        for (const Json& row : saves_.list_saves(slug)) {
            SaveChoice c = save_from_row(row);
            // Found from the save's own file name, never from a path written inside it.
            if (std::optional<fs::path> shot = saves_.picture_for(row)) c.picture = shot->string();
            out.push_back(std::move(c));
        }
        return out;
    }

    std::optional<std::string> load(const std::string& path) override {
        if (saves_.load_save(path)) return std::nullopt;
        // The store said why in the game's log; the title says what it can without reading it.
        for (const Json& header : saves_.list_characters()) {
            std::string slug = get_str(header, "slug");
            for (const Json& row : saves_.list_saves(slug)) {
                if (get_str(row, "path") != path) continue;
                if (get_bool(header, "dead")) return std::string("This hero has fallen \u2014 their journey is over.");
                if (!get_bool(row, "valid")) return "That save cannot be loaded: " + get_str(row, "reason") + ".";
            }
        }
        return std::string("That save could not be loaded (it may be damaged).");
    }

    HallSnapshot hall() override {
        HallSnapshot h;
        h.deaths = saves_.scoreboard().deaths();
        for (const char* board : {BOARD_LEVEL, BOARD_KILL, BOARD_FORTUNE}) h.boards[board] = saves_.scoreboard().records(board);
        return h;
    }

    bool delete_save(const std::string& path) override { return saves_.delete_save(path); }
    bool delete_character(const std::string& slug) override { return saves_.delete_character(slug); }

    // The picture of the newest save, found by listing the save files' names (their stamps) without
    // reading any save: the load screen opens at once even with many large saves.
    std::string character_picture(const std::string& slug) override {
        if (!paths::is_plain_component(slug)) return "";
        fs::path bucket = saves_.store().root() / slug;
        std::error_code ec;
        std::optional<fs::path> newest;
        fs::file_time_type newest_time{};
        for (const char* kind : {"manual", "auto", "quick"}) {
            for (fs::directory_iterator it(bucket / kind, ec), end; !ec && it != end; it.increment(ec)) {
                if (it->path().extension() != ".json" || !it->is_regular_file(ec)) continue;
                fs::file_time_type t = it->last_write_time(ec);
                if (ec) continue;
                if (!newest || t > newest_time) newest = it->path(), newest_time = t;
            }
            ec.clear();
        }
        if (!newest) return "";
        Json row = Json::object();
        row["path"] = newest->string();
        std::optional<fs::path> shot = saves_.picture_for(row);
        return shot ? shot->string() : "";
    }

private:
    SaveCoordinator& saves_;
};

}  // namespace

std::unique_ptr<FrontEndStore> coordinator_store(SaveCoordinator& saves) { return std::make_unique<CoordinatorStore>(saves); }

}  // namespace tw
