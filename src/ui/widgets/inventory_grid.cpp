/*
 * Turns the player's pack into a grouped, scrolling grid of cells, and mouse events on it into
 * actions for the caller. The refresh step is the hub: pack entries are filtered and stacked, each
 * is given a group, section and bucket, the layout places them in content coordinates, and those
 * in view are copied to the cell list in window coordinates. Updating, event handling and drawing
 * share that result along with the filter and scroll offset. In a frame the update comes before
 * the draw, which then reuses its layout; text measures taken from the draw's canvas serve later
 * layouts.
 */
#include "ui/widgets/inventory_grid.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/item_type_registry.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "items/item_manager.hpp"
#include "services/game_services.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"
#include "ui/widgets/item_swatch.hpp"

namespace tw {

namespace {

// A word's index in these tables is its sort key, so moving or inserting a word reorders the grid.
// Matching is exact, so callers first bring damage and wear words to lower case and broad types to
// upper case.
constexpr std::string_view DAMAGE_ORDER[] = {"slash", "chop",  "stab",   "pierce",   "blunt",  "physical",
                                             "fire",  "cold",  "lightning", "acid",  "poison", "nature",
                                             "holy",  "shadow", "necrotic", "arcane", "psychic"};
constexpr std::string_view WEAR_ORDER[] = {"head",  "eyes",  "ears",  "neck",   "shoulders", "torso",   "back",
                                           "arms",  "wrists", "hands", "ring",  "waist",     "legs",    "feet",
                                           "weapon", "offhand", "banner", "tail", "wings",   "horns"};
constexpr std::string_view EFFECT_ORDER[] = {"Healing", "Buffs", "Cures", "Utility", "Offensive", "Debuffs", "Control", "Other"};
constexpr std::string_view BROAD_ORDER[] = {"WEAPON", "ARMOR", "JEWELRY", "POTION",   "SCROLL", "WAND", "STAFF",
                                            "ORB",    "TREASURE", "COINS", "KEY", "CONTAINER", "DOOR", "MISC"};
// Lies above the other bucket keys (damage types end at 17, spell effects start at 50), so
// unidentified magic comes last in its section.
constexpr int UNIDENTIFIED_BUCKET = 999;
constexpr int GROUP_HEADING_SIZE = 20;
constexpr int SECTION_TITLE_SIZE = 16;

template <size_t N>
int order_in(const std::string_view (&table)[N], std::string_view word) {
    for (size_t i = 0; i < N; ++i)
        if (table[i] == word) return static_cast<int>(i);
    // An unknown word gets one past the last index: a damage type not in the table gets 17 and
    // sorts after "psychic" at 16.
    return static_cast<int>(N);
}

// Accepts "skills" as a list or as a single object. Only the first list element counts, and the
// pointer leads into the item, so it is good only as long as the item is.
const Json* first_attached_skill(const Json& item) {
    const Json* skills = find_key(item, "skills");
    if (!skills) return nullptr;
    if (skills->is_array()) return skills->empty() || !skills->front().is_object() ? nullptr : &skills->front();
    return skills->is_object() ? skills : nullptr;
}

// A field of the first attached skill: the attachment's own, else its skill record's.
std::string first_skill_field(const AssetManager& assets, const Json& item, std::string_view key) {
    const Json* skill = first_attached_skill(item);
    if (!skill) return "";
    std::string own = get_str(*skill, key);
    if (!own.empty()) return own;
    // The record named by "skill_id" fills in what the attachment leaves out. With neither,
    // callers get an empty string, which they take as effect "Other" or as no damage type.
    if (const Json* rec = assets.get_skill(get_str(*skill, "skill_id"))) return get_str(*rec, key);
    return "";
}

// An unidentified item without the magic trait does not count, so it keeps its real bucket.
bool magic_unknown(const Player& player, const GridEntry& entry, const Json& item) {
    return item_has_trait(item, "magic") && !player.is_item_identified(entry.item_id);
}

}  // namespace

// ---- Filtering and stacking ----

std::vector<GridEntry> filter_and_stack(const Player& player, AssetManager& assets, std::string_view filter) {
    std::vector<GridEntry> out;
    // Holds indices into out, not pointers, because out may reallocate as it grows.
    std::vector<std::pair<StackKey, size_t>> stacks;
    std::string key = to_lower(filter);
    for (size_t i = 0; i < player.inventory.size(); ++i) {
        std::string id = get_item_id(player.inventory[i]);
        if (id.empty()) continue;
        RecordPtr data = assets.get_item_data(id);
        if (!key.empty() && key != "all") {
            // Without a record there is no type or trait to test, so such an item shows only when
            // no filter is set.
            if (!data) continue;
            if (key == "magic") {
                bool tells = player.is_item_identified(id) || std::find(player.traits.begin(), player.traits.end(),
                                                                        "detect_magic") != player.traits.end();
                // A magic item is listed only when the player can tell that it is magic, by having
                // identified it or by the detect_magic trait.
                if (!item_has_trait(*data, "magic") || !tells) continue;
            } else if (key == "unidentified") {
                if (player.is_item_identified(id)) continue;
            } else {
                std::string type = to_upper(get_str(*data, "item_type", "MISC"));
                bool keep = false;
                if (key == "misc") {
                    std::vector<std::string> types = item_types(assets);
                    // Types outside the known list land here too, so an item with an unfamiliar
                    // type still has a filter that shows it.
                    keep = type == "MISC" || std::find(types.begin(), types.end(), type) == types.end();
                } else {
                    keep = filter_type_match(assets, key, type).value_or(false);
                }
                if (!keep) continue;
            }
        }
        GridEntry entry{id, 1, static_cast<int>(i), true, data};
        // An item the player can't perceive gets a cell of its own and skips stacking, so that
        // merging can't give away what it is.
        if (data && !perceives_item(player, *data)) {
            entry.perceptible = false;
            out.push_back(entry);
            continue;
        }
        std::optional<StackKey> stack = data ? consumable_stack_key(*data) : std::nullopt;
        if (stack) {
            auto it = std::find_if(stacks.begin(), stacks.end(), [&](const auto& s) { return s.first == *stack; });
            if (it != stacks.end()) {
                // The entry keeps the id and pack index of the first item and only its count
                // grows: equal potions at pack indices 2, 5 and 7 become one cell with index 2 and
                // count 3.
                ++out[it->second].count;
                continue;
            }
            // out.size() is the index this entry is about to get, so this has to run before the
            // push_back below.
            stacks.emplace_back(*stack, out.size());
        }
        out.push_back(entry);
    }
    return out;
}

// ---- Classification ----

int damage_type_order(std::string_view damage_type) { return order_in(DAMAGE_ORDER, to_lower(damage_type)); }

// The configured list, when there is one, replaces the built-in table. An entry that isn't a
// string still uses up a position, and an unknown location gets the list's size, so it sorts last.
int wear_location_order(const AssetManager& assets, std::string_view wear_location) {
    std::string wear = to_lower(trim(wear_location));
    const Json* list = find_key(assets.equipment_slots_config, "wear_types");
    if (list && list->is_array() && !list->empty()) {
        int i = 0;
        for (const Json& w : *list) {
            if (w.is_string() && to_lower(w.get<std::string>()) == wear) return i;
            ++i;
        }
        return i;
    }
    return order_in(WEAR_ORDER, wear);
}

// Maps the first skill's type to one of the EFFECT_ORDER labels. A new label has to be added to
// that table as well, or it would sort after "Other".
std::string consumable_effect_label(const AssetManager& assets, const Json& item) {
    std::string type = to_lower(first_skill_field(assets, item, "skill_type"));
    if (type == "heal" || type == "healing" || type == "heal_over_time") return "Healing";
    if (type == "damage" || type == "dot") return "Offensive";
    if (type == "buff") return "Buffs";
    if (type == "debuff") return "Debuffs";
    if (type == "cure") return "Cures";
    if (type == "control") return "Control";
    if (type == "movement" || type == "recall" || type == "identify") return "Utility";
    return "Other";
}

int effect_label_order(std::string_view label) { return order_in(EFFECT_ORDER, label); }

int broad_type_order(std::string_view item_type) { return order_in(BROAD_ORDER, to_upper(item_type)); }

// Gives an entry its group, its section in the group and its bucket in the section, each of the
// last two as a sort number and a label. Numbers need to agree only within one group, since the
// layout handles groups one at a time.
GridClass classify_entry(AssetManager& assets, const Player& player, const GridEntry& entry,
                         const std::function<bool(const Json&)>& is_metal) {
    // Decided before the record is read, so the real type of a concealed item doesn't show. Sort 9
    // puts it below the untitled Misc section at 0.
    if (!entry.perceptible) return {"Misc", 9, "Concealed", 0, ""};
    RecordPtr data = entry.data ? entry.data : assets.get_item_data(entry.item_id);
    // Static because item may refer to it; otherwise item refers to the record that data holds.
    // The lambdas below capture item by reference, so data must last as long as they are used.
    static const Json empty = Json::object();
    const Json& item = data ? *data : empty;
    std::string type = to_upper(get_str(item, "item_type", "MISC"));
    if (type.empty()) type = "MISC";
    std::string wear = to_lower(trim(get_str(item, "wear_location")));
    // Metal items sort first in their section. With no is_metal function each item gets 1, which
    // leaves them in pack order.
    int metal_bucket = is_metal && is_metal(item) ? 0 : 1;
    auto metal = [&](int sort, std::string label) { return GridClass{"Gear", sort, std::move(label), metal_bucket, ""}; };
    auto effect = [&](int sort, const char* label) {
        std::string e = consumable_effect_label(assets, item);
        GridClass c{"Consumables", sort, label, effect_label_order(e), e};
        // The effect would reveal what an unidentified magic item does, so both the sort number
        // and the label are replaced.
        if (magic_unknown(player, entry, item)) c.bucket_sort = UNIDENTIFIED_BUCKET, c.bucket = "Unidentified";
        return c;
    };
    auto spell = [&](int sort, const char* label) {
        std::string dtype = first_skill_field(assets, item, "damage_type");
        GridClass c{"Consumables", sort, label, 0, ""};
        // Damage types use 0 to 17 and effects start at 50, so damaging spells come first: fire
        // gets 6, healing 50 and "Other" 57.
        if (!dtype.empty()) {
            c.bucket_sort = damage_type_order(dtype);
            c.bucket = title_words(to_lower(dtype));
        } else {
            std::string e = consumable_effect_label(assets, item);
            c.bucket_sort = 50 + effect_label_order(e);
            c.bucket = e;
        }
        if (magic_unknown(player, entry, item)) c.bucket_sort = UNIDENTIFIED_BUCKET, c.bucket = "Unidentified";
        return c;
    };

    if (type == "WEAPON") {
        // Tested before the two-handed check, so an offhand weapon gets the same section key as
        // offhand armor and stands with it.
        if (wear == "offhand") return metal(2, "Offhand");
        std::string dtype = to_lower(get_str(item, "damage_type"));
        GridClass c{"Gear", 0, "One-Handed", damage_type_order(dtype), dtype.empty() ? "Other" : title_words(dtype)};
        if (is_two_handed_item(item)) c.section_sort = 1, c.section = "Two-Handed";
        return c;
    }
    if (type == "ARMOR") {
        if (wear == "offhand") return metal(2, "Offhand");
        // Wear locations start at 3 because 0 to 2 are taken by the weapon and offhand sections.
        // With the built-in table "ring" is 10, so its section sorts at 13; jewelry worn in the
        // same place gets the same key and shares the section.
        return metal(3 + wear_location_order(assets, wear), wear.empty() ? "Other" : title_words(wear));
    }
    if (type == "JEWELRY") return metal(3 + wear_location_order(assets, wear), wear.empty() ? "Jewelry" : title_words(wear));
    if (type == "POTION") return effect(0, "Potions");
    if (type == "SCROLL") return spell(1, "Scrolls");
    if (type == "WAND") return spell(2, "Wands");
    if (type == "STAFF") return effect(3, "Staves");
    if (type == "ORB") return {"Consumables", 4, "Orbs", 0, "Utility"};
    if (type == "TREASURE") return {"Treasure", 0, "", 0, ""};
    if (type == "KEY") return {"Keys", 0, "", 0, ""};
    // One untitled section where only the bucket number separates the types: COINS at 9 comes
    // before CONTAINER at 11, and an unknown type gets 14.
    return {"Misc", 0, "", broad_type_order(type), ""};
}

// ---- Layout ----

int block_columns(size_t items, int title_width, int columns) {
    // Finds the smallest square that holds the items: 7 items give 3 columns, since 2 x 2 is too
    // small. A wide title then raises this to the whole columns it needs, but the grid's column
    // count is the cap for both.
    int s = 1;
    while (static_cast<size_t>(s) * static_cast<size_t>(s) < items) ++s;
    s = std::min(s, columns);
    if (title_width > 0) s = std::max(s, (title_width + GRID_PITCH - 1) / GRID_PITCH);
    return std::max(1, std::min(s, columns));
}

// The result is 0 when the content fits, not a negative number; the clamps to max_scroll rely on
// that, as std::clamp needs its lower bound no higher than its upper.
int max_grid_scroll(int content_height, int visible) { return std::max(0, content_height - visible); }

// Stacks the groups downward and, inside each, puts every section block where it can sit highest.
// Coordinates start at the content's top-left corner and take no account of scrolling. An entry
// whose group isn't in GRID_GROUPS gets no cell.
GridLayout layout_grid(const std::vector<ClassifiedEntry>& entries, int content_width,
                       const std::function<int(std::string_view, int)>& text_width,
                       const std::function<int(int)>& line_height) {
    GridLayout out;
    out.columns = std::max(1, content_width / GRID_PITCH);
    const int cols = out.columns;
    // The 6 extra pixels lie below the heading text and hold the divider, so the heading's own
    // rectangle leaves them out.
    const int group_h = line_height(GROUP_HEADING_SIZE) + 6;
    const int title_h = line_height(SECTION_TITLE_SIZE) + 3;
    int y = 0;
    for (const char* group : GRID_GROUPS) {
        // Sections of the group in (sort, label) order; each its entries by (bucket sort, bucket), pack order.
        std::map<std::pair<int, std::string>, std::vector<const ClassifiedEntry*>> sections;
        // The map keeps pointers into entries, which must stay unchanged while it is in use.
        for (const ClassifiedEntry& e : entries)
            if (e.cls.group == group) sections[{e.cls.section_sort, e.cls.section}].push_back(&e);
        if (sections.empty()) continue;
        out.headings.push_back({group, SDL_Rect{0, y, text_width(group, GROUP_HEADING_SIZE), group_h - 6}, true});
        out.dividers.push_back(SDL_Rect{0, y + group_h - 3, cols * GRID_PITCH - (GRID_PITCH - GRID_CELL), 1});
        // The next free y of each column, starting for all of them just under this group's
        // heading.
        std::vector<int> heights(static_cast<size_t>(cols), y + group_h);
        for (auto& [key, items] : sections) {
            // A stable sort keeps pack order inside a bucket. The label also takes part, so that
            // two unknown damage types, both numbered 17, don't mix.
            std::stable_sort(items.begin(), items.end(), [](const ClassifiedEntry* a, const ClassifiedEntry* b) {
                return std::tie(a->cls.bucket_sort, a->cls.bucket) < std::tie(b->cls.bucket_sort, b->cls.bucket);
            });
            const std::string& title = key.second;
            int width = block_columns(items.size(), title.empty() ? 0 : text_width(title, SECTION_TITLE_SIZE), cols);
            int best = 0, best_top = 0;
            // A block rests on the tallest column beneath it. With heights 100, 100, 100, 40, 40
            // and width 2, starts 0 to 2 give 100 and start 3 gives 40, so it goes to column 3.
            // Ties keep the leftmost start. Since width is at most cols, start 0 is tried at
            // least.
            for (int start = 0; start + width <= cols; ++start) {
                int top = *std::max_element(heights.begin() + start, heights.begin() + start + width);
                if (start == 0 || top < best_top) best = start, best_top = top;
            }
            int bx = best * GRID_PITCH, by = best_top;
            if (!title.empty()) {
                out.headings.push_back({title, SDL_Rect{bx, by, text_width(title, SECTION_TITLE_SIZE), title_h - 3}, false});
                by += title_h;
            }
            for (size_t i = 0; i < items.size(); ++i) {
                int col = static_cast<int>(i) % width, row = static_cast<int>(i) / width;
                const GridEntry& e = items[i]->entry;
                out.cells.push_back({SDL_Rect{bx + col * GRID_PITCH, by + row * GRID_PITCH, GRID_CELL, GRID_CELL}, e.item_id,
                                     e.count, e.pack_index, e.data});
            }
            // Rounds up: 7 items at width 3 give (7 + 2) / 3 = 3 rows, the last with one item.
            int rows = static_cast<int>((items.size() + width - 1) / width);
            int bottom = by + rows * GRID_PITCH;
            // All the columns the block spans move to its bottom, including those that ended
            // higher, so later blocks can't overlap it.
            for (int c = best; c < best + width; ++c) heights[static_cast<size_t>(c)] = bottom + GRID_BLOCK_GAP;
        }
        y = *std::max_element(heights.begin(), heights.end()) + GRID_GROUP_GAP;
    }
    out.content_height = y;
    return out;
}

// ---- The window ----

InventoryGrid::InventoryGrid(GameServices* services) : tooltip(services), services_(services) {
    // The names must be set before set_rect, which makes a button for each.
    if (services_ && services_->assets()) filter_names = filter_categories(*services_->assets());
    else filter_names = {"All", "Magic", "Unidentified", "Misc"};
    set_rect(rect_);
}

void InventoryGrid::set_rect(const SDL_Rect& rect) {
    rect_ = rect;
    filter_buttons.clear();
    // The same formula as in filter_block_height, and the two must stay equal or the content would
    // not start just below the buttons. At width 400 it gives 384 / 80 = 4 a row, so 10 names take
    // 3 rows.
    int per_row = std::max(1, (rect_.w - 16) / 80);
    for (size_t i = 0; i < filter_names.size(); ++i) {
        int col = static_cast<int>(i) % per_row, row = static_cast<int>(i) / per_row;
        SDL_Rect r{rect_.x + GRID_FILTER_LEFT + col * (GRID_FILTER_W + GRID_FILTER_GAP),
                   rect_.y + GRID_FILTER_TOP + row * (GRID_FILTER_H + GRID_FILTER_GAP), GRID_FILTER_W, GRID_FILTER_H};
        Button b(r, filter_names[i], to_lower(filter_names[i]));
        b.font_size = font_sizes::small;
        // The color is fixed when the button is made, so a change of filter has to rebuild the
        // buttons.
        if (b.action == filter) b.color = colors::button_active;
        filter_buttons.push_back(std::move(b));
    }
    scroll_offset = std::clamp(scroll_offset, 0, max_scroll);
}

SDL_Rect InventoryGrid::close_box() const {
    return SDL_Rect{rect_.x + rect_.w - 10 - GRID_CLOSE_BOX, rect_.y + 10, GRID_CLOSE_BOX, GRID_CLOSE_BOX};
}

int InventoryGrid::filter_block_height() const {
    int per_row = std::max(1, (rect_.w - 16) / 80);
    int rows = static_cast<int>((filter_names.size() + per_row - 1) / per_row);
    return rows * (GRID_FILTER_H + GRID_FILTER_GAP);
}

// The 36 px kept at the bottom leave room for the gold line, and the 12 px on the right for the
// scroll arrows. A window too small for any content gives a size of 0 instead of a negative one.
SDL_Rect InventoryGrid::content_area() const {
    int top = rect_.y + GRID_FILTER_TOP + filter_block_height() + 8;
    return SDL_Rect{rect_.x + 10, top, std::max(0, rect_.w - 22), std::max(0, rect_.y + rect_.h - 36 - top)};
}

// Derives the step from the window size, not from GRID_PITCH: cells of about 45 px, at least 5
// each way. For a 400 x 500 window with 60 px of filters, 360 / 8 = 45 and 346 / 7 = 49.4; the
// smaller, 45, less 5 and plus 5 again, gives a step of 45.
int InventoryGrid::scroll_step() const {
    double w = 0.9 * rect_.w;
    double h = std::max(100.0, static_cast<double>(rect_.h - filter_block_height() - 94));
    double c = std::max(5.0, std::floor(w / 45)), r = std::max(5.0, std::floor(h / 45));
    double slot = std::min(w / c, h / r) - 5;
    return static_cast<int>(slot) + 5;
}

void InventoryGrid::show() {
    visible = true;
    tooltip.reset();
}

void InventoryGrid::hide() {
    visible = false;
    hovered.reset();
    tooltip.reset();
}

void InventoryGrid::toggle() {
    if (visible) hide();
    else show();
}

void InventoryGrid::set_filter(const std::string& name) {
    filter = to_lower(name);
    if (filter.empty()) filter = "all";
    // A new filter starts at the top, as the old offset belonged to another list.
    scroll_offset = 0;
    set_rect(rect_);
}

// Rebuilds the layout and the visible cells from the pack as it is now. The returned layout is in
// content coordinates, while cells are shifted to the window and the scroll offset. Pointers into
// cells end here.
GridLayout InventoryGrid::refresh() {
    cells.clear();
    Player* player = services_ ? services_->player() : nullptr;
    AssetManager* assets = services_ ? services_->assets() : nullptr;
    if (!player || !assets) {
        last_ = {};
        return last_;
    }
    ItemGenerator* generator = services_->item_generator();
    std::function<bool(const Json&)> metal = [generator](const Json& item) { return generator && generator->is_metal(item); };
    std::vector<ClassifiedEntry> classified;
    for (GridEntry& e : filter_and_stack(*player, *assets, filter))
        classified.push_back({e, classify_entry(*assets, *player, e, metal)});
    TextMetrics est = estimated_text_metrics();
    // Until a draw has supplied the real text measures, estimates stand in, so a layout can be
    // made without a canvas.
    auto width = measure_ ? measure_ : est.width;
    auto height = line_height_ ? line_height_ : est.line_height;
    SDL_Rect area = content_area();
    last_ = layout_grid(classified, area.w, width, height);
    max_scroll = max_grid_scroll(last_.content_height, area.h);
    // The content may have shrunk since the last layout, so the offset is pulled back before the
    // cells are placed with it.
    scroll_offset = std::clamp(scroll_offset, 0, max_scroll);
    for (const GridCell& c : last_.cells) {
        SDL_Rect r{area.x + c.rect.x, area.y + c.rect.y - scroll_offset, c.rect.w, c.rect.h};
        SDL_Rect inside;
        // Cells wholly outside the view are left out. One that is partly inside keeps its full
        // rectangle, and the clip in draw cuts it.
        if (!SDL_IntersectRect(&r, &area, &inside)) continue;
        GridCell shown = c;
        shown.rect = r;
        cells.push_back(std::move(shown));
    }
    return last_;
}

const GridCell* InventoryGrid::cell_at(int x, int y) const {
    // A partly scrolled cell reaches outside the content area; this test keeps its hidden part
    // from being hit through the filters or the border.
    if (!contains(content_area(), x, y)) return nullptr;
    for (const GridCell& c : cells)
        if (contains(c.rect, x, y)) return &c;
    return nullptr;
}

std::optional<std::string> InventoryGrid::update(int mouse_x, int mouse_y, uint64_t now_ms) {
    if (!visible) {
        tooltip.reset();
        return std::nullopt;
    }
    refresh();
    fresh_ = true;
    for (Button& b : filter_buttons) b.update(mouse_x, mouse_y);
    hovered.reset();
    // Kept as an index because refresh refills cells, which would leave a pointer dangling.
    if (const GridCell* c = cell_at(mouse_x, mouse_y)) hovered = static_cast<size_t>(c - cells.data());
    tooltip.update(hovered ? HoverSubject::item(cells[*hovered].item_id) : HoverSubject{}, now_ms);
    // Only reports that the pointer is over the close box; it takes a left press in handle_event
    // to hide the window.
    if (contains(close_box(), mouse_x, mouse_y)) return std::string("close");
    return std::nullopt;
}

GridAction InventoryGrid::handle_event(const SDL_Event& event) {
    if (!visible) return {};
    if (event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEBUTTONDOWN) {
        for (Button& b : filter_buttons)
            if (std::optional<std::string> fired = b.handle_event(event)) {
                // set_filter rebuilds filter_buttons, the list this loop is walking, so the method
                // has to return right after it.
                set_filter(*fired);
                return {GridAction::Kind::filter_changed, -1, {}};
            }
    }
    if (event.type == SDL_MOUSEWHEEL) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        if (event.wheel.y == 0) return {};
        refresh();
        // Wheel up lowers the offset, one step for each event whatever its size: from 100 with a
        // step of 45 it goes to 55, 10 and then 0. The refresh before it makes max_scroll current.
        scroll_offset = std::clamp(scroll_offset - (event.wheel.y > 0 ? 1 : -1) * scroll_step(), 0, max_scroll);
        return {GridAction::Kind::scroll, -1, {}};
    }
    if (event.type != SDL_MOUSEBUTTONDOWN) return {};
    int x = event.button.x, y = event.button.y;
    // Buttons 4 and 5 are the wheel on systems that report it as presses.
    if (event.button.button == 4 || event.button.button == 5) {
        refresh();
        scroll_offset = std::clamp(scroll_offset + (event.button.button == 4 ? -1 : 1) * scroll_step(), 0, max_scroll);
        return {GridAction::Kind::scroll, -1, {}};
    }
    if (event.button.button == SDL_BUTTON_LEFT && contains(close_box(), x, y)) {
        hide();
        return {GridAction::Kind::close, -1, {}};
    }
    // The pack may have changed since the last frame, so the cells are rebuilt before the press is
    // matched to a pack index. For a stack that is the index of its first item.
    refresh();
    const GridCell* c = cell_at(x, y);
    if (!c) return {};
    if (event.button.button == SDL_BUTTON_LEFT) return {GridAction::Kind::drag_start, c->pack_index, c->item_id};
    if (event.button.button == SDL_BUTTON_RIGHT) return {GridAction::Kind::context_menu, c->pack_index, c->item_id};
    return {};
}

void InventoryGrid::draw(const Canvas& canvas) {
    if (!visible || !canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    if (canvas.text) {
        TextCache* text = canvas.text;
        // These functions outlive this call and are used by later refreshes, so the text cache
        // must still exist then.
        measure_ = [text](std::string_view s, int size) { return text->measure(s, size).x; };
        line_height_ = [text](int size) { return text->line_height(size); };
    }
    // This frame's update laid the grid out already; only a grid drawn without one lays it out here.
    GridLayout lay = fresh_ ? last_ : refresh();
    // An update's layout serves one draw; another draw without an update in between lays the grid
    // out again.
    fresh_ = false;
    draw::fill_rect(r, rect_, colors::inventory_bg);
    draw::frame_rect(r, rect_, colors::panel_border, 2);
    if (canvas.text) canvas.text->draw("Inventory", rect_.x + 10, rect_.y + 8, colors::text_heading, font_sizes::title);
    SDL_Rect box = close_box();
    draw::fill_rect(r, box, colors::red);
    if (canvas.text)
        canvas.text->draw_centered("X", box.x + box.w / 2, box.y + (box.h - canvas.text->line_height(font_sizes::small)) / 2,
                                   colors::white, font_sizes::small);
    for (const Button& b : filter_buttons) b.draw(canvas);

    SDL_Rect area = content_area();
    SDL_Rect old_clip;
    // Whether clipping was on is saved apart from its rectangle, so that the caller's state can be
    // put back exactly, off included.
    bool had_clip = SDL_RenderIsClipEnabled(r);
    SDL_RenderGetClipRect(r, &old_clip);
    SDL_RenderSetClipRect(r, &area);
    if (canvas.text) {
        for (const GridHeading& h : lay.headings)
            canvas.text->draw(h.text, area.x + h.rect.x, area.y + h.rect.y - scroll_offset,
                              h.group ? colors::text_heading : colors::light_gray,
                              h.group ? GROUP_HEADING_SIZE : SECTION_TITLE_SIZE);
    }
    for (const SDL_Rect& d : lay.dividers)
        draw::fill_rect(r, SDL_Rect{area.x + d.x, area.y + d.y - scroll_offset, d.w, d.h}, colors::mid_gray);
    // Cells already include the scroll offset, unlike the headings and dividers above, so it must
    // not be subtracted again.
    for (size_t i = 0; i < cells.size(); ++i) {
        const GridCell& c = cells[i];
        draw::fill_rect(r, c.rect, hovered == i ? rgb(80, 80, 80) : colors::slot_bg);
        draw::frame_rect(r, c.rect, colors::mid_gray, 1);
        if (services_) draw_item_swatch(canvas, c.rect, c.item_id, *services_, 5, c.count, SWATCH_FONT, c.data);
    }
    if (had_clip) SDL_RenderSetClipRect(r, &old_clip);
    else SDL_RenderSetClipRect(r, nullptr);

    // More above or below.
    int ax = area.x + area.w + 2;
    // The arrows are drawn after the clip is restored because they stand to the right of the
    // content area.
    if (scroll_offset > 0)
        draw::fill_triangle(r, SDL_FPoint{float(ax), float(area.y + 10)}, SDL_FPoint{float(ax + 8), float(area.y + 10)},
                            SDL_FPoint{float(ax + 4), float(area.y + 2)}, colors::light_gray);
    if (scroll_offset < max_scroll)
        draw::fill_triangle(r, SDL_FPoint{float(ax), float(area.y + area.h - 10)},
                            SDL_FPoint{float(ax + 8), float(area.y + area.h - 10)},
                            SDL_FPoint{float(ax + 4), float(area.y + area.h - 2)}, colors::light_gray);
    if (canvas.text && services_ && services_->player()) {
        std::string gold = "Gold: " + std::to_string(services_->player()->money);
        // The text is measured first so that its right edge stays 12 px inside the window however
        // long the number is.
        int w = canvas.text->measure(gold, font_sizes::small).x;
        canvas.text->draw(gold, rect_.x + rect_.w - 12 - w, rect_.y + rect_.h - 28, colors::gold, font_sizes::small);
    }
}

}  // namespace tw
