#pragma once
// The one serializer and the one deserializer of play state. `serialize_state` turns the live game
// (the player, every loaded area's items and creatures, the item-state registry, the shops, the round
// counter, the skill bar and cooldowns, item charges, explored ground, the journal, the random
// generators and the appearance seed) into one state record; `apply_state` writes such a record back
// onto the running game in place. The world is always read fresh from the area files at start-up, so
// a loaded record is reconciled against them rather than trusted: a creature whose authored identity
// changed is dropped, one the save predates is spawned, and authored keys come from the file.
//
// Before changing anything, `apply_state` checks what it could not skip halfway (the version, the
// types of the sections, every id that becomes a file name), and changes nothing when that fails.
// Malformed pieces inside a section are skipped one by one. Should an apply still fail part-way, the
// game is marked unsafe: every later save is refused, so a half-loaded game can never push good saves
// out of the rotation.
//
// It owns the atomic JSON write every kept file uses (saves, headers, the Hall of Legends), over the
// file-operation seam of file_ops.hpp. It does not decide where saves go (the save store) or when
// (the save coordinator), and it does not draw.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "data/json_types.hpp"
#include "persistence/file_ops.hpp"

namespace tw {

class GameServices;
class RecordSink;

inline constexpr int SAVE_VERSION = 1;
// A string longer than this anywhere in a save is damage, not play (the longest real text is an item
// description of a few hundred characters).
inline constexpr size_t MAX_SAVE_TEXT = 1 << 20;

class SaveManager {
public:
    explicit SaveManager(GameServices& services);

    // The state record of the live game.
    Json serialize_state();
    // The same record written piece by piece: into a text writer, the save's text is made straight
    // from the live records (the same bytes as to_text(serialize_state()) without copying the world).
    void write_state(RecordSink& out);
    // Why the record cannot be applied without risk of stopping halfway (wrong version, a section of
    // the wrong type, an id that would reach a path), or none when it can.
    std::optional<std::string> check_state(const Json& record) const;
    // Applies a record to the live game. False with nothing changed when the record is from a newer
    // version or fails the check (the reason goes to the console); false and the game marked unsafe
    // when applying failed part-way.
    bool apply_state(const Json& record);

    // True once an apply failed part-way; cleared by the next complete apply.
    bool unsafe() const { return unsafe_; }

    // The atomic, durable write of a JSON document (UTF-8 as itself, indented by 2). Throws FileOpError
    // or nlohmann's type_error (a value JSON cannot hold); the target is untouched then.
    void atomic_write_json(const std::filesystem::path& path, const Json& data);
    // The same for bytes that are already encoded (save pictures).
    void atomic_write_bytes(const std::filesystem::path& path, const std::string& bytes);
    // The seam every write goes through; the system's by default.
    FileOps& file_ops() { return *ops_; }
    void set_file_ops(FileOps* ops) { ops_ = ops ? ops : &system_file_ops(); }

    // The text a save holds for a document.
    static std::string to_text(const Json& data);
    // A hash of a state record without the parts that differ from one save to the next of the same
    // game (the wall-clock time of saving, the clock at save time): equal for equal play states.
    static std::string state_hash(const Json& record);

private:
    // Keys a creature carries only while something is happening to it.
    static constexpr std::string_view TRANSIENT_MOB_KEYS[] = {"chase_target", "_skill_instances"};
    // Player side keys that are bookkeeping of one moment, not state.
    static constexpr std::string_view TRANSIENT_PLAYER_KEYS[] = {"_last_hit"};

    void write_player(RecordSink& out) const;
    void apply_player(const Json& rec);
    void apply_world(const Json& world, const Json& dead_ids, const std::optional<Json>& spawn_rng);
    void apply_skill_cooldowns(const Json& saved);
    void apply_explored(const Json& saved);
    void apply_shops(const Json& saved);

    GameServices& services_;
    FileOps* ops_;
    bool unsafe_ = false;
};

// The explored memory of an area as base64 of its bit field (tile (x, y) is bit i mod 8, counted from
// the least significant, of byte i div 8 for i = y * size + x), and back; none when the text is not
// base64 or its length does not fit the grid.
std::string pack_explored(const std::vector<bool>& explored, int grid_size);
std::optional<std::vector<bool>> unpack_explored(const std::string& text, int grid_size);
std::string base64_encode(const std::string& bytes);
std::optional<std::string> base64_decode(const std::string& text);

// The random generator's saved form: [3, [624 words then the position], cached normal or null], and
// back to RandomSource::get_state's record (none when malformed).
Json rng_to_saved(const Json& rng_state);
std::optional<Json> rng_from_saved(const Json& saved);

}  // namespace tw
