#pragma once
// Turning a fresh player into a new hero: a level-3 graduate of the chosen race and class with fixed
// stats (no dice), full hit points and mana, starting gold, the class's starter kit worn and carried,
// and the race's starting place (else the hub shrine) as home. Also the lists of playable races and
// classes, the name rule every way of naming a character shares, and the refusal of an unknown
// choice. Pure rules over the game's members: it draws nothing and asks nothing of the player.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class GameServices;
class Player;

// The level every new character starts at.
inline constexpr int64_t GRADUATE_LEVEL = 3;
// Home when the race names no starting place.
inline constexpr std::string_view HUB_AREA = "test-hub";
inline constexpr int64_t HUB_X = 20;
inline constexpr int64_t HUB_Y = 20;
inline constexpr std::string_view HOME_SHRINE_NAME = "Tarnwick";
// The longest name a character may carry, in characters.
inline constexpr size_t MAX_CHARACTER_NAME = 18;
inline constexpr std::string_view DEFAULT_CHARACTER_NAME = "Adventurer";
// The preview lists the skills a character reaches by this level.
inline constexpr int64_t MAX_TRACK_LEVEL_FOR_PREVIEW = 65;

// The ids of the authored kit items (in limbo.area).
inline constexpr std::string_view KIT_CHARM = "kit_charm";
inline constexpr std::string_view KIT_HEAL = "kit_heal";
inline constexpr std::string_view KIT_RECALL = "kit_recall";
inline constexpr std::string_view KIT_SHIELD = "kit_shield";
inline constexpr std::string_view KIT_SWORD = "kit_sword";

// One class's row of the starter kit table (data/starter_kits.json).
struct StarterKit {
    std::string weapon_name;
    std::string damage_type;
    int64_t min_damage = 1;
    int64_t max_damage = 1;
    std::string weapon_material;
    bool two_handed = false;
    std::string torso_name;
    std::string torso_material;
    int64_t armor_value = 0;
    std::string stat;  // the stat the torso piece raises by 1
    // Further plain armour pieces worn from the start (a cap, gloves, leggings, boots).
    struct Piece {
        std::string name;
        std::string location;  // one of KIT_PIECE_LOCATIONS
        std::string material;
        int64_t armor_value = 0;
    };
    std::vector<Piece> pieces;
};
// Where a kit's further pieces may be worn.
inline constexpr std::array<std::string_view, 4> KIT_PIECE_LOCATIONS{"head", "hands", "legs", "feet"};
using StarterKitTable = std::map<std::string, StarterKit, std::less<>>;

// Reads the kit table; a missing file or a bad row is a warning (in `warnings`) and leaves that class
// to the graduate's sword.
StarterKitTable load_starter_kits(const std::filesystem::path& file, std::vector<std::string>* warnings = nullptr);
// The item records a kit row becomes.
Json kit_weapon_record(const StarterKit& kit);
Json kit_torso_record(const StarterKit& kit);
Json kit_piece_record(const StarterKit::Piece& piece);

// A typed name held to the creation rules: control characters and broken text dropped, surrounding
// blanks removed, at most MAX_CHARACTER_NAME characters; DEFAULT_CHARACTER_NAME when nothing is left.
std::string clean_character_name(std::string_view raw);

// (id, display name) of every race or class a player may choose, sorted by id.
std::vector<std::pair<std::string, std::string>> player_races(const AssetManager& assets);
std::vector<std::pair<std::string, std::string>> player_classes(const AssetManager& assets);
// Why a race and class cannot be chosen (unknown or not playable, with the valid choices listed), or
// none when they can.
std::optional<std::string> creation_refusal(const AssetManager& assets, std::string_view race_id,
                                            std::string_view class_id);

// What a stat's points are worth on the creation page, one line per bonus, "{label}  {now} → {at cap}":
// each per-point bonus the page knows how to name (in the definition's order), then the stat's
// resistance (fitness, smarts, sense), then fortune's bonus drop chance. Values count from the stat's
// starting value, to one decimal ("+4.5%", "-1%", "+0%").
std::vector<std::string> stat_bonus_lines(const Json& stat_definition, std::string_view stat_id, double value, double cap);

// What the creation page shows for a race and class before anything is made: race_name, class_name,
// role, hp, mp, crit, uses_mana, stats, stat_caps, stat_bonuses (per stat its bonus lines), stat_desc, resists, race_desc, class_desc, traits,
// traits_detail ([id, name, description]), kit ([name, note]) and skills ({level, name, desc, info} to
// level 65, by level then name). A piece that cannot be worked out is left empty (a number null).
// `skills` may be null (no skill list then).
class SkillManager;
Json character_preview(AssetManager& assets, SkillManager* skills, std::string_view race_id,
                       std::string_view class_id);

// Builds the hero on the game's player and returns it; null (nothing changed) when the choice is
// refused. `kits` defaults to the table in the data folder.
Player* create_character(GameServices& services, const std::string& race_id, const std::string& class_id,
                         std::string_view name, const StarterKitTable* kits = nullptr);

}  // namespace tw
