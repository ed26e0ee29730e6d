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
    // An item's name as the player perceives it: detection marks, then the magic and curse wraps.
    std::string formatted_item_name(const Json& item) const;

private:
    std::string describe_creature(const RecordPtr& mob, bool appraise, bool close_look,
                                  std::vector<std::string>& admin_lines) const;
    std::vector<std::string> describe_items(const Area& area, int x, int y, bool close_look) const;
    bool can_see(int tile_x, int tile_y) const;
};

}  // namespace tw
