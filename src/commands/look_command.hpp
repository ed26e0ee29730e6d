#pragma once
// Look: a description of the clicked tile. Creatures come first (their description, and within reach
// of the eye their health and how a fight would go, closer still their kind and gear), then what lies
// on the ground, the player's grave, a door, a way onward and the terrain, all in one message; admin
// mode adds the numbers on separate lines and lifts the distance limits and the sight test.
// It changes nothing in the world.
#include <string>
#include <vector>

#include "commands/base_command.hpp"

namespace tw {

// What a Look says: the one sentence, and the admin lines that follow it.
struct LookReport {
    std::string sentence;
    std::vector<std::string> admin_lines;
};

// One line of the world view's hover card; the tone picks its colour.
enum class HoverTone { title, danger, plain };
struct HoverLine {
    std::string text;
    HoverTone tone = HoverTone::plain;
    bool operator==(const HoverLine&) const = default;
};

class LookCommand : public BaseCommand {
public:
    // Tiles within which health and the fight's odds can be judged, and the kind and gear seen.
    static constexpr int64_t APPRAISE_DISTANCE = 8;
    static constexpr int64_t CLOSE_LOOK_DISTANCE = 4;

    explicit LookCommand(GameServices& services);

    // Looks at a tile relative to the current area and posts what is seen.
    bool perform(int tile_x, int tile_y) override;
    // The same description without posting it.
    LookReport describe(int tile_x, int tile_y) const;
    // The short card the world view shows for a hovered tile: creatures (name, how they take the player,
    // health within reach of the eye), what lies there, a door, a way onward, the terrain and its hazard.
    // It tells no more than Look would: nothing on a tile out of sight, no hidden or invisible creature.
    std::vector<HoverLine> hover_card(int tile_x, int tile_y) const;
    // An item's name as the player perceives it: detection marks, then the magic and curse wraps.
    std::string formatted_item_name(const Json& item) const;

private:
    std::string describe_creature(const RecordPtr& mob, bool appraise, bool close_look,
                                  std::vector<std::string>& admin_lines) const;
    // Whether the creature is told at all (concealment against the player's detection traits).
    bool perceives_creature(const RecordPtr& mob) const;
    // How a creature takes the player, in a word or two, and whether that is a danger.
    HoverLine relation_line(const Json& mob) const;
    std::vector<std::string> describe_items(const Area& area, int x, int y, bool close_look) const;
    bool can_see(int tile_x, int tile_y) const;
};

}  // namespace tw
