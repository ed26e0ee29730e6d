/*
 * Turns what the pointer rests on into tooltip lines once the hover delay has passed. update()
 * compares the subject's key with the timer's, keeps a copy of a new subject, and formats it when
 * the timer reports ready. draw() converts the stored lines to tooltip lines and paints nothing
 * while there are none.
 */
#include "ui/widgets/tooltip_manager.hpp"

#include "data/utilities.hpp"
#include "skills/skill.hpp"
#include "skills/skill_readout.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

ReadoutLines skill_tooltip(GameServices* game, const Skill* skill) {
    if (!skill) return {{"No skill data", LineTone::plain}};
    if (!game) return {{skill->name, LineTone::title}};
    ReadoutLines out;
    std::vector<std::string> lines = format_skill_lines(*skill, *game, false);
    for (size_t i = 0; i < lines.size(); ++i) out.push_back({lines[i], i == 0 ? LineTone::title : LineTone::plain});
    return out;
}

}  // namespace

std::string HoverSubject::key() const {
    switch (kind) {
        case Kind::none: return "";
        case Kind::item_id: return "item:" + item_id;
        // The address keeps two skill objects with the same id apart, so moving between them
        // restarts the wait.
        case Kind::skill: return "skill:" + (skill ? skill->skill_id : std::string("?")) + "@" +
                                 std::to_string(reinterpret_cast<uintptr_t>(skill.get()));
        // A null record still gives a non-empty key, so it waits like other subjects and then
        // shows the fallback line.
        case Kind::record: return "record:" + std::to_string(reinterpret_cast<uintptr_t>(record.get()));
    }
    return "";
}

ReadoutLines format_hover_subject(GameServices* game, const HoverSubject& subject) {
    switch (subject.kind) {
        case HoverSubject::Kind::none: return {{"No information available", LineTone::plain}};
        case HoverSubject::Kind::item_id:
            if (!game) return {{"No item data available", LineTone::plain}};
            return item_tooltip_lines(*game, subject.item_id);
        case HoverSubject::Kind::skill: return skill_tooltip(game, subject.skill.get());
        case HoverSubject::Kind::record: break;
    }
    if (!subject.record || !subject.record->is_object()) return {{"No information available", LineTone::plain}};
    const Json& rec = *subject.record;
    std::string type = get_str(rec, "type");
    if (type == "skill" || type == "spell") {
        const Json* data = find_key(rec, "data");
        if (!data || !data->is_object()) return {{"No skill data", LineTone::plain}};
        Skill skill(*data);
        return skill_tooltip(game, &skill);
    }
    if (type == "item") {
        const Json* data = find_key(rec, "item_data");
        // A missing or null item_data falls back to data, so both record shapes end up in the same
        // formatter.
        if (!data || data->is_null()) data = find_key(rec, "data");
        if (!data || !data->is_object() || !game) return {{"No item data", LineTone::plain}};
        return item_record_tooltip_lines(*game, *data);
    }
    return {{"No information available", LineTone::plain}};
}

void TooltipManager::update(const HoverSubject& subject, uint64_t now_ms) {
    std::string key = subject.key();
    // This comparison must come before timer_.update() takes over the new key; afterwards the two
    // would match and the old subject would stay.
    if (key != timer_.key()) {
        subject_ = subject;
        lines_.reset();
    }
    bool ready = timer_.update(key, now_ms);
    // Formatting happens only while lines_ is unset, so a change inside the subject under an
    // unchanged key does not show until the wait starts again.
    if (ready && !lines_) lines_ = format_hover_subject(game_, subject_);
    if (!ready) lines_.reset();
}

void TooltipManager::reset() {
    timer_.reset();
    subject_ = {};
    lines_.reset();
}

std::vector<TooltipLine> to_tooltip_lines(const ReadoutLines& lines) {
    std::vector<TooltipLine> out;
    out.reserve(lines.size());
    for (const ReadoutLine& l : lines) {
        std::optional<Color> color;
        // Plain and title lines carry no colour of their own and take the box's default; the other
        // tones get theirs from line_color.
        if (l.tone != LineTone::plain && l.tone != LineTone::title) color = line_color(l, colors::text_highlight);
        out.push_back({l.text, color});
    }
    return out;
}

void TooltipManager::draw(const Canvas& canvas, SDL_Point pointer, int screen_width, int screen_height) const {
    if (!lines_ || lines_->empty()) return;
    draw_tooltip(canvas, to_tooltip_lines(*lines_), pointer, screen_width, screen_height);
}

}  // namespace tw
