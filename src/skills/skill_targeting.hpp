#pragma once
// The aim mode: a skill aimed at an enemy, or an item whose skill needs a target, waits here for one
// click on the map. `SkillTargeting` turns that click into a cast in a fixed order (lock picking, the
// creature or bare ground on the tile, the stealth requirement, line of sight, range), opens or joins a
// fight for offensive skills, and hands the cast to the fight, the skill itself or the item skills.
// Whirlwinds fire at once around the caster. While active the game awaits a choice, so the clock waits.
// It also draws the mode: the prompt, the cells the skill would hit, the crosshair (that screen side,
// with the click's conversion to a tile, is src/ui/skill_targeting_view.cpp). It does not decide what a
// skill does (the skill system), run the fight, or draw the reach overlay (`RangeIndicator`, reached
// through the facade).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/entity_resources.hpp"
#include "data/json_types.hpp"
#include "skills/skill_types.hpp"
#include "ui/canvas.hpp"

namespace tw {

class GameServices;
class Skill;
struct Area;

// What is being aimed: a skill, or an item wrapper built from the item's first skill.
struct AimSubject {
    SkillPtr skill;  // null for an item
    // The item wrapper (also filled from the skill for a skill, so both read alike).
    std::string name;
    std::string skill_id;
    std::string item_id;  // empty for a skill
    int64_t range = 1;
    std::string skill_type{EFFECT_DAMAGE};
    std::string aoe_shape = "single";
    int64_t aoe_size = 0;
    int64_t max_targets = 0;
    bool is_item() const { return !skill; }
    // The wrapper of a skill, and of an item whose first skill is `skill_record`.
    static AimSubject of_skill(const SkillPtr& skill);
    static AimSubject of_item(const std::string& item_id, const Json& item_data, const Json& skill_record);
};

// A tile relative to the current area (it may lie across a seam).
using TileXY = std::pair<int64_t, int64_t>;

// The cells a shape's footprint covers while aiming, for the player on `player` and the mouse on
// `mouse`: a square of side 2 x size + 1 around the player (whirlwind) or the mouse (burst); up to
// min(size, 5) steps from the player toward the mouse (line); the mouse tile (chain); none for a single
// target or a cone. A size of 0 counts as 1.
std::vector<TileXY> footprint_cells(std::string_view shape, int64_t aoe_size, TileXY player, TileXY mouse);

// A placed area skill: a burst or chain that deals damage (or damage over time), cast at bare ground.
bool is_placed_area_skill(std::string_view shape, std::string_view skill_type);

// A service character (shopkeeper, healer, trainer, ...): its behaviour's category is "service".
// Area shapes never drag one into a fight.
bool is_service_character(const Json& mob, const GameServices& services);

// The player uses a skill outside a fight; when it cannot be used, the log says why.
bool use_skill_or_say_why(GameServices& services, Skill& skill, const Entity& target);

class SkillTargeting {
public:
    explicit SkillTargeting(GameServices& services);

    // What the aim mode asks of the fight and of creature movement. By default these go to the combat
    // manager through the services facade; tests replace them.
    struct Hooks {
        std::function<bool()> in_combat;
        std::function<bool()> skill_used_this_round;
        // Opens a fight with the creature (no opening swing, engagement range = the skill's range), or
        // joins it when one runs. True when the creature is now fought.
        std::function<bool(const RecordPtr& mob, int64_t range)> open_fight;
        std::function<void(const RecordPtr& mob)> engage;
        // The fight's in-round skill path; true when the skill was used.
        std::function<bool(Skill& skill, const Entity& target)> cast_in_fight;
        // A skill used outside a fight (`use`); says why when it cannot be used.
        std::function<bool(Skill& skill, const Entity& target)> use_directly;
        // Brings a creature standing in a neighbouring area into the player's area; false when it
        // cannot come.
        std::function<bool(const RecordPtr& mob, Area& from)> pull_across;
    };
    Hooks hooks;

    bool active = false;
    std::optional<AimSubject> pending;

    // Entering and leaving the mode.
    void activate(const SkillPtr& skill);
    // False (with the reason in the log) when the item has no readable first skill.
    bool activate_for_item(const std::string& item_id, const Json& item_data);
    void deactivate();

    // A left click on the screen while active; true when consumed.
    bool handle_click(int screen_x, int screen_y);
    // The same click given as a tile relative to the current area.
    bool handle_tile(int64_t tile_x, int64_t tile_y);
    bool handle_escape();

    // Whirlwinds fire around the caster with no prompt.
    static bool is_caster_centred(const Skill& skill);
    bool cast_caster_centred(const SkillPtr& skill);

    // The prompt, the footprint under the mouse and the crosshair (only while active).
    void draw(const Canvas& canvas, int mouse_x, int mouse_y);
    std::string prompt_text() const;
    // The footprint for the mouse at a screen point; empty when the mouse is off the world view.
    std::vector<TileXY> footprint_at(int mouse_x, int mouse_y);

private:
    void install_default_hooks();
    // A cast at bare ground (placed bursts and chains, and whirlwinds at the caster's own tile).
    void cast_at_tile(const AimSubject& subject, TileXY tile);
    void cast_on_creature(const AimSubject& subject, const RecordPtr& mob);
    // Self and ally skills clicked on the player's own tile.
    void cast_on_self(const AimSubject& subject);
    // Line of sight from the player to a tile, over the player's sight map and budget; `seams` looks
    // across into the neighbouring areas.
    bool player_sees(TileXY tile, bool seams);

    GameServices& services_;
};

}  // namespace tw
