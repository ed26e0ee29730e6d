#pragma once
// The skill bar: fifteen quick-use buttons under the action bar, the first ten answering the number
// keys 1 to 9 and 0. Each holds a skill or an item with an active skill, and shows its cooldown, what
// blocks it, the carried count, the auto-use flag and the one-action-per-round limit. It answers why a
// use is refused (the refusal ladder), takes skills and items dropped on it, and starts the aim mode
// for skills that need a target. It does not cast (the skill, the fight, the item skills and the aim
// mode do) nor decide what the menu offers (the skill menu).
#include <SDL.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/json_types.hpp"
#include "skills/skill_types.hpp"
#include "ui/canvas.hpp"

namespace tw {

class GameServices;
class Player;

// What a slot holds: a skill, or an item assignment by id with its record.
struct BarEntry {
    SkillPtr skill;
    bool item = false;
    std::string item_id;
    RecordPtr item_data;

    static BarEntry of_skill(const SkillPtr& skill) { return BarEntry{skill, false, {}, nullptr}; }
    static BarEntry of_item(const std::string& id, const RecordPtr& data) { return BarEntry{nullptr, true, id, data}; }
    bool empty() const { return !skill && !item; }
    // The name shown: the skill's, else the item's ("Item" without one).
    std::string name() const;
};

// A drag in flight, as the skill menu and the pack hand it over: {type "skill" or "item", ...}.
struct DragData {
    std::string type;
    SkillPtr skill;
    std::string item_id;
    RecordPtr item_data;
    std::string source;
};

// One button of the bar.
struct SkillButton {
    SDL_Rect rect{};
    BarEntry entry;
    std::string hotkey;  // "" for none
    bool hovered = false;
    bool pressed = false;
};

// Everything a button shows, worked out once for drawing, the driver and tests.
struct SlotView {
    std::string kind;  // "empty", "skill" or "item"
    std::string id;
    std::string name;
    std::string hotkey;
    int64_t cooldown = 0;              // rounds left
    std::optional<std::string> blocked;  // the control kind that blocks the skill
    bool auto_use = false;
    bool acted = false;                // in a fight, after this round's skill
    int64_t quantity = 0;              // pack entries of the item's id
};

// What the refusal ladder reads besides the skill.
struct BarUseState {
    int64_t mp = 0;
    bool in_combat = false;
    bool acted = false;  // a skill was used this round
};

// The refusal ladder for a skill on the bar, in its order: cooling down, already acted this round in a
// fight, short of mana; none when the use may go ahead.
std::optional<std::string> bar_skill_refusal(const Skill& skill, const BarUseState& state);
// The slot a number key uses (0..9), or none (the keypad's digits are movement, never slots).
std::optional<int> hotkey_slot(SDL_Keycode key);
// "1" ... "10" for the first ten slots, "Extra" for the last five.
std::string slot_label(int slot);

class SkillBar {
public:
    static constexpr int MAX_SKILLS = 15;

    SkillBar(GameServices& services, const SDL_Rect& panel, std::map<int, BarEntry> assigned = {});

    SDL_Rect rect;
    std::vector<SkillButton> buttons;
    std::map<int, BarEntry> assigned_skills;
    // Set whenever the player changes the bar; a bar never changed may be filled by the recommendation.
    bool manual_mode = false;

    // Hover and press states (the left button held), and the buttons refreshed from the assignments.
    void update(int mouse_x, int mouse_y, bool left_down);
    void update_skills();
    // The saved bar: slot index as text -> {type: "skill", skill_id} or {type: "item", item_id}, and
    // "arranged" (the manual mode); and
    // back (skill_bar_state.cpp): a skill the character no longer knows, or an item whose data lost its
    // usable skills, leaves its slot empty.
    Json save_state() const;
    void restore_state(const Json& saved);
    // A left click: uses the button's entry; true when it was on a filled button.
    bool handle_click(int x, int y);
    // A number key: uses slots 1-9 and 0 when they hold something; true when taken.
    bool handle_hotkey(SDL_Keycode key);
    // Uses a bar entry (also the context menu's "Use"); true when something was used or aimed.
    bool use_entry(const BarEntry& entry);
    // A drop over the bar; true when a slot took it (or refused it with a reason).
    bool handle_skill_drop(int x, int y, const DragData& drag);
    // Puts a skill or item in a slot (0..14) with the "assigned" line; refuses passives with their reason.
    bool assign(int slot, const DragData& drag);
    void clear_slot(int slot);
    // Empties every slot holding the item.
    void remove_item_from_bar(const std::string& item_id);
    // Fills empty slots, in order, with the recommended loadout of the character's skills it knows now.
    void fill_from_recommendation();
    // A newly learned skill: onto the first empty slot, with the "assigned" line, while the bar is still
    // as the game filled it (never once the player has arranged it), unless it is passive or already
    // there or the bar is full. True when it was placed.
    bool place_learned_skill(const SkillPtr& skill);

    // The slot under a point, or none.
    std::optional<int> slot_at(int x, int y) const;
    SlotView slot_view(int slot) const;
    // The hovered filled button's tooltip lines (empty when none).
    std::vector<std::string> tooltip_lines() const;

    void draw(const Canvas& canvas);

private:
    bool use_item_entry(const BarEntry& entry);
    bool use_skill_entry(const SkillPtr& skill);
    bool acted_this_round() const;
    bool in_combat() const;

    GameServices& services_;
    int mouse_x_ = 0;
    int mouse_y_ = 0;
};

}  // namespace tw
