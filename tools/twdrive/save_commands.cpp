// Driver commands for saving and loading, the save policy, death and the Hall of Legends.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "driver.hpp"
#include "persistence/save_coordinator.hpp"
#include "persistence/save_manager.hpp"
#include "ui/dialogs/save_prompts.hpp"

namespace twdrive {

namespace {

namespace fs = std::filesystem;

// Every command in this group reaches saving through this reference. The pointer is dereferenced
// unconditionally, so the game must have a save coordinator before any of them runs.
tw::SaveCoordinator& saves(Driver& d) { return *d.game().save_coordinator(); }

// Shared ending for commands whose result reaches the player as a flash and messages. The caller
// must read `serial` before it acts, so that messages_since returns what the action added and not
// older lines. `ok` is the caller's verdict and is passed through unchanged.
Answer flash_and_messages(Driver& d, uint64_t serial, bool ok) {
    Answer a;
    a["ok"] = ok;
    std::optional<std::string> flash = saves(d).flash();
    // Null means that there is no flash, which a script can tell apart from a flash with empty
    // text.
    a["flash"] = flash ? Answer(*flash) : Answer(nullptr);
    a["messages"] = messages_since(d.game(), serial);
    return a;
}

// Writes a manual save through the store itself rather than through the coordinator, which is why
// note_progress is called here by hand. An empty path is reported as a refusal and an exception as
// a failure, so a script gets an error answer in both cases.
Answer save(Driver& d, const Args& args) {
    std::string label;
    // A space goes in only once the label has text, so `save before the bridge` gives "before the
    // bridge" with no leading space. Without arguments the label stays empty.
    for (const std::string& w : args) label += (label.empty() ? "" : " ") + w;
    uint64_t serial = d.game().message_serial();
    try {
        std::optional<fs::path> path = saves(d).store().save(tw::SAVE_MANUAL, d.game().save_picture_png(), label);
        if (!path) return error("the character is sealed: nothing was written");
        // Reached only after the store has returned a path, so a refused or failed save does not
        // count as progress.
        saves(d).note_progress();
        Answer a;
        a["ok"] = true;
        a["path"] = path->string();
        a["bytes"] = fs::file_size(*path);
        // Relies on a character being active once a save has been written.
        a["slug"] = *saves(d).store().active_slug();
        a["messages"] = messages_since(d.game(), serial);
        return a;
    } catch (const std::exception& e) {
        return error(std::string("save failed: ") + e.what());
    }
}

// Builds a two-level list: each character header, and under it the rows that list_saves gives for
// its slug. Header fields that are absent fall back to defaults, while the save rows are expected
// to carry all the keys read below.
Answer list(Driver& d, const Args&) {
    Answer chars = Answer::array();
    for (const tw::Json& header : saves(d).list_characters()) {
        Answer c;
        c["slug"] = header.value("slug", "");
        c["dead"] = header.value("dead", false);
        // An absent summary becomes an empty object, so a script can look up keys in it without
        // testing for null first.
        c["summary"] = header.contains("summary") ? Answer(header["summary"]) : Answer::object();
        Answer rows = Answer::array();
        for (const tw::Json& row : saves(d).list_saves(c["slug"].get<std::string>())) {
            Answer r;
            r["path"] = row["path"];
            r["kind"] = row["kind"];
            r["saved_at"] = row["saved_at"];
            r["label"] = row["summary"].value("label", "");
            r["level"] = row["summary"].value("level", 0);
            r["valid"] = row["valid"];
            r["reason"] = row["reason"];
            rows.push_back(r);
        }
        c["saves"] = rows;
        chars.push_back(c);
    }
    Answer a;
    a["ok"] = true;
    a["root"] = saves(d).store().root().string();
    a["characters"] = chars;
    return a;
}

Answer load(Driver& d, const Args& args) {
    // Wrong usage is thrown as invalid_argument, while a refusal that comes from the state of the
    // game is returned as an error answer. The other commands keep the same split.
    if (args.empty()) throw std::invalid_argument("missing argument <path|latest>");
    std::string path = args[0];
    // "latest" compares no dates here. It takes the first row of the first character that has any,
    // so it depends on the order in which the coordinator lists both. If the first character has
    // no saves and the second has two, the second character's first row is loaded.
    if (path == "latest") {
        path.clear();
        for (const tw::Json& header : saves(d).list_characters()) {
            std::vector<tw::Json> rows = saves(d).list_saves(header.value("slug", ""));
            if (!rows.empty()) {
                path = rows.front()["path"].get<std::string>();
                break;
            }
        }
        // An empty path after the loop means that no listed character had a save, so load_save is
        // not called.
        if (path.empty()) return error("there is no save to load");
    }
    uint64_t serial = d.game().message_serial();
    bool ok = saves(d).load_save(path);
    Answer a = flash_and_messages(d, serial, ok);
    a["path"] = path;
    // The slug is read only after a successful load, when a character is active. A failed load
    // still answers with the path that was tried and the flash, next to the error.
    if (ok) a["slug"] = *saves(d).store().active_slug();
    if (!ok) a["error"] = "not loaded";
    return a;
}

// Hashes the state serialized from the running game, not a file on disk. Comparing the hash before
// a save with the one after loading it shows whether the serialized state survived the round trip.
Answer state_hash(Driver& d, const Args&) {
    Answer a;
    a["ok"] = true;
    a["hash"] = tw::SaveManager::state_hash(d.game().save_manager()->serialize_state());
    return a;
}

// Reports two separate counts, the game's own seconds and the coordinator's milliseconds. The next
// autosave and the character are null when the coordinator or the store has no value for them.
Answer playtime(Driver& d, const Args&) {
    Answer a;
    a["ok"] = true;
    a["seconds"] = d.game().playtime_seconds;
    a["ms"] = saves(d).playtime_ms();
    std::optional<int64_t> next = saves(d).next_autosave_ms();
    a["next_autosave_ms"] = next ? Answer(*next) : Answer(nullptr);
    std::optional<std::string> slug = saves(d).store().active_slug();
    a["character"] = slug ? Answer(*slug) : Answer(nullptr);
    return a;
}

Answer die(Driver& d, const Args&) {
    uint64_t serial = d.game().message_serial();
    tw::CombatManager* combat = d.game().combat_manager();
    if (!combat) return error("no fight rules");
    // Health is set to 0 before the defeat handler is called, so the handler meets a player who is
    // already dead. No attacker or fight is needed.
    d.game().player().current_hp = 0;
    combat->handle_player_defeat();
    Answer a = flash_and_messages(d, serial, true);
    // When this is true the death is still undecided, and `resolve_death` is the command that
    // answers it.
    a["hardcore_prompt"] = saves(d).hardcore_death_pending();
    a["last_death"] = combat->last_death;
    // Area and health are read after the handler has run, so they show the state it left behind,
    // and health need not be the 0 set above.
    a["area"] = d.game().player().area_id;
    a["hp"] = d.game().player().current_hp;
    return a;
}

Answer hardcore(Driver& d, const Args& args) {
    // Only the exact words pass. Without this test the comparison below would take any typo as
    // "off".
    if (args.empty() || (args[0] != "on" && args[0] != "off")) throw std::invalid_argument("give on or off");
    d.game().player().hardcore = args[0] == "on";
    Answer a;
    a["ok"] = true;
    a["hardcore"] = d.game().player().hardcore;
    return a;
}

Answer resolve_death(Driver& d, const Args& args) {
    if (args.empty() || (args[0] != "continue" && args[0] != "accept")) throw std::invalid_argument("give continue or accept");
    // Checked before anything is touched, so the command cannot end a character that has no death
    // waiting.
    if (!saves(d).hardcore_death_pending()) return error("no hardcore death is waiting");
    uint64_t serial = d.game().message_serial();
    // Answered as the player answers: through the open prompt, which closes with the choice.
    tw::HardcoreDeathPrompt* prompt = d.game().hardcore_prompt();
    // Both ways pass true for "continue" and false for "accept". The direct call serves when no
    // prompt is showing, so the death can be resolved without the screen.
    if (prompt && prompt->active) prompt->choose(args[0] == "continue");
    else saves(d).resolve_hardcore_death(args[0] == "continue");
    Answer a = flash_and_messages(d, serial, true);
    a["hardcore"] = d.game().player().hardcore;
    a["running"] = d.game().running;
    a["to_title"] = d.game().exit_to_menu;
    // Read after the choice, so false confirms that the prompt has closed.
    a["prompt_open"] = prompt && prompt->active;
    return a;
}

Answer hall(Driver& d, const Args&) {
    Answer a;
    a["ok"] = true;
    a["file"] = saves(d).scoreboard().file().string();
    a["deaths"] = Answer(saves(d).scoreboard().deaths());
    Answer boards;
    for (const char* board : {tw::BOARD_LEVEL, tw::BOARD_FORTUNE, tw::BOARD_KILL})
        boards[board] = Answer(saves(d).scoreboard().records(board));
    a["boards"] = boards;
    return a;
}

// Opens one of the save policy's modal screens as the game would (for pictures and event tests).
Answer open_screen(Driver& d, const Args& args) {
    if (args.empty()) throw std::invalid_argument("give label, hardcore or death");
    tw::Game& g = d.game();
    tw::Player& p = g.player();
    if (args[0] == "label") {
        saves(d).open_save_label_prompt();
        std::string text;
        // Counting starts at 1 to skip the word "label" itself. The text is assigned after the
        // prompt is opened, so it replaces whatever opening put there.
        for (size_t i = 1; i < args.size(); ++i) text += (text.empty() ? "" : " ") + args[i];
        g.save_name_prompt()->text = text;
    } else if (args[0] == "hardcore") {
        // The callback keeps a reference to the driver, so the driver must outlive the prompt. The
        // choice ends in the same resolver that `resolve_death` uses.
        g.hardcore_prompt()->show(saves(d).store().summary(), [&d](bool carry_on) { saves(d).resolve_hardcore_death(carry_on); });
    } else if (args[0] == "death") {
        // Shows the last real death if the combat manager has recorded one as an object. Otherwise
        // a sample is built from the player's own name and level plus fixed values, so the screen
        // can be shown without anyone dying.
        tw::Json death = g.combat_manager() && g.combat_manager()->last_death.is_object()
                             ? g.combat_manager()->last_death
                             : tw::Json{{"name", p.name}, {"level", p.level}, {"xp_lost", 120}, {"killer", "a grey wolf"},
                                        {"cause", "a savage bite"}, {"grave_area", "Ashgrove"}, {"grave_xp", 60}};
        g.death_screen()->show(death);
    } else {
        throw std::invalid_argument("give label, hardcore or death");
    }
    Answer a;
    a["ok"] = true;
    // All three flags are reported whichever screen was asked for, so a script also notices
    // another one that is still open.
    a["label"] = g.save_name_prompt()->active;
    a["hardcore"] = g.hardcore_prompt()->active;
    a["death"] = g.death_screen()->active;
    return a;
}

}  // namespace

void add_save_commands(Driver& driver) {
    driver.add("save", "save [label]", save);
    driver.add("saves", "saves", list);
    driver.add("load", "load <path|latest>", load);
    driver.add("state_hash", "state_hash", state_hash);
    driver.add("quicksave", "quicksave", [](Driver& d, const Args&) {
        uint64_t serial = d.game().message_serial();
        // The quicksave runs while the arguments are evaluated, before the helper's body reads the
        // flash and the messages, so both belong to this save.
        return flash_and_messages(d, serial, saves(d).quicksave());
    });
    driver.add("quickload", "quickload", [](Driver& d, const Args&) {
        uint64_t serial = d.game().message_serial();
        return flash_and_messages(d, serial, saves(d).quickload());
    });
    driver.add("playtime", "playtime", playtime);
    driver.add("die", "die", die);
    driver.add("hardcore", "hardcore <on|off>", hardcore);
    driver.add("resolve_death", "resolve_death <continue|accept>", resolve_death);
    driver.add("hall", "hall", hall);
    driver.add("save_screen", "save_screen <label [text]|hardcore|death>", open_screen);
}

}  // namespace twdrive
