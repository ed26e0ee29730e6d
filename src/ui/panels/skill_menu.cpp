/*
 * Lists the skills of the player's class and race in a scrolling window, from which they can be
 * put on the hotbar by drag or number key. Refreshing fetches the skills, sorts them into groups
 * and picks the recommended ones; layout then turns the groups into headings and tiles in
 * unscrolled window coordinates. Update, event handling and drawing each compute that layout anew
 * and subtract the scroll offset themselves, so they must agree on it. Assigning, dropping and
 * viewing a skill are left to callbacks, and each is skipped when unset.
 */
#include "ui/panels/skill_menu.hpp"

#include <algorithm>
#include <cctype>
#include <tuple>
#include <iostream>
#include <map>

#include "actors/player.hpp"
#include "persistence/user_prefs.hpp"
#include "services/game_services.hpp"
#include "combat/combat_ai.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_readout.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

constexpr int64_t MENU_MAX_LEVEL = 50;
constexpr int TITLE_SIZE = 20;
constexpr int NAME_SIZE = 13;
constexpr int SMALL_SIZE = 10;
constexpr int HINT_SIZE = 14;
constexpr int CLOSE_SIZE = 20;
constexpr int SCROLLBAR_WIDTH = 4;
constexpr int SCROLL_THUMB_MIN = 20;
constexpr size_t NAME_LIMIT = 10;  // longer names are cut to 9 characters and "."
const Color STAR_GOLD = rgb(255, 205, 60);
const Color CLOSE_RED = rgb(180, 40, 40);

std::string bucket_heading(std::string_view bucket) {
    std::string h(bucket);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    if (!h.empty()) h[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(h[0])));
    return h + ":";
}

// A name of 10 bytes stays whole; one of 11 becomes 9 bytes and a dot, so the result is never
// longer than 10.
std::string tile_name(const std::string& name) { return name.size() > NAME_LIMIT ? name.substr(0, 9) + "." : name; }

// Drops the fraction instead of rounding, so 7.9 shows as 7.
std::string number(double v) { return std::to_string(static_cast<int64_t>(v)); }

// "D:{min}-{max}", "H:{min}-{max}" and "{r}:{cost}", as the tile's bottom line shows them.
std::string tile_numbers(const Skill& s) {
    // Damage of 5 to 9 with a cost of 12 and no resource type gives "D:5-9 m:12". A skill whose
    // minimum is not above zero shows no range, and one with neither range nor cost gives an empty
    // string.
    std::string out;
    bool damage = s.effect == EFFECT_DAMAGE || s.effect == EFFECT_DOT;
    bool heal = s.effect == EFFECT_HEAL || s.effect == EFFECT_HOT;
    if (damage && s.min_value > 0) out = "D:" + number(s.min_value) + "-" + number(s.max_value);
    else if (heal && s.min_value > 0) out = "H:" + number(s.min_value) + "-" + number(s.max_value);
    if (s.resource_cost > 0) {
        std::string r = s.resource_type.value_or("mp");
        std::string cost = std::string(1, r.empty() ? 'm' : r[0]) + ":" + std::to_string(s.resource_cost);
        out = out.empty() ? cost : out + " " + cost;
    }
    return out;
}

}  // namespace

// Walks category by category and bucket by bucket, so the groups of one category come out next to
// each other. layout_skill_menu() relies on that to print each category heading once. Null skills
// and those of other categories are left out.
std::vector<SkillMenuGroup> group_menu_skills(const std::vector<SkillPtr>& skills) {
    std::vector<SkillMenuGroup> groups;
    for (std::string_view category : {CATEGORY_SKILL, CATEGORY_SPELL}) {
        for (std::string_view bucket : MENU_BUCKETS) {
            SkillMenuGroup g{std::string(category), std::string(bucket), {}};
            for (const SkillPtr& s : skills) {
                if (!s || s->category != category) continue;
                // A type without a display bucket is listed under "passive"; handle_event()
                // refuses to start a drag for such a skill.
                std::string b = skill_display_bucket(s->skill_type).value_or("passive");
                if (b == bucket) g.skills.push_back(s);
            }
            // Lower learn levels come first, then names; the stable sort keeps the incoming order
            // for skills equal in both.
            std::stable_sort(g.skills.begin(), g.skills.end(), [](const SkillPtr& a, const SkillPtr& b) {
                return std::tie(a->required_level, a->name) < std::tie(b->required_level, b->name);
            });
            // Empty groups are dropped here, so no heading appears without tiles.
            if (!g.skills.empty()) groups.push_back(std::move(g));
        }
    }
    return groups;
}

// Packs each group as a block into the columns where it can sit highest. The positions ignore
// scrolling, and the result depends only on the arguments.
SkillMenuLayout layout_skill_menu(const std::vector<SkillMenuGroup>& groups, const SDL_Rect& menu,
                                  const std::function<int(std::string_view text, int size)>& text_width) {
    SkillMenuLayout out;
    // At least one column is kept even when the menu is narrower than a tile, which also keeps the
    // searches over the column heights valid.
    int columns = std::max(1, (menu.w - 2 * MENU_MARGIN) / MENU_PITCH_X);
    out.columns = columns;
    int x0 = menu.x + MENU_MARGIN, y0 = menu.y + MENU_CONTENT_TOP;
    // Holds, for each column, the y coordinate where the next block may start, not a height
    // counted from zero.
    std::vector<int> heights(static_cast<size_t>(columns), y0);
    auto tallest = [&] { return *std::max_element(heights.begin(), heights.end()); };
    std::string current;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const SkillMenuGroup& g = groups[gi];
        if (g.category != current) {
            // A new category starts under everything before it.
            int top = current.empty() ? y0 : tallest() + MENU_CATEGORY_GAP;
            current = g.category;
            out.headings.push_back({g.category == CATEGORY_SPELL ? "Spells:" : "Skills:", x0, top, 20});
            // All columns are levelled below the category heading, so no later block can slip up
            // beside the previous category.
            std::fill(heights.begin(), heights.end(), top + MENU_CATEGORY_HEADING);
        }
        std::string heading = bucket_heading(g.bucket);
        int count = static_cast<int>(g.skills.size());
        // Rounds the heading's width up to whole columns: with a pitch of 100, a heading 130 wide
        // takes 2. Without a measuring function it counts as one.
        int heading_cols = text_width ? (text_width(heading, 16) + MENU_PITCH_X - 1) / MENU_PITCH_X : 1;
        // The block is as wide as its tiles or its heading, whichever needs more, but never wider
        // than the menu. With 7 columns, 3 skills span 3 columns and 10 skills span 7 and wrap.
        int span = std::min(columns, std::max(heading_cols, std::min(count, columns)));
        span = std::max(1, span);
        int best_col = 0, best_top = 0;
        // Tries each start column where the block fits. Its top is the lowest point reached by the
        // columns it would cover, and the strict comparison keeps the leftmost on a tie. With
        // column ends at 40, 90, 40, 40 and a span of 2 the tops are 90, 90 and 40, so the block
        // starts at column 2, counting from 0.
        for (int c = 0; c + span <= columns; ++c) {
            int top = *std::max_element(heights.begin() + c, heights.begin() + c + span);
            if (c == 0 || top < best_top) {
                best_col = c;
                best_top = top;
            }
        }
        out.headings.push_back({heading, x0 + best_col * MENU_PITCH_X, best_top, 16});
        for (int i = 0; i < count; ++i) {
            int col = best_col + i % span, row = i / span;
            out.tiles.push_back({SDL_Rect{x0 + col * MENU_PITCH_X, best_top + MENU_BLOCK_HEADING + row * MENU_PITCH_Y,
                                          MENU_TILE_W, MENU_TILE_H},
                                 g.skills[static_cast<size_t>(i)]});
        }
        // Each column ends under its own last tile, so a short last row leaves room for the next block.
        for (int c = best_col; c < best_col + span; ++c) {
            // Counts the tiles in this column by rounding up. For 5 tiles over 3 columns the
            // results are 2, 2 and 1. When the heading is wider than the tiles, the columns past
            // the last tile get 0 and reserve only the heading's height.
            int in_column = (count - (c - best_col) + span - 1) / span;
            int bottom = best_top + MENU_BLOCK_HEADING + std::max(0, in_column - 1) * MENU_PITCH_Y +
                         (in_column > 0 ? MENU_TILE_H : 0);
            heights[static_cast<size_t>(c)] = bottom + MENU_BLOCK_GAP;
        }
    }
    // Includes the gap after the last block, so the list can scroll slightly past its final tile.
    out.content_height = groups.empty() ? 0 : tallest() - y0;
    return out;
}

SkillMenu::SkillMenu(GameServices& services) : services_(services) {}

// Compares with the level copied by refresh_skills(), so a level gained since then counts only
// after another refresh.
bool SkillMenu::usable(const Skill& skill) const { return skill.required_level <= character_level; }

void SkillMenu::show() {
    visible = true;
    scroll_offset = 0;
    refresh_skills();
}

// The drag is dropped as well, so a button release after closing cannot deliver a skill.
void SkillMenu::hide() {
    visible = false;
    hovered = nullptr;
    dragging.reset();
}

// Clears the old lists first, so without a manager or a player the menu is empty instead of stale.
void SkillMenu::refresh_skills() {
    groups.clear();
    recommended.clear();
    SkillManager* manager = services_.skill_manager();
    Player* player = services_.player();
    if (!manager || !player) return;
    character_level = player->level;
    // Every skill of the kits up to the last level, reached or not, each with its learn level.
    std::vector<SkillPtr> all = manager->get_skills_for_character(player->char_class, player->race, MENU_MAX_LEVEL);
    groups = group_menu_skills(all);
    UserPrefs* prefs = services_.prefs();
    // Recommendations are also made when there is no preferences object.
    if (!prefs || prefs->get_bool("recommend_skills", true)) {
        // A failing recommendation is logged and costs only the gold frames; the groups are
        // already filled by then.
        try {
            recommended = recommend_hotbar(all, Entity(player), services_);
        } catch (const std::exception& e) {
            std::cout << "Skill menu: no recommendation (" << e.what() << ")" << std::endl;
            recommended.clear();
        }
    }
}

SDL_Rect SkillMenu::close_box() const { return SDL_Rect{rect_.x + rect_.w - CLOSE_SIZE - 6, rect_.y + 6, CLOSE_SIZE, CLOSE_SIZE}; }

// The strip between title and hints where tiles may appear. Its height stops at zero in a very
// short menu.
SDL_Rect SkillMenu::content_area() const {
    return SDL_Rect{rect_.x, rect_.y + MENU_CONTENT_TOP, rect_.w,
                    std::max(0, rect_.h - MENU_CONTENT_TOP - MENU_CONTENT_BOTTOM)};
}

SkillMenuLayout SkillMenu::layout() const {
    std::function<int(std::string_view, int)> width = measure_;
    // Until a draw with a text cache has supplied real measurements, each character is taken as
    // half the font size wide: 7 characters at size 16 make 56 pixels.
    if (!width) width = [](std::string_view text, int size) { return static_cast<int>(text.size()) * size / 2; };
    return layout_skill_menu(groups, rect_, width);
}

// The pointer returned points into the layout passed in, so it is valid only as long as that
// layout lives.
const MenuTile* SkillMenu::tile_at(const SkillMenuLayout& lay, int x, int y) const {
    SDL_Rect area = content_area();
    for (const MenuTile& t : lay.tiles) {
        SDL_Rect r{t.rect.x, t.rect.y - scroll_offset, t.rect.w, t.rect.h};
        // Only tiles wholly inside the content area can be hit; one cut by its edge is painted but
        // does not react.
        bool inside = r.y >= area.y && r.y + r.h <= area.y + area.h;
        if (inside && contains(r, x, y)) return &t;
    }
    return nullptr;
}

// The pointer position is stored even while the menu is hidden, since wheel handling and drawing
// read it later. The scroll offset is clamped before the hit test, so the tile found matches what
// can be on screen.
void SkillMenu::update(int mouse_x, int mouse_y) {
    mouse_x_ = mouse_x;
    mouse_y_ = mouse_y;
    if (!visible) return;
    SkillMenuLayout lay = layout();
    max_scroll = std::max(0, lay.content_height - content_area().h);
    scroll_offset = std::clamp(scroll_offset, 0, max_scroll);
    const MenuTile* t = tile_at(lay, mouse_x, mouse_y);
    hovered = t ? t->skill : nullptr;
}

bool SkillMenu::handle_event(const SDL_Event& event) {
    if (!visible) return false;
    switch (event.type) {
        case SDL_MOUSEWHEEL: {
            int mx = mouse_x_, my = mouse_y_;
            if (!contains(rect_, mx, my)) return false;
            SkillMenuLayout lay = layout();
            max_scroll = std::max(0, lay.content_height - content_area().h);
            // A positive wheel value means up, hence the subtraction; one notch moves one row of
            // tiles, and the clamp stops at both ends.
            scroll_offset = std::clamp(scroll_offset - event.wheel.y * MENU_PITCH_Y, 0, max_scroll);
            return true;
        }
        case SDL_MOUSEMOTION:
            update(event.motion.x, event.motion.y);
            // Motion is claimed only during a drag, so otherwise the rest of the interface can
            // follow the pointer too.
            return dragging.has_value();
        case SDL_KEYDOWN: {
            SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_ESCAPE || key == SDLK_u) {
                hide();
                return true;
            }
            // A number key puts the hovered skill in that slot: the keyboard's way of dragging.
            if (std::optional<int> slot = hotkey_slot(key); slot && hovered) {
                if (on_assign) on_assign(*slot, DragData{"skill", hovered, {}, nullptr, "skill_menu"});
                return true;
            }
            return false;
        }
        case SDL_MOUSEBUTTONDOWN: {
            int x = event.button.x, y = event.button.y;
            // Hover is worked out again at the press itself, as no motion event need have come
            // first.
            update(x, y);
            if (event.button.button == SDL_BUTTON_RIGHT) {
                // A right press on an empty part of the menu is swallowed, one outside it is
                // passed on.
                if (!hovered) return contains(rect_, x, y);
                if (on_view) on_view(hovered);
                return true;
            }
            if (event.button.button != SDL_BUTTON_LEFT) return false;
            if (!contains(rect_, x, y)) {
                // A left press outside closes the menu and is used up by doing so.
                hide();
                return true;
            }
            if (contains(close_box(), x, y)) {
                hide();
                return true;
            }
            // Only a skill whose level is reached and whose type has a display bucket can be
            // dragged. The press is taken either way.
            if (hovered && usable(*hovered) && skill_display_bucket(hovered->skill_type))
                dragging = DragData{"skill", hovered, {}, nullptr, "skill_menu"};
            return true;
        }
        case SDL_MOUSEBUTTONUP: {
            if (event.button.button != SDL_BUTTON_LEFT || !dragging) return false;
            // The drag is copied and ended before the callback runs, so the callback finds no drag
            // in progress and may call hide() without losing the data it was given.
            DragData drag = *dragging;
            dragging.reset();
            if (on_drop) on_drop(event.button.x, event.button.y, drag);
            return true;
        }
        default:
            return false;
    }
}

std::vector<std::string> SkillMenu::tooltip_lines() const {
    // No tooltip while dragging, when the skill is already shown at the pointer.
    if (!visible || !hovered || dragging) return {};
    return format_skill_lines(*hovered, services_, false);
}

void SkillMenu::draw(const Canvas& canvas) {
    if (!visible || !canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    TextCache* text = canvas.text;
    // Kept after the frame so that event handling lays out with the same widths as the picture. It
    // captures the raw text cache pointer, so the cache must outlive its use here.
    if (text) measure_ = [text](std::string_view s, int size) { return text->measure(s, size).x; };
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    draw::fill_rect(r, rect_, colors::panel_bg);
    draw::frame_rect(r, rect_, colors::panel_border, 3);
    if (text) text->draw_centered("Skills", rect_.x + rect_.w / 2, rect_.y + 10, colors::text_highlight, TITLE_SIZE, true);
    SDL_Rect close = close_box();
    draw::fill_rect(r, close, CLOSE_RED);
    if (text) text->draw_centered("X", close.x + close.w / 2, close.y + 1, colors::white, 16, true);

    SkillMenuLayout lay = layout();
    // Repeated here because real text widths may have just replaced the estimate and changed the
    // layout.
    max_scroll = std::max(0, lay.content_height - content_area().h);
    scroll_offset = std::clamp(scroll_offset, 0, max_scroll);
    SDL_Rect area = content_area();
    SDL_Rect old_clip;
    SDL_RenderGetClipRect(r, &old_clip);
    bool had_clip = SDL_RenderIsClipEnabled(r);
    // Keeps scrolled tiles and headings from painting over the title and the hints.
    SDL_RenderSetClipRect(r, &area);
    if (text)
        for (const MenuHeading& h : lay.headings)
            text->draw(h.text, h.x, h.y - scroll_offset, h.size >= 20 ? colors::text_heading : colors::light_gray, h.size,
                       h.size >= 20);
    // Must search the same layout object that the loop walks, because hover is decided by
    // comparing tile addresses.
    const MenuTile* hover_tile = tile_at(lay, mouse_x_, mouse_y_);
    for (const MenuTile& t : lay.tiles) {
        SDL_Rect tr{t.rect.x, t.rect.y - scroll_offset, t.rect.w, t.rect.h};
        // Skips tiles wholly above or below the area; partly visible ones are drawn and clipped.
        if (tr.y + tr.h < area.y || tr.y > area.y + area.h) continue;
        const Skill& s = *t.skill;
        bool can_use = usable(s);
        bool is_hover = hover_tile == &t;
        // A skill above the character's level stays grey even under the pointer.
        Color fill = !can_use ? colors::dark_gray : is_hover ? colors::button_hover : colors::button_normal;
        Color ink = !can_use ? colors::text_disabled : is_hover ? colors::text_highlight : colors::text_normal;
        draw::fill_rect(r, tr, fill);
        bool star = can_use && recommended.count(s.skill_id);
        if (star) draw::frame_rect(r, tr, STAR_GOLD, 3);
        else draw::frame_rect(r, tr, colors::border, 2);
        if (!text) continue;
        std::string level = "L" + std::to_string(s.required_level);
        SDL_Point lw = text->measure(level, SMALL_SIZE);
        // The name stops short of the level label instead of running under it on a narrow tile.
        SDL_Rect name_room{tr.x + 2, tr.y, std::max(0, tr.w - lw.x - 10), tr.h};
        SDL_Rect name_clip;
        // The name's clip replaces the content clip, so it is cut to that area first; otherwise
        // names on half-scrolled tiles would show outside it. With no overlap the name is skipped.
        if (SDL_IntersectRect(&name_room, &area, &name_clip)) {
            SDL_RenderSetClipRect(r, &name_clip);
            text->draw(tile_name(s.name), tr.x + 4, tr.y + 3, ink, NAME_SIZE);
            SDL_RenderSetClipRect(r, &area);
        }
        text->draw(level, tr.x + tr.w - lw.x - 4, tr.y + 3, ink, SMALL_SIZE);
        int bottom = tr.y + tr.h - text->line_height(SMALL_SIZE) - 2;
        text->draw(tile_numbers(s), tr.x + 4, bottom, ink, SMALL_SIZE);
        // Marks are set from the right edge inwards: the star moves this edge left, so the "A"
        // lands beside it, or in the corner when there is no star.
        int right = tr.x + tr.w - 4;
        if (star) {
            SDL_Point sw = text->measure("*", 16, true);
            right -= sw.x;
            text->draw("*", right, tr.y + tr.h - sw.y, STAR_GOLD, 16, true);
        }
        if (Player* p = services_.player(); p && is_auto_flagged(*p, s)) {
            SDL_Point aw = text->measure("A", SMALL_SIZE, true);
            right -= aw.x + 2;
            text->draw("A", right, bottom, colors::green, SMALL_SIZE, true);
        }
    }
    // The caller's clip has to be back before the hints are drawn, as they lie below the content
    // area.
    SDL_RenderSetClipRect(r, had_clip ? &old_clip : nullptr);

    if (max_scroll > 0) {
        SDL_Rect track{rect_.x + rect_.w - SCROLLBAR_WIDTH - 3, area.y, SCROLLBAR_WIDTH, area.h};
        draw::fill_rect(r, track, colors::dark_gray);
        // Equals the content height, because max_scroll is the content height less the area height
        // whenever it is above zero.
        int total = area.h + max_scroll;
        // The thumb's share of the track is the visible share of the content. An area of 300 with
        // 600 of content gives a thumb of 150, and a scroll offset of 150 out of 300 puts it 75
        // down. Moving it over the track less its own height makes it end exactly at the bottom,
        // even at the minimum size.
        int thumb_h = std::max(SCROLL_THUMB_MIN, area.h * area.h / std::max(1, total));
        int thumb_y = area.y + (area.h - thumb_h) * scroll_offset / std::max(1, max_scroll);
        draw::fill_rect(r, SDL_Rect{track.x, thumb_y, SCROLLBAR_WIDTH, thumb_h}, colors::light_gray);
    }
    if (text) {
        int hint_y = rect_.y + rect_.h - MENU_CONTENT_BOTTOM + 12;
        text->draw_centered("Drag a skill onto the bar below, or point at it and press 1-9 or 0.", rect_.x + rect_.w / 2,
                            hint_y, colors::mid_gray, HINT_SIZE);
        text->draw_centered("Right-click a skill for details. Gold frame and * : recommended.", rect_.x + rect_.w / 2,
                            hint_y + 20, colors::mid_gray, HINT_SIZE);
    }
}

// Sets no clip of its own, so the ghost tile can follow the pointer beyond the menu. It is centred
// on the position last stored by update(), and blending is switched on for its translucent fill.
void SkillMenu::draw_drag(const Canvas& canvas) {
    SDL_Renderer* r = canvas.renderer;
    TextCache* text = canvas.text;
    if (visible && r && dragging && dragging->skill) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_Rect ghost{mouse_x_ - MENU_TILE_W / 2, mouse_y_ - MENU_TILE_H / 2, MENU_TILE_W, MENU_TILE_H};
        draw::fill_rect(r, ghost, rgb(80, 80, 120, 200));
        draw::frame_rect(r, ghost, colors::text_highlight, 2);
        if (text) text->draw(tile_name(dragging->skill->name), ghost.x + 4, ghost.y + 3, colors::text_highlight, NAME_SIZE);
    }
}

}  // namespace tw
