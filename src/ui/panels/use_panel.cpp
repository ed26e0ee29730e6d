/*
 * Turns the player's skills, spells and usable inventory items into a list, lays it out in a panel
 * and carries out the entry that is pressed. Data runs one way: use_panel_model gathers entries,
 * layout_use_panel gives them rectangles, and update, handle_event and render each rebuild both,
 * so no list is kept between calls. Rows hold pointers into the model they were laid out from,
 * which must therefore outlive the layout. Rectangles are stored unscrolled, and scroll_offset is
 * subtracted when hovering, pressing or painting. Closing is only asked for, through
 * close_requested.
 */
#include "ui/panels/use_panel.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "data/assets.hpp"
#include "data/item_type_registry.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_targeting.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

// Each pair is the bucket id that skill_display_bucket must return and the title shown for it.
// Table order is the order of the sections on screen.
constexpr const char* SKILL_BUCKETS[][2] = {{"damage", "Damage"}, {"healing", "Healing"}, {"buff", "Buff"}, {"debuff", "Debuff"}};
// The types are compared with upper-cased item types, so a new row must be written in capitals.
// Row order is section order.
constexpr const char* ITEM_SECTIONS[][2] = {{"POTION", "Potions"}, {"SCROLL", "Scrolls"}, {"WAND", "Wands"},
                                            {"STAFF", "Staves"},   {"ORB", "Orbs"},       {"", "Other"}};
constexpr int HEADING_H = 22;
constexpr int SUBHEADING_H = 18;
constexpr int CANCEL_W = 100;
constexpr int CANCEL_H = 30;
constexpr Color CANCEL_FILL = rgb(170, 50, 50);
constexpr Color CANCEL_HOVER = rgb(200, 60, 60);

// Without a combat manager the player counts as out of a fight.
bool in_fight(GameServices& game) {
    CombatManager* combat = game.combat();
    return combat && combat->in_combat;
}

// The flag for a used skill counts only while a fight runs, so a value left over from an earlier
// round cannot block a use outside one.
bool acted(GameServices& game) {
    CombatManager* combat = game.combat();
    return combat && combat->in_combat && combat->skill_used_this_round;
}

// Goes over the skills once per bucket, so sections come out in table order whatever the order of
// the input. A bucket with no skills yields no section.
std::vector<UseSection> skill_sections(const std::vector<SkillPtr>& skills) {
    std::vector<UseSection> out;
    for (const auto& [bucket, title] : SKILL_BUCKETS) {
        UseSection s{title, {}};
        std::vector<SkillPtr> list;
        for (const SkillPtr& k : skills)
            if (skill_display_bucket(k->skill_type) == std::optional<std::string>(bucket)) list.push_back(k);
        // Lower required level comes first and the name decides between equals: a level 1 "Zap"
        // precedes a level 3 "Arc". Skills equal in both keep their input order.
        std::stable_sort(list.begin(), list.end(), [](const SkillPtr& a, const SkillPtr& b) {
            return std::tie(a->required_level, a->name) < std::tie(b->required_level, b->name);
        });
        for (const SkillPtr& k : list) s.entries.push_back({false, k->name, k, {}, k->ticks_remaining});
        if (!s.entries.empty()) out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

// Builds the label in steps: "Scroll of Fire" of type SCROLL at level 3 with a count of 2 becomes
// "Fire L3 x2". A count of 1 gets no suffix.
std::string use_item_label(const std::string& name, const std::string& item_type, int64_t level, int count) {
    std::string shown = name;
    // Lower case is used for the comparison alone, and the cut is made on the original text so the
    // rest keeps its capitals. The prefix is 10 characters long, hence substr(10).
    if (to_upper(item_type) == "SCROLL" && to_lower(shown).rfind("scroll of ", 0) == 0) shown = shown.substr(10);
    shown = cap_first(shown) + " L" + std::to_string(level);
    if (count > 1) shown += " x" + std::to_string(count);
    return shown;
}

// Missing services shorten the result instead of failing: no player gives an empty model, no skill
// manager leaves out skills and spells, and no assets leaves out the items.
UseModel use_panel_model(GameServices& game) {
    UseModel m;
    Player* player = game.player();
    if (!player) return m;
    m.acted = acted(game);
    if (SkillManager* skills = game.skill_manager()) {
        // Slot 0 takes skills and slot 1 spells; a skill of another category is left out.
        std::vector<SkillPtr> by_category[2];
        for (const SkillPtr& k : skills->entity_skill_instances(Entity(player))) {
            // Skills above the player's level are hidden, not greyed out. A skill without a
            // display bucket would match no section, so it is dropped here too.
            if (!k || k->required_level > player->level || !skill_display_bucket(k->skill_type)) continue;
            if (k->category == CATEGORY_SKILL) by_category[0].push_back(k);
            else if (k->category == CATEGORY_SPELL) by_category[1].push_back(k);
        }
        m.skills = skill_sections(by_category[0]);
        m.spells = skill_sections(by_category[1]);
    }
    AssetManager* assets = game.assets();
    if (!assets) return m;
    ItemSkillManager* item_skills = game.item_skill_manager();
    // One line of the item list while it is being counted. The id is that of the first inventory
    // entry found, and it is the one a press will use.
    struct Stack {
        std::string id, name, type;
        int64_t level = 1;
        int count = 0;
        std::optional<StackKey> key;
        int64_t cooldown = 0;
    };
    std::vector<Stack> stacks;
    for (const RecordPtr& entry : player->inventory) {
        std::string id = get_item_id(entry);
        RecordPtr data = id.empty() ? nullptr : assets->get_item_data(id);
        if (!data) continue;
        std::string type = to_upper(get_str(*data, "item_type"));
        if (!is_usable_type(*assets, type) || !perceives_item(*player, *data)) continue;
        std::optional<StackKey> key = consumable_stack_key(*data);
        // Items with a stack key merge when their keys are equal, even if their ids differ; items
        // without one merge only on the same id.
        auto same = std::find_if(stacks.begin(), stacks.end(), [&](const Stack& s) { return key ? s.key == key : s.id == id; });
        // A further match raises the count alone; name, level and cooldown stay those of the first
        // entry.
        if (same != stacks.end()) {
            ++same->count;
            continue;
        }
        // The display data supplies only the name. Type, level, stack key and cooldown come from
        // the item's own data.
        std::optional<Json> shown = assets->get_item_display_data(id, player);
        stacks.push_back({id, item_name(shown ? *shown : *data, id), type, consumable_level(*data), 1, key,
                          item_skills ? item_skills->category_cooldown_remaining(*data) : 0});
    }
    for (const auto& [type, title] : ITEM_SECTIONS) {
        // Pointers into stacks are valid here because the vector no longer grows once the
        // inventory loop is done.
        std::vector<const Stack*> list;
        for (const Stack& s : stacks) {
            bool known = false;
            for (const auto& [t, unused] : ITEM_SECTIONS) known = known || (*t && s.type == t);
            // A row with a type takes exactly that type, while the row without one takes the
            // stacks that no typed row claims. Each stack thus lands in one section.
            if (*type ? s.type == type : !known) list.push_back(&s);
        }
        // The order ignores case and puts lower levels first among equal names. make_tuple stores
        // the lowered names, which are temporaries that std::tie could not bind to.
        std::stable_sort(list.begin(), list.end(), [](const Stack* a, const Stack* b) {
            return std::make_tuple(to_lower(a->name), a->level) < std::make_tuple(to_lower(b->name), b->level);
        });
        UseSection section{title, {}};
        for (const Stack* s : list)
            section.entries.push_back({true, use_item_label(s->name, s->type, s->level, s->count), nullptr, s->id, s->cooldown});
        if (!section.entries.empty()) m.items.push_back(std::move(section));
    }
    return m;
}

// Places rows downwards with one running y, as if nothing were scrolled. The entry pointers refer
// to the caller's model, so that model must stay alive and unchanged while the layout is used.
UseLayout layout_use_panel(const UseModel& model, const SDL_Rect& panel) {
    UseLayout lay;
    // The 85 taken from the height is 35 above for the title and 50 below for the button. A panel
    // of 260 by 768 at the origin gets content from y 35 to 718 and a button at x 80, y 728. Tiny
    // panels clamp to zero size.
    lay.content = SDL_Rect{panel.x + 10, panel.y + 35, std::max(0, panel.w - 20), std::max(0, panel.h - 85)};
    lay.cancel = SDL_Rect{panel.x + (panel.w - CANCEL_W) / 2, panel.y + panel.h - 10 - CANCEL_H, CANCEL_W, CANCEL_H};
    int y = lay.content.y;
    int left = lay.content.x, right = lay.content.x + lay.content.w;
    auto heading = [&](const std::string& text, UseRow::Kind kind, int h) {
        lay.rows.push_back({kind, text, SDL_Rect{left, y, right - left, h}, nullptr});
        y += h;
    };
    auto entries = [&](const UseSection& s) {
        heading(s.title, UseRow::Kind::subheading, SUBHEADING_H);
        for (const UseEntry& e : s.entries) {
            // Entries are indented 15 on the left and 10 on the right, so a content width of 240
            // leaves 215. The width never drops below 1.
            lay.rows.push_back({UseRow::Kind::entry, e.label, SDL_Rect{left + 15, y, std::max(1, right - 10 - (left + 15)), USE_ENTRY_H}, &e});
            // The pitch exceeds the entry height by 2, and a press in that gap hits no entry.
            y += USE_ENTRY_PITCH;
        }
    };
    if (!model.skills.empty()) {
        heading("Skills", UseRow::Kind::heading, HEADING_H);
        for (const UseSection& s : model.skills) entries(s);
    }
    if (!model.spells.empty()) {
        if (!model.skills.empty()) y += 5;
        heading("Spells", UseRow::Kind::heading, HEADING_H);
        for (const UseSection& s : model.spells) entries(s);
    }
    if (!model.items.empty()) y += 5;
    for (const UseSection& s : model.items) entries(s);
    // Measured from the top of the content to the end of the last row's pitch: one skill section
    // with two entries gives 22 + 18 + 2 * 25 = 90.
    lay.content_height = y - lay.content.y;
    return lay;
}

// Zero when the content fits, which callers also take to mean that there is no scrollbar.
int max_use_scroll(const UseLayout& layout) { return std::max(0, layout.content_height - layout.content.h); }

// Carries out one entry and answers whether the panel should close. The checks run in order, so a
// skill that is both cooling down and blocked by the round reports its cooldown.
UseOutcome use_panel_entry(GameServices& game, const UseEntry& entry) {
    if (entry.is_item) {
        game.perform_action("use_item:" + entry.item_id);
        return UseOutcome::closes;
    }
    Player* player = game.player();
    if (!entry.skill || !player) return UseOutcome::stays;
    Skill& skill = *entry.skill;
    // Reads the skill itself and not entry.cooldown, which is a copy made when the model was
    // built.
    if (skill.ticks_remaining > 0) {
        game.add_message(skill.name + " is on cooldown (" + std::to_string(skill.ticks_remaining) + " ticks remaining).");
        return UseOutcome::stays;
    }
    if (acted(game)) {
        game.add_message("You've already acted this round.");
        return UseOutcome::stays;
    }
    Entity me(player);
    // Lock picking is settled before the target type is looked at, because it goes to the item
    // manager and not through self-use or aiming.
    if (skill.effect == EFFECT_PICK_LOCK || skill.skill_type == EFFECT_PICK_LOCK) {
        if (ItemManager* items = game.item_manager()) items->activate_pick_lock_skill(skill.name);
        return UseOutcome::stays;
    }
    if (skill.target_type == TARGET_SELF) {
        if (in_fight(game)) {
            // In a fight the use has to pass through the combat manager, and a refusal there gets
            // a general message. The panel closes whether or not the use succeeded.
            CombatManager* combat = game.combat();
            if (!combat || !combat->player_use_skill_immediate(skill, me)) game.add_message("Could not use " + skill.name + ".");
        } else {
            // Out of a fight the skill's own refusal (mana, a lockout) says why it could not be used.
            use_skill_or_say_why(game, skill, me);
        }
        return UseOutcome::closes;
    }
    SkillTargeting* targeting = game.skill_targeting();
    // A skill centred on its caster needs no click on the map, so it is cast at once and the panel
    // closes.
    if (targeting && SkillTargeting::is_caster_centred(skill)) {
        targeting->cast_caster_centred(entry.skill);
        return UseOutcome::closes;
    }
    game.add_message("Click on a target to use " + skill.name + ".");
    if (targeting) targeting->activate(entry.skill);
    return UseOutcome::stays;
}

UseModel UsePanel::model() const { return services_ ? use_panel_model(*services_) : UseModel{}; }

// Leaves scroll_offset and the last pointer position as they are, so the list keeps its place.
void UsePanel::reset() {
    tooltip.reset();
    dragging_scrollbar = false;
    close_requested = false;
}

// Stores the pointer for later wheel events and for the Cancel highlight, then finds the entry
// under it. With no entry there, the tooltip receives an empty subject.
void UsePanel::update(int mouse_x, int mouse_y, uint64_t now_ms) {
    mouse_x_ = mouse_x;
    mouse_y_ = mouse_y;
    UseModel m = model();
    UseLayout lay = layout_use_panel(m, rect_);
    // The list may have become shorter since the last call, which would leave the offset past its
    // end.
    scroll_offset = std::clamp(scroll_offset, 0, max_use_scroll(lay));
    HoverSubject over;
    // Rows scrolled out of the content still have rectangles, which can lie under the title or the
    // button. This test keeps them from being hovered.
    if (contains(lay.content, mouse_x, mouse_y))
        for (const UseRow& row : lay.rows) {
            SDL_Rect r{row.rect.x, row.rect.y - scroll_offset, row.rect.w, row.rect.h};
            if (row.entry && contains(r, mouse_x, mouse_y))
                over = row.entry->is_item ? HoverSubject::item(row.entry->item_id) : HoverSubject::of_skill(row.entry->skill);
        }
    tooltip.update(over, now_ms);
}

// Centres the visible part on the pointer's share of the track. With 400 visible of 1000 and a
// press 200 down, 0.5 * 1000 - 200 gives an offset of 300, of at most 600; a press at the top
// gives -200, clamped to 0.
void UsePanel::scroll_to_pointer(const UseLayout& lay, int y) {
    int most = max_use_scroll(lay);
    if (most <= 0 || lay.content.h <= 0) return;
    double frac = static_cast<double>(y - lay.content.y) / lay.content.h;
    scroll_offset = std::clamp(static_cast<int>(frac * lay.content_height - lay.content.h / 2.0), 0, most);
}

bool UsePanel::handle_event(const SDL_Event& event) {
    UseModel m = model();
    UseLayout lay = layout_use_panel(m, rect_);
    int most = max_use_scroll(lay);
    SDL_Rect bar{lay.content.x + lay.content.w - USE_SCROLLBAR_W, lay.content.y, USE_SCROLLBAR_W, lay.content.h};
    switch (event.type) {
        case SDL_MOUSEWHEEL:
            // The position comes from the last update or motion event, so one of them must have
            // run before the wheel can count as over the panel.
            if (!contains(rect_, mouse_x_, mouse_y_)) return false;
            scroll_offset = std::clamp(scroll_offset - event.wheel.y * USE_SCROLL_STEP, 0, most);
            return true;
        case SDL_MOUSEMOTION:
            mouse_x_ = event.motion.x;
            mouse_y_ = event.motion.y;
            // Motion is taken only during a drag; otherwise it is passed on after the position has
            // been stored. A drag goes on when the pointer leaves the panel.
            if (!dragging_scrollbar) return false;
            scroll_to_pointer(lay, event.motion.y);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (!dragging_scrollbar) return false;
            dragging_scrollbar = false;
            return true;
        case SDL_MOUSEBUTTONDOWN: break;
        default: return false;
    }
    // Other buttons do nothing here, but a press over the panel is still taken so that it does not
    // reach what lies behind.
    if (event.button.button != SDL_BUTTON_LEFT) return contains(rect_, event.button.x, event.button.y);
    int x = event.button.x, y = event.button.y;
    if (!contains(rect_, x, y)) return false;
    if (contains(lay.cancel, x, y)) {
        close_requested = true;
        return true;
    }
    // The bar is tested before the rows, so a press where the two meet starts a drag and does not
    // use an entry.
    if (most > 0 && contains(bar, x, y)) {
        dragging_scrollbar = true;
        scroll_to_pointer(lay, y);
        return true;
    }
    if (!contains(lay.content, x, y) || !services_) return true;
    for (const UseRow& row : lay.rows) {
        SDL_Rect r{row.rect.x, row.rect.y - scroll_offset, row.rect.w, row.rect.h};
        if (!row.entry || !contains(r, x, y)) continue;
        UseEntry chosen = *row.entry;
        if (use_panel_entry(*services_, chosen) == UseOutcome::closes) close_requested = true;
        return true;
    }
    return true;
}

// Paints from the back forwards: panel, rows clipped to the content, the veil after the round's
// skill, then scrollbar and button outside that clip.
void UsePanel::render(const Canvas& canvas) {
    if (!canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    draw::fill_rect(r, rect_, colors::panel_bg);
    draw::frame_rect(r, rect_, colors::panel_border, 1);
    UseModel m = model();
    UseLayout lay = layout_use_panel(m, rect_);
    int most = max_use_scroll(lay);
    scroll_offset = std::clamp(scroll_offset, 0, most);
    if (canvas.text) canvas.text->draw_centered(USE_PANEL_TITLE, rect_.x + rect_.w / 2, rect_.y + 8, colors::text_heading, font_sizes::normal);
    SDL_Rect old_clip;
    bool had_clip = SDL_RenderIsClipEnabled(r);
    SDL_RenderGetClipRect(r, &old_clip);
    SDL_RenderSetClipRect(r, &lay.content);
    if (m.empty() && canvas.text)
        canvas.text->draw("You have nothing to use.", lay.content.x + 4, lay.content.y + 4, colors::text_disabled, font_sizes::small);
    for (const UseRow& row : lay.rows) {
        SDL_Rect rr{row.rect.x, row.rect.y - scroll_offset, row.rect.w, row.rect.h};
        // Skips rows wholly above or below the content. Without a text cache no row is drawn, not
        // even its box.
        if (rr.y + rr.h < lay.content.y || rr.y > lay.content.y + lay.content.h || !canvas.text) continue;
        TextCache& t = *canvas.text;
        if (row.kind == UseRow::Kind::heading) {
            t.draw(row.text, rr.x, rr.y + 2, colors::text_highlight, font_sizes::small, true);
            continue;
        }
        if (row.kind == UseRow::Kind::subheading) {
            t.draw(row.text, rr.x + 4, rr.y + 1, colors::light_gray, font_sizes::small);
            continue;
        }
        bool cooling = row.entry && row.entry->cooldown > 0;
        draw::fill_rect(r, rr, cooling ? colors::dark_gray : colors::button_normal);
        draw::frame_rect(r, rr, colors::border, 1);
        // The label loses one byte at a time from its end until it fits with 4 pixels free on both
        // sides, and at least one byte remains.
        std::string label = row.text;
        while (label.size() > 1 && t.measure(label, font_sizes::small).x > rr.w - 8) label.pop_back();
        t.draw(label, rr.x + 4, rr.y + (rr.h - t.line_height(font_sizes::small)) / 2,
               cooling ? colors::text_disabled : colors::text_normal, font_sizes::small);
        // The veil goes over the finished label and the number over the veil, so the count stays
        // bright.
        if (cooling) {
            draw::fill_rect(r, rr, rgb(0, 0, 0, 110));
            t.draw_centered(std::to_string(row.entry->cooldown), rr.x + rr.w / 2,
                            rr.y + (rr.h - t.line_height(font_sizes::small)) / 2, colors::yellow, font_sizes::small);
        }
    }
    // Drawn while the content clip is still set, so a single veil dims the whole list and nothing
    // else.
    if (m.acted) draw::fill_rect(r, lay.content, rgb(0, 0, 0, 140));
    // SDL reports an empty rectangle when no clip was set, so that case is restored by switching
    // clipping off.
    if (had_clip) SDL_RenderSetClipRect(r, &old_clip);
    else SDL_RenderSetClipRect(r, nullptr);
    if (most > 0) {
        SDL_Rect track{lay.content.x + lay.content.w - USE_SCROLLBAR_W, lay.content.y, USE_SCROLLBAR_W, lay.content.h};
        draw::fill_rect(r, track, colors::slot_bg);
        // The thumb's share of the track is the visible share of the content: 400 of 1000 gives
        // 160, and an offset of 300 out of 600 places it 120 down. It is kept at 20 or more so it
        // can still be grabbed.
        int thumb_h = std::max(20, lay.content.h * lay.content.h / std::max(1, lay.content_height));
        int thumb_y = track.y + (track.h - thumb_h) * scroll_offset / most;
        draw::fill_rect(r, SDL_Rect{track.x + 2, thumb_y, track.w - 4, thumb_h}, colors::mid_gray);
    }
    draw::fill_rect(r, lay.cancel, contains(lay.cancel, mouse_x_, mouse_y_) ? CANCEL_HOVER : CANCEL_FILL);
    if (canvas.text)
        canvas.text->draw_centered("Cancel", lay.cancel.x + lay.cancel.w / 2,
                                   lay.cancel.y + (lay.cancel.h - canvas.text->line_height(font_sizes::small)) / 2,
                                   colors::white, font_sizes::small);
}

}  // namespace tw
