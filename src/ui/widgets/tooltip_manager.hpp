#pragma once
// The delayed hover tooltip of a panel that shows details on hover (the inventory grid, the worn
// slots, the use panel, the skill bar and menu): what the pointer rests on, since when (on the frame
// clock, so a driver's virtual clock moves it), and the lines, formatted once when the wait is over.
// Every panel keeps its own manager and resets it when hidden; opening a context menu resets them all.
// The lines come from the shared item read-out and the skill read-out; the box is the common tooltip.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/json_types.hpp"
#include "skills/skill_types.hpp"
#include "ui/canvas.hpp"
#include "ui/item_readout.hpp"
#include "ui/widgets/tooltip.hpp"

namespace tw {

class GameServices;

// What a panel hovers: nothing, an item by id, a skill, or a record ({type "item"|"skill"|"spell",
// `data`} or a skill-bar assignment {type "item", `item_data`}).
struct HoverSubject {
    enum class Kind { none, item_id, skill, record };
    Kind kind = Kind::none;
    std::string item_id;
    SkillPtr skill;
    RecordPtr record;
    // A key that tells two subjects apart (a new key restarts the wait).
    std::string key() const;

    static HoverSubject item(std::string id) { return {Kind::item_id, std::move(id), nullptr, nullptr}; }
    static HoverSubject of_skill(SkillPtr skill) { return {Kind::skill, {}, std::move(skill), nullptr}; }
    static HoverSubject of_record(RecordPtr record) { return {Kind::record, {}, nullptr, std::move(record)}; }
};

// The tooltip lines of a subject, as the manager formats them.
ReadoutLines format_hover_subject(GameServices* game, const HoverSubject& subject);

class TooltipManager {
public:
    static constexpr uint64_t TOOLTIP_DELAY_MS = 500;
    explicit TooltipManager(GameServices* game = nullptr) : game_(game) {}

    // Once a frame with what the pointer rests on. A different subject restarts the wait and drops
    // the lines; after TOOLTIP_DELAY_MS on the same one its lines are formatted (once).
    void update(const HoverSubject& subject, uint64_t now_ms);
    // The lines to show now, or null while waiting (or with nothing hovered).
    const std::optional<ReadoutLines>& lines() const { return lines_; }
    // Something is hovered and still waiting out the delay (the frame must be drawn again with time).
    bool waiting() const { return timer_.waiting(); }
    void reset();
    // Draws the box next to the pointer, kept inside the window; nothing while no lines are ready.
    void draw(const Canvas& canvas, SDL_Point pointer, int screen_width, int screen_height) const;

private:
    GameServices* game_;
    HoverTimer timer_{TOOLTIP_DELAY_MS};
    HoverSubject subject_;
    std::optional<ReadoutLines> lines_;
};

// Read-out lines as tooltip lines (the plain tone shows in the tooltip's own colour).
std::vector<TooltipLine> to_tooltip_lines(const ReadoutLines& lines);

}  // namespace tw
