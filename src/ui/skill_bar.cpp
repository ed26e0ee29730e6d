/*
 * Keeps a map from slot to skill or item, and turns clicks, number keys and drops into uses or
 * changes of that map. The map is the authority: each button carries a copy of its entry, which
 * update_skills refreshes after a change and on every update. A use passes the pause check in
 * use_entry, then splits into an item path, which ends in a "use_item:" action, and a skill path,
 * which checks the refusals before it casts or starts aiming. Drawing and tooltips read the hover
 * flags set by the last update, and get cooldown, blocks and counts from slot_view.
 */
#include "ui/skill_bar.hpp"

#include <algorithm>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/control_gate.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "rules/item_skill_types.hpp"
#include "services/game_services.hpp"
#include "combat/combat_ai.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_readout.hpp"
#include "skills/skill_targeting.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

constexpr int HOTKEY_SIZE = 14;
constexpr int NAME_SIZE = 11;
constexpr int NAME_TOP = 12;  // the name's centre line below the button's top
constexpr int COOLDOWN_SIZE = 20;
constexpr size_t NAME_CHARS = 6;
constexpr Uint8 COOLDOWN_WASH = 128;
constexpr Uint8 ACTED_WASH = 140;
const Color ITEM_FILL = rgb(40, 110, 50);

// Counts bytes and adds the dots after the cut: "Fireball" becomes "Fireba...".
std::string short_name(const std::string& name) {
    return name.size() > NAME_CHARS ? name.substr(0, NAME_CHARS) + "..." : name;
}

// The first attachment of an item, when it can be read.
std::optional<ItemSkill> first_item_skill(const Json& item) {
    std::vector<std::optional<ItemSkill>> skills = item_skills_of(item);
    if (skills.empty()) return std::nullopt;
    return skills.front();
}

// Looks only at whether the record's list holds something, not whether its entries can be read;
// assign checks that separately through first_item_skill.
bool has_attached_skills(const Json& item) {
    const Json* skills = find_key(item, "skills");
    return skills && is_truthy(*skills);
}

}  // namespace

std::string BarEntry::name() const {
    // A skill takes precedence; an item without a record, or whose record has no name, falls
    // through to "Item".
    if (skill) return skill->name;
    std::string n = item_data ? get_str(*item_data, "name") : "";
    return n.empty() ? "Item" : cap_first(n);
}

std::optional<std::string> bar_skill_refusal(const Skill& skill, const BarUseState& state) {
    if (skill.ticks_remaining > 0)
        return skill.name + " is on cooldown (" + std::to_string(skill.ticks_remaining) + " ticks remaining).";
    // Both flags are needed: outside a fight the round limit does not apply, whatever acted says.
    if (state.in_combat && state.acted) return std::string("You've already acted this round.");
    // Only a cost in MP is checked, in either letter case. A cost equal to what is left passes:
    // with 5 MP a cost of 5 is allowed and 6 is refused.
    if (skill.resource_type && to_lower(*skill.resource_type) == "mp" && skill.resource_cost > state.mp)
        return "Not enough MP to use " + skill.name + " (need " + std::to_string(skill.resource_cost) + ", have " +
               std::to_string(state.mp) + ").";
    return std::nullopt;
}

std::optional<int> hotkey_slot(SDL_Keycode key) {
    // The digit keycodes are consecutive, so the difference is the slot: SDLK_4 gives 3. Zero
    // comes before 1 in that order but belongs to the tenth slot, hence its own case.
    if (key >= SDLK_1 && key <= SDLK_9) return static_cast<int>(key - SDLK_1);
    if (key == SDLK_0) return 9;
    return std::nullopt;
}

std::string slot_label(int slot) { return slot < 10 ? std::to_string(slot + 1) : "Extra"; }

SkillBar::SkillBar(GameServices& services, const SDL_Rect& panel, std::map<int, BarEntry> assigned)
    : rect(panel), assigned_skills(std::move(assigned)), services_(services) {
    // One rectangle per slot is expected here, since the loop indexes the list up to MAX_SKILLS
    // without checking its length. The buttons made here stay for the bar's life, and the other
    // methods index them by slot.
    std::vector<SDL_Rect> rects = skill_bar_slot_rects(panel);
    for (int i = 0; i < MAX_SKILLS; ++i) {
        SkillButton b;
        b.rect = rects[static_cast<size_t>(i)];
        b.hotkey = skill_bar_hotkey(i);
        buttons.push_back(b);
    }
    update_skills();
}

void SkillBar::update_skills() {
    for (int i = 0; i < MAX_SKILLS; ++i) {
        auto it = assigned_skills.find(i);
        // A slot missing from the map gets a blank entry, which is how a cleared slot also
        // disappears from its button.
        buttons[static_cast<size_t>(i)].entry = it == assigned_skills.end() ? BarEntry{} : it->second;
    }
}

void SkillBar::update(int mouse_x, int mouse_y, bool left_down) {
    mouse_x_ = mouse_x;
    mouse_y_ = mouse_y;
    // Refreshing here as well picks up changes made straight to the public map.
    update_skills();
    for (SkillButton& b : buttons) {
        b.hovered = contains(b.rect, mouse_x, mouse_y);
        // Affects only the look of the button; the use itself comes through handle_click.
        b.pressed = b.hovered && left_down;
    }
}

std::optional<int> SkillBar::slot_at(int x, int y) const {
    for (int i = 0; i < MAX_SKILLS; ++i)
        if (contains(buttons[static_cast<size_t>(i)].rect, x, y)) return i;
    return std::nullopt;
}

bool SkillBar::handle_click(int x, int y) {
    std::optional<int> slot = slot_at(x, y);
    if (!slot) return false;
    auto it = assigned_skills.find(*slot);
    if (it == assigned_skills.end() || it->second.empty()) return false;
    // A copy, so the entry stays valid if using it changes the map, for instance by emptying this
    // slot.
    BarEntry entry = it->second;
    use_entry(entry);
    // True means the click landed on a filled slot, even when the use was refused; the result of
    // use_entry is dropped. An empty slot returns false, so the caller can treat the click as not
    // taken.
    return true;
}

bool SkillBar::handle_hotkey(SDL_Keycode key) {
    std::optional<int> slot = hotkey_slot(key);
    if (!slot) return false;
    auto it = assigned_skills.find(*slot);
    if (it == assigned_skills.end() || it->second.empty()) return false;
    BarEntry entry = it->second;
    use_entry(entry);
    return true;
}

bool SkillBar::in_combat() const {
    CombatManager* combat = services_.combat();
    return combat && combat->in_combat;
}

bool SkillBar::acted_this_round() const {
    CombatManager* combat = services_.combat();
    return combat && combat->in_combat && combat->skill_used_this_round;
}

bool SkillBar::use_entry(const BarEntry& entry) {
    // While the clock is held (a menu, a prompt, the aim mode) the bar does nothing.
    if (TickManager* clock = services_.tick_manager(); clock && clock->is_paused()) return false;
    // The item flag is tested first, so an item entry never reaches the skill path, and
    // use_skill_entry can rely on a non-null skill.
    if (entry.item) return use_item_entry(entry);
    if (entry.skill) return use_skill_entry(entry.skill);
    return false;
}

bool SkillBar::use_item_entry(const BarEntry& entry) {
    Player* player = services_.player();
    if (entry.item_id.empty() || !services_.item_skill_manager() || !player) {
        services_.add_message("Cannot use this item.");
        return false;
    }
    // An assignment outlives the item it names, so possession is checked at each use.
    if (!player->has_item(entry.item_id)) {
        services_.add_message(entry.name() + " is no longer in your inventory.");
        return false;
    }
    // The carried record is preferred because it is the player's actual item; the one stored at
    // assignment is only a fallback.
    RecordPtr item = player->get_inventory_item(entry.item_id);
    if (!item) item = entry.item_data;
    if (!item || !has_attached_skills(*item)) {
        services_.add_message("This item has no usable skills.");
        return false;
    }
    // The pack's own use path: the block reasons, firing a self skill, aiming a targeted one.
    return services_.perform_action("use_item:" + entry.item_id);
}

bool SkillBar::use_skill_entry(const SkillPtr& skill) {
    Player* player = services_.player();
    if (!player) return false;
    // Taken once, so the refusal check and the choice of cast path below see the same combat
    // state.
    BarUseState state{player->current_mp, in_combat(), acted_this_round()};
    if (std::optional<std::string> reason = bar_skill_refusal(*skill, state)) {
        services_.add_message(*reason);
        return false;
    }
    Entity me(player);
    // Tested before the target type, so a lock-picking skill goes to the item manager whatever
    // target it declares.
    if (skill->effect == EFFECT_PICK_LOCK) {
        ItemManager* items = services_.item_manager();
        return items && items->activate_pick_lock_skill(skill->name);
    }
    // A self skill needs no aiming. In a fight it goes through the combat manager, otherwise it is
    // used directly.
    if (skill->target_type == TARGET_SELF) {
        if (state.in_combat) {
            CombatManager* combat = services_.combat();
            return combat && combat->player_use_skill_immediate(*skill, me);
        }
        return use_skill_or_say_why(services_, *skill, me);
    }
    SkillTargeting* targeting = services_.skill_targeting();
    if (!targeting) return false;
    // Must come before the general enemy case, which would make the player pick a target for a
    // skill that is centred on the caster.
    if (skill->target_type == TARGET_ENEMY && SkillTargeting::is_caster_centred(*skill))
        return targeting->cast_caster_centred(skill);
    if (skill->target_type == TARGET_ENEMY || skill->target_type == TARGET_ALLY) {
        services_.add_message("Click on a target for " + skill->name + ".");
        targeting->activate(skill);
        // Here true means that aiming has begun; nothing has been cast yet.
        return true;
    }
    services_.add_message(skill->name + " can't be used from the skill bar.");
    return false;
}

bool SkillBar::handle_skill_drop(int x, int y, const DragData& drag) {
    if (drag.type != "skill" && drag.type != "item") return false;
    std::optional<int> slot = slot_at(x, y);
    if (!slot) return false;
    // The result is ignored on purpose of the return value: a drop on a slot counts as taken even
    // when assign refuses it with a message.
    assign(*slot, drag);
    return true;
}

// Every check comes before the first write, so a refused drag leaves the slot's old entry and
// manual_mode as they were.
bool SkillBar::assign(int slot, const DragData& drag) {
    if (slot < 0 || slot >= MAX_SKILLS) return false;
    if (drag.type == "skill") {
        if (!drag.skill) return false;
        // A skill type without a display bucket is treated as passive; the two automatic fills
        // skip such skills by the same test.
        if (!skill_display_bucket(drag.skill->skill_type)) {
            services_.add_message(drag.skill->name + " is passive -- it's always on, nothing to put on the bar.");
            return false;
        }
        assigned_skills[slot] = BarEntry::of_skill(drag.skill);
    } else if (drag.type == "item") {
        if (drag.item_id.empty() || !drag.item_data) return false;
        BarEntry entry = BarEntry::of_item(drag.item_id, drag.item_data);
        if (!has_attached_skills(*drag.item_data)) {
            services_.add_message("This item has no usable skills.");
            return false;
        }
        // Only the first attachment decides: an item whose first skill is passive is refused even
        // if a later one is active.
        std::optional<ItemSkill> first = first_item_skill(*drag.item_data);
        if (first && first->target_type == SkillTargetType::PASSIVE) {
            services_.add_message(entry.name() + " has no active use -- it works while equipped.");
            return false;
        }
        if (!first) {
            services_.add_message("This item has no usable skills.");
            return false;
        }
        assigned_skills[slot] = entry;
    } else {
        return false;
    }
    // From here on place_learned_skill leaves the bar alone.
    manual_mode = true;
    update_skills();
    services_.add_message(assigned_skills[slot].name() + " assigned to skill slot " + slot_label(slot));
    return true;
}

void SkillBar::clear_slot(int slot) {
    assigned_skills.erase(slot);
    // Emptying a slot counts as arranging the bar, even if it held nothing, so a newly learned
    // skill won't fill the gap.
    manual_mode = true;
    update_skills();
}

void SkillBar::remove_item_from_bar(const std::string& item_id) {
    for (auto it = assigned_skills.begin(); it != assigned_skills.end();) {
        // Erasing invalidates the iterator, so the loop continues from the one erase returns. The
        // same item may sit in several slots, and all of them go. manual_mode is left alone.
        if (it->second.item && it->second.item_id == item_id) it = assigned_skills.erase(it);
        else ++it;
    }
    update_skills();
}

void SkillBar::fill_from_recommendation() {
    SkillManager* manager = services_.skill_manager();
    Player* player = services_.player();
    if (!manager || !player) return;
    Entity me(player);
    std::vector<SkillPtr> known = manager->entity_skill_instances(me);
    std::set<std::string> picks = recommend_hotbar(known, me, services_);
    // The slot only moves forward, and skills are placed in the order they are known, not ranked
    // by the recommendation. With slots 0 and 2 taken, three picks land in 1, 3 and 4. manual_mode
    // stays as it was, so later learned skills can still be added.
    int slot = 0;
    for (const SkillPtr& s : known) {
        if (!picks.count(s->skill_id) || !skill_display_bucket(s->skill_type)) continue;
        while (slot < MAX_SKILLS && assigned_skills.count(slot)) ++slot;
        if (slot >= MAX_SKILLS) break;
        assigned_skills[slot] = BarEntry::of_skill(s);
    }
    update_skills();
}

bool SkillBar::place_learned_skill(const SkillPtr& skill) {
    if (manual_mode || !skill || !skill_display_bucket(skill->skill_type)) return false;
    // Compares ids rather than pointers, so another instance of the same skill also counts as
    // already present.
    for (const auto& [slot, entry] : assigned_skills)
        if (entry.skill && entry.skill->skill_id == skill->skill_id) return false;
    for (int slot = 0; slot < MAX_SKILLS; ++slot) {
        auto it = assigned_skills.find(slot);
        // A slot is free when it is missing from the map or holds a blank entry.
        if (it != assigned_skills.end() && !it->second.empty()) continue;
        assigned_skills[slot] = BarEntry::of_skill(skill);
        update_skills();
        services_.add_message(skill->name + " assigned to skill slot " + slot_label(slot));
        return true;
    }
    return false;
}

SlotView SkillBar::slot_view(int slot) const {
    SlotView v;
    v.kind = "empty";
    if (slot < 0 || slot >= MAX_SKILLS) return v;
    const SkillButton& b = buttons[static_cast<size_t>(slot)];
    v.hotkey = b.hotkey;
    // Set before the empty check, so empty slots are darkened along with the rest once the round's
    // skill is spent.
    v.acted = acted_this_round();
    auto it = assigned_skills.find(slot);
    if (it == assigned_skills.end() || it->second.empty()) return v;
    const BarEntry& e = it->second;
    v.name = e.name();
    Player* player = services_.player();
    if (e.item) {
        v.kind = "item";
        v.id = e.item_id;
        // Counts matching records, not a stack size within one: three records with this id give 3.
        if (player)
            for (const RecordPtr& rec : player->inventory)
                if (rec && get_str(*rec, "id") == e.item_id) ++v.quantity;
        return v;
    }
    v.kind = "skill";
    // Safe to dereference: the entry is neither empty nor an item, so it holds a skill.
    v.id = e.skill->skill_id;
    v.cooldown = e.skill->ticks_remaining;
    if (player) {
        v.blocked = blocks_ability(Entity(player), *e.skill);
        v.auto_use = is_auto_flagged(*player, *e.skill);
    }
    return v;
}

std::vector<std::string> SkillBar::tooltip_lines() const {
    for (int i = 0; i < MAX_SKILLS; ++i) {
        const SkillButton& b = buttons[static_cast<size_t>(i)];
        // Both the hover flag and the entry date from the last update or refresh, so the tip
        // follows the button as it was last shown.
        if (!b.hovered || b.entry.empty()) continue;
        std::vector<std::string> lines;
        if (b.entry.skill) {
            lines = format_skill_lines(*b.entry.skill, services_, false);
        } else {
            lines.push_back(b.entry.name());
            SlotView v = slot_view(i);
            // Zero is a normal case, since the slot keeps its item after the last one leaves the
            // pack.
            lines.push_back(v.quantity > 0 ? "Carried: " + std::to_string(v.quantity) : "Not carried");
        }
        // The slot's key, where it has one, closes the tip: the bar is meant to be played from the keyboard.
        if (std::string key = skill_bar_hotkey(i); !key.empty()) lines.push_back("Key: " + key);
        return lines;
    }
    return {};
}

namespace {

// A slot's name in small print, clipped to its button so a long name never runs into the next slot.
void draw_slot_name(SDL_Renderer* r, TextCache& text, const std::string& name, const SDL_Rect& button, int cx, Color color) {
    SDL_Rect old_clip;
    SDL_RenderGetClipRect(r, &old_clip);
    bool had_clip = SDL_RenderIsClipEnabled(r);
    SDL_Rect inner{button.x + 1, button.y + 1, button.w - 2, button.h - 2};
    SDL_RenderSetClipRect(r, &inner);
    int y = button.y + NAME_TOP - text.line_height(NAME_SIZE) / 2 + 4;
    // A name too wide for the button shows its start, not its middle.
    if (text.measure(name, NAME_SIZE).x > inner.w - 2) text.draw(name, inner.x + 1, y, color, NAME_SIZE);
    else text.draw_centered(name, cx, y, color, NAME_SIZE);
    // With clipping off, the saved rectangle is empty; setting it would hide later drawing, so
    // null is passed to turn clipping off again.
    if (had_clip) SDL_RenderSetClipRect(r, &old_clip);
    else SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace

void SkillBar::draw(const Canvas& canvas) {
    SDL_Renderer* r = canvas.renderer;
    if (!r) return;
    // The cooldown and acted washes are translucent and rely on blending; drawn without it they
    // would cover the button completely.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    draw::fill_rect(r, rect, colors::panel_bg);
    TextCache* text = canvas.text;
    for (int i = 0; i < MAX_SKILLS; ++i) {
        const SkillButton& b = buttons[static_cast<size_t>(i)];
        SlotView v = slot_view(i);
        int cx = b.rect.x + b.rect.w / 2;
        if (v.kind == "empty") {
            draw::fill_rect(r, b.rect, colors::panel_bg);
        } else if (v.kind == "item") {
            // The first match wins, so an item no longer carried stays grey even while hovered or
            // pressed.
            Color fill = v.quantity == 0 ? colors::dark_gray
                         : b.pressed     ? colors::button_pressed
                         : b.hovered     ? colors::button_hover
                                         : ITEM_FILL;
            draw::fill_rect(r, b.rect, fill);
            if (text) {
                draw_slot_name(r, *text, short_name(v.name), b.rect, cx, v.quantity == 0 ? colors::text_disabled : colors::text_normal);
                if (v.quantity > 0) {
                    std::string count = "x" + std::to_string(v.quantity);
                    SDL_Point size = text->measure(count, HOTKEY_SIZE);
                    text->draw(count, b.rect.x + b.rect.w - size.x - 3, b.rect.y + b.rect.h - size.y - 1,
                               colors::text_highlight, HOTKEY_SIZE);
                }
            }
        } else {
            // Cooldown and a block both grey the button, but only a block also dims the name.
            bool grey = v.blocked.has_value() || v.cooldown > 0;
            Color fill = grey ? colors::dark_gray
                         : b.pressed ? colors::button_pressed
                         : b.hovered ? colors::button_hover
                                     : colors::button_normal;
            draw::fill_rect(r, b.rect, fill);
            if (text)
                draw_slot_name(r, *text, short_name(v.name), b.rect, cx, v.blocked ? colors::text_disabled : colors::text_normal);
            if (v.cooldown > 0) {
                // Drawn over the fill and name but before the number and the auto-use mark, so
                // those two stay at full brightness.
                draw::fill_rect(r, b.rect, rgb(0, 0, 0, COOLDOWN_WASH));
                if (text) {
                    int h = text->line_height(COOLDOWN_SIZE);
                    text->draw_centered(std::to_string(v.cooldown), cx, b.rect.y + (b.rect.h - h) / 2, colors::yellow,
                                        COOLDOWN_SIZE);
                }
            }
            if (v.auto_use && text) {
                SDL_Point size = text->measure("A", HOTKEY_SIZE);
                text->draw("A", b.rect.x + b.rect.w - size.x - 3, b.rect.y + 1, colors::green, HOTKEY_SIZE);
            }
        }
        // The frame and hotkey follow the cooldown wash so it doesn't dim them.
        draw::frame_rect(r, b.rect, colors::border, 2);
        if (text && !v.hotkey.empty()) {
            int h = text->line_height(HOTKEY_SIZE);
            text->draw(v.hotkey, b.rect.x + 3, b.rect.y + b.rect.h - h - 1, colors::hotkey, HOTKEY_SIZE);
        }
        // Last of all, so it darkens the whole finished button, frame and hotkey included.
        if (v.acted) draw::fill_rect(r, b.rect, rgb(0, 0, 0, ACTED_WASH));
    }
}

}  // namespace tw
