/*
 * Gathers what the player can use and turns it into a small text panel. usable_now reads the live
 * state into a plain UseList, use_panel_lines flattens that into strings, and draw_use_panel lays
 * those strings out between a fixed title and a fixed closing hint. The list is a snapshot of
 * names and notes, so a change in cooldowns or charges shows once usable_now has run again.
 */
#include "ui/panels/use_panel.hpp"

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "items/item_skill_manager.hpp"
#include "skills/skill_manager.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

constexpr const char* SKILLS_HEADING = "Skills";
constexpr const char* ITEMS_HEADING = "Items";
constexpr int MARGIN = 10;
constexpr int TITLE_RULE_Y = 44;  // the rule under the title, as on the equipment panel

// Joins up to two parts with a comma: a cost of 5 mana with 3 ticks left gives "5 mana, ready in
// 3". A free skill that is ready gives an empty note, which use_panel_lines shows without
// brackets.
std::string skill_note(const Skill& skill) {
    std::string note;
    if (skill.resource_cost > 0)
        note = std::to_string(skill.resource_cost) + (skill.costs_mana() ? " mana" : " " + skill.resource_type.value_or("cost"));
    if (skill.ticks_remaining > 0) {
        if (!note.empty()) note += ", ";
        note += "ready in " + std::to_string(skill.ticks_remaining);
    }
    return note;
}

}  // namespace

UseList usable_now(Player& player, SkillManager* skills, ItemSkillManager* item_skills) {
    UseList list;
    if (skills) {
        for (const SkillPtr& skill : skills->entity_skill_instances(Entity(player)))
            if (skill && !skill->is_passive()) list.skills.push_back({skill->name, skill_note(*skill)});
    }
    for (const RecordPtr& item : player.inventory) {
        if (!item || !is_truthy(*item, "skills")) continue;
        std::string name = get_str(*item, "name");
        if (name.empty()) name = get_item_id(item);
        std::string note;
        if (item_skills) {
            std::string id = get_item_id(item);
            // A blocking reason takes the place of the uses count. With no reason and a count of
            // zero or less the note stays empty; without item_skills the item is still listed,
            // just with no note.
            if (std::optional<std::string> reason = item_skills->use_block_reason(id)) note = *reason;
            else if (int64_t uses = item_skills->get_current_charges(id); uses > 0)
                note = std::to_string(uses) + (uses == 1 ? " use" : " uses");
        }
        list.items.push_back({cap_first(name), note});
    }
    return list;
}

std::vector<std::string> use_panel_lines(const UseList& list) {
    std::vector<std::string> lines{USE_PANEL_TITLE};
    auto section = [&lines](const char* heading, const std::vector<UseEntry>& entries) {
        if (entries.empty()) return;
        lines.push_back(heading);
        for (const UseEntry& e : entries) lines.push_back(e.note.empty() ? e.name : e.name + " (" + e.note + ")");
    };
    if (list.empty()) {
        lines.push_back(USE_NOTHING_LINE);
    } else {
        section(SKILLS_HEADING, list.skills);
        section(ITEMS_HEADING, list.items);
    }
    lines.push_back(USE_CLOSE_LINE);
    return lines;
}

void draw_use_panel(const Canvas& canvas, const SDL_Rect& panel, const UseList& list) {
    if (!canvas.renderer || !canvas.text) return;
    TextCache& text = *canvas.text;
    const int cx = panel.x + panel.w / 2;
    const int width = panel.w - 2 * MARGIN;
    text.draw_centered(USE_PANEL_TITLE, cx, panel.y + 10, colors::text_heading, font_sizes::large, true);
    draw::line(canvas.renderer, panel.x + MARGIN, panel.y + TITLE_RULE_Y, panel.x + panel.w - MARGIN,
               panel.y + TITLE_RULE_Y, colors::border);

    const int size = font_sizes::small;
    const int line_h = text.line_height(size);
    // The hint's row is fixed from the panel's bottom edge first, because put tests each row
    // against it.
    const int close_y = panel.y + panel.h - MARGIN - line_h;
    int y = panel.y + TITLE_RULE_Y + 8;
    // Long names wrap; lines that would run into the closing hint are left out.
    auto put = [&](const std::string& line, Color color, bool bold) {
        auto measure = [&text, size, bold](std::string_view s) { return text.measure(s, size, bold).x; };
        for (const std::string& part : wrap_message(line, width, measure)) {
            // y does not advance when a row fails to fit, so the rows after it, all of the same
            // height, are dropped too.
            if (y + line_h > close_y) return;
            text.draw(part, panel.x + MARGIN, y, color, size, bold);
            y += line_h;
        }
    };
    std::vector<std::string> lines = use_panel_lines(list);
    // The title and the closing hint have their own places; the rest fills the space between.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Headings are recognised by their text, so these must be the same constants
        // use_panel_lines pushes.
        bool heading = line == SKILLS_HEADING || line == ITEMS_HEADING;
        // The half-row gap separates a second section from the first; at i == 1 the heading sits
        // directly under the rule.
        if (heading && i > 1) y += line_h / 2;
        put(line, heading ? colors::text_highlight : colors::text_normal, heading);
    }
    text.draw_centered(USE_CLOSE_LINE, cx, close_y, colors::text_disabled, size);
}

}  // namespace tw
