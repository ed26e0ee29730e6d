/*
 * Turns the player's recorded deeds into rows of text for one of three pages, and lays them out,
 * scrolls and paints them in a framed book with tabs. draw() drives the work: ensure_layout()
 * places the frame, gather() refreshes the facts, and a fingerprint of those facts decides whether
 * the rows are built and wrapped again. Events are judged against the layout left by the last
 * draw, so clicks match what is on screen. The scroll offset is held per page. set_screen() has to
 * supply the menu rectangle and screen size before a draw can place the frame.
 */
#include "ui/panels/journal_panel.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"
#include "services/game_services.hpp"
#include "shell/tick_manager.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr Color FILL = colors::overlay_fill;
constexpr Color FRAME = rgb(90, 90, 110);
constexpr Color GOLD = colors::overlay_title;
constexpr Color GREY = colors::overlay_hint;
constexpr Color PARAGRAPH = colors::overlay_text;
constexpr Color TAB_ON = rgb(44, 44, 58);
constexpr Color TAB_OFF = rgb(28, 28, 38);
constexpr int MARGIN = 24;
// Height kept free at the bottom of the frame; the text area ends where it begins.
constexpr int FOOTER = 34;
constexpr int TAB_H = 30;
constexpr int TAB_GAP = 6;
constexpr int TAB_PAD = 22;
constexpr int TAB_SIZE = 22;
constexpr int TITLE_SIZE = 34;
// Lines wrap this much short of the text area's right edge, which keeps them clear of the 4 pixel
// scrollbar lying inside that edge.
constexpr int WRAP_INSET = 12;
constexpr const char* TITLE = "The Adventurer's Journal";
constexpr const char* FOOTER_TEXT =
    "Wheel / up-down to scroll  -  left-right or click a tab to change page  -  Esc, J, or click outside to close";
constexpr const char* LORE_INDENT = "      ";

// Callers put the leading space in the words themselves: 1 with " different kind)" gives "1
// different kind)". Zero takes the plural.
std::string plural(int64_t n, const char* one, const char* many) { return std::to_string(n) + (n == 1 ? one : many); }

// The lore lines of a kind: what the player has learned of its race's resistances, in the constants'
// order of damage types, then alphabetically.
void lore_lines(std::vector<JournalRow>& rows, const JournalFacts& f, std::string_view kind, std::string_view race) {
    std::vector<std::string> types = f.journal->known_types(kind);
    std::vector<std::string> ordered;
    // Walking the constants' list rather than the known types is what gives the fixed order. Types
    // the player has not learned are passed over.
    for (const std::string& t : f.damage_types)
        if (std::find(types.begin(), types.end(), t) != types.end()) ordered.push_back(t);
    std::vector<std::string> others;
    // Known types that the constants do not list are collected here; without this pass they would
    // drop out of the page.
    for (const std::string& t : types)
        if (std::find(ordered.begin(), ordered.end(), t) == ordered.end()) others.push_back(t);
    std::sort(others.begin(), others.end());
    ordered.insert(ordered.end(), others.begin(), others.end());
    for (const std::string& t : ordered) {
        // The journal supplies only which types are known. The figure is asked for as the rows are
        // built, and reads 0 when no lookup has been set.
        double pct = f.race_resistance ? f.race_resistance(race, t) : 0.0;
        rows.push_back({JournalRowKind::dim, std::string(LORE_INDENT) + resist_phrase(pct, t)});
    }
}

// The race part of a kind key "{race}/{class}/{name}".
std::string race_of_kind(std::string_view kind) {
    // Without a slash, find() gives npos and substr() then returns the whole key, so a plain name
    // serves as its own race.
    size_t slash = kind.find('/');
    return std::string(kind.substr(0, slash));
}

// The page builders use f.journal without a check; journal_rows() has already dealt with a null
// one.
void story_page(std::vector<JournalRow>& rows, const JournalFacts& f) {
    const Journal& j = *f.journal;
    rows.push_back({JournalRowKind::heading, "Your Story"});
    if (!f.player_name.empty()) rows.push_back({JournalRowKind::paragraph, f.player_name + ", so far."});
    rows.push_back({JournalRowKind::paragraph, "Time adventuring: " + played_text(f.playtime_seconds)});
    // The bracket opens here and is closed by the plural's words: 5 kills of one kind read
    // "Creatures slain: 5  (1 different kind)".
    if (j.total_kills() > 0)
        rows.push_back({JournalRowKind::paragraph, "Creatures slain: " + std::to_string(j.total_kills()) + "  (" +
                                                       plural(j.kinds_killed(), " different kind)", " different kinds)")});
    else
        rows.push_back({JournalRowKind::paragraph, "Creatures slain: none yet"});
    rows.push_back({JournalRowKind::paragraph,
                    j.deaths() > 0 ? "Times you have fallen: " + std::to_string(j.deaths()) : "You have never fallen."});
    rows.push_back({JournalRowKind::paragraph,
                    j.gold_earned() > 0 ? "Gold earned: " + std::to_string(j.gold_earned()) : "Gold earned: none yet"});
    rows.push_back({JournalRowKind::paragraph,
                    j.people_met() > 0 ? "People met: " + std::to_string(j.people_met()) : "People met: no one yet"});
    // With no world to count, the total is 0 and the line is left out.
    if (f.places_total > 0) rows.push_back({JournalRowKind::paragraph, places_text(f.places_seen, f.places_total)});
}

void creatures_page(std::vector<JournalRow>& rows, const JournalFacts& f) {
    const Journal& j = *f.journal;
    rows.push_back({JournalRowKind::heading, "Creatures Slain"});
    // Both records must be empty for the hint to show, since a creature studied but never slain
    // has an entry further down.
    if (j.kills().empty() && j.observations().empty()) {
        rows.push_back({JournalRowKind::dim, "Nothing yet. Go adventure!"});
        rows.push_back({JournalRowKind::dim,
                        "Every creature you slay is written down here, and how many of each you have faced -- along "
                        "with what you learn about how to hurt it."});
        return;
    }
    // Entries are pointed to, not copied, so nothing may change the journal until the rows are
    // built.
    std::vector<std::pair<std::string, const Journal::KillEntry*>> kills;
    for (const auto& [kind, entry] : j.kills()) kills.emplace_back(kind, &entry);
    // Highest count first; equal counts go by name.
    std::sort(kills.begin(), kills.end(), [](const auto& a, const auto& b) {
        if (a.second->count != b.second->count) return a.second->count > b.second->count;
        return a.second->name < b.second->name;
    });
    // The race noted when the creature was observed wins. The kind key is the fallback for a
    // creature with no observation, or one whose race is blank.
    auto race_for = [&](const std::string& kind) {
        auto it = j.observations().find(kind);
        return it != j.observations().end() && !it->second.race.empty() ? it->second.race : race_of_kind(kind);
    };
    for (const auto& [kind, entry] : kills) {
        rows.push_back({JournalRowKind::paragraph, std::to_string(entry->count) + "  x  " + cap_first(entry->name)});
        lore_lines(rows, f, kind, race_for(kind));
    }
    std::vector<std::pair<std::string, std::string>> studied;  // name, kind
    // Only kinds with no kill entry are taken, because the slain ones have already had their lore
    // listed above.
    for (const auto& [kind, obs] : j.observations())
        if (!j.kills().count(kind)) studied.emplace_back(obs.name, kind);
    if (studied.empty()) return;
    // Pairs compare by name and then by kind, so creatures sharing a name still come in a fixed
    // order.
    std::sort(studied.begin(), studied.end());
    rows.push_back({JournalRowKind::spacer, ""});
    rows.push_back({JournalRowKind::heading, "Studied, Not Slain"});
    for (const auto& [name, kind] : studied) {
        rows.push_back({JournalRowKind::paragraph, cap_first(name)});
        lore_lines(rows, f, kind, race_for(kind));
    }
}

void quests_page(std::vector<JournalRow>& rows, const JournalFacts& f) {
    const QuestLog& log = f.journal->quests();
    rows.push_back({JournalRowKind::heading, "Contracts"});
    // This list is used twice: for the contract lines, and further down to add the givers' roles
    // to the standing.
    std::vector<Quest> active = log.active_quests();
    if (active.empty()) {
        rows.push_back({JournalRowKind::dim, "You are not carrying any contracts."});
        rows.push_back({JournalRowKind::dim,
                        "Mobmasters take hunting contracts: they name a creature, you go and kill one, and you return "
                        "to any Mobmaster to be paid. You will find one in any haven."});
        rows.push_back({JournalRowKind::dim,
                        "Questmasters send you after a thing instead of a creature: they name an object some creature "
                        "always carries, and you bring it back. Both pay Quest Points."});
        rows.push_back({JournalRowKind::dim,
                        "Each starts you on level 5 creatures and sends you after worse as you finish contracts: five "
                        "hunts a rung, three errands a rung. Every fifth rung ends with a champion."});
    }
    for (const Quest& q : active) {
        std::string giver = role_title(q.giver_role);
        rows.push_back({JournalRowKind::paragraph, cap_first(q.target_name)});
        std::string state;
        // Being satisfied is tested first because it overrides the rest: a finished hunt or a
        // thing in hand must not read as still to do. After that come errands, then hunts for
        // several creatures ("2 of 5 slain."), then hunts for one.
        if (f.satisfied && f.satisfied(q.giver_role))
            state = q.is_hunt() ? "Done -- return to a " + giver + " to claim your reward."
                                : "You have it -- take it to a " + giver + " to claim your reward.";
        else if (!q.is_hunt())
            state = "For the " + giver + ". You have not found it yet.";
        else if (q.required > 1)
            state = "For the " + giver + ". " + std::to_string(q.progress) + " of " + std::to_string(q.required) + " slain.";
        else
            state = "For the " + giver + ". Not yet slain.";
        rows.push_back({JournalRowKind::dim, LORE_INDENT + state});
        rows.push_back({JournalRowKind::spacer, ""});
    }
    std::vector<std::string> waiting;
    for (const auto& [role, stamp] : log.cooldowns()) {
        // The log can still hold a cooldown that has run out, so only roles with time left are
        // listed. If none has, the whole section is skipped.
        int64_t left = log.cooldown_remaining(role, f.now_tick);
        if (left > 0) waiting.push_back(role_title(role) + " (" + about_minutes(left, f.tick_duration_ms) + ")");
    }
    if (!waiting.empty()) {
        std::string line = "You gave up a contract, so these givers have nothing for you yet: ";
        // The comma goes before every entry but the first, so a single giver reads without one.
        for (size_t i = 0; i < waiting.size(); ++i) line += (i ? ", " : "") + waiting[i];
        rows.push_back({JournalRowKind::heading, "Waiting On You"});
        rows.push_back({JournalRowKind::dim, line + "."});
        rows.push_back({JournalRowKind::spacer, ""});
    }
    rows.push_back({JournalRowKind::heading, "Standing"});
    rows.push_back({JournalRowKind::paragraph, log.quest_points() > 0 ? "Quest Points: " + std::to_string(log.quest_points())
                                                                      : "Quest Points: none yet"});
    rows.push_back({JournalRowKind::dim, std::string(LORE_INDENT) + "Spent with Quest Gear traders, who take nothing else."});
    rows.push_back({JournalRowKind::paragraph, log.completed() > 0 ? "Contracts completed: " + std::to_string(log.completed())
                                                                   : "Contracts completed: none yet"});
    // The set merges roles that have a track with roles that only have an active contract. A role
    // found in both gets one line, and the lines come out in alphabetical order.
    std::set<std::string> roles;
    for (const std::string& r : log.track_roles()) roles.insert(r);
    for (const Quest& q : active) roles.insert(q.giver_role);
    for (const std::string& role : roles) {
        int64_t level = log.track_level(role);
        std::string line = std::string(LORE_INDENT) + "The " + role_title(role) + " is sending you after level " +
                           std::to_string(level) + (kind_for_role(role) == KIND_ERRAND ? " objects" : " creatures");
        if (level >= MAX_TRACK_LEVEL) {
            line += " -- the toughest there are.";
        } else {
            // With five contracts to a rung and three done, this gives 2 more. The max keeps the
            // count from going below zero if more are recorded than the rung asks for.
            int64_t left = std::max<int64_t>(0, contracts_per_rung(role) - log.track_done(role));
            line += "; " + std::to_string(left) + " more before he raises his sights.";
        }
        rows.push_back({JournalRowKind::dim, line});
        // At the top level no champion is announced, even if that level counts as a milestone.
        if (is_milestone_level(level) && level < MAX_TRACK_LEVEL)
            rows.push_back({JournalRowKind::dim, std::string(LORE_INDENT) + "The last contract of this rung will be a champion's."});
    }
}

}  // namespace

// Left-over seconds are dropped, not rounded, and a zero part is left out: 119 gives "1m", 3600
// gives "1h" and 5400 gives "1h 30m".
std::string played_text(int64_t seconds) {
    if (seconds < 60) return "under a minute";
    int64_t h = seconds / 3600, m = (seconds % 3600) / 60;
    if (h == 0) return std::to_string(m) + "m";
    if (m == 0) return std::to_string(h) + "h";
    return std::to_string(h) + "h " + std::to_string(m) + "m";
}

std::string places_text(int64_t seen, int64_t total) {
    // A total of 0 gives 0 percent instead of a division by zero. Exact halves go to the even
    // number, so 1 of 8, which is 12.5, shows as 12.
    int64_t pct = total > 0 ? round_half_even(100.0 * static_cast<double>(seen) / static_cast<double>(total)) : 0;
    return "Places seen: " + std::to_string(seen) + " of " + std::to_string(total) + "  (" + std::to_string(pct) +
           "% of the world)";
}

std::string about_minutes(int64_t rounds, double tick_duration_ms) {
    return "about " + minutes_text(cooldown_minutes(rounds, tick_duration_ms));
}

// The null journal is caught here, before any page builder runs. A page name that is neither
// "creatures" nor "quests" gets the story page.
std::vector<JournalRow> journal_rows(std::string_view page, const JournalFacts& facts) {
    std::vector<JournalRow> rows;
    if (!facts.journal) {
        rows.push_back({JournalRowKind::dim, "Nothing has been recorded yet."});
        return rows;
    }
    if (page == "creatures") creatures_page(rows, facts);
    else if (page == "quests") quests_page(rows, facts);
    else story_page(rows, facts);
    return rows;
}

// Packs what the pages depend on into one string, which ensure_layout() compares with the last
// one. A new fact shown in the rows has to be added here too; otherwise a change in it alone
// leaves the old text on screen.
std::string journal_fingerprint(const JournalFacts& f) {
    if (!f.journal) return "none";
    const Journal& j = *f.journal;
    const QuestLog& log = j.quests();
    // Learning a second damage type about a known creature leaves the number of observations
    // unchanged, so the types are summed as well.
    size_t learned = 0;
    for (const auto& [kind, obs] : j.observations()) learned += obs.types.size();
    // Playing time goes in as whole minutes, the finest step played_text() shows, with -1 for
    // "under a minute". Raw seconds would force a new layout every second.
    std::string key = f.player_name + "|" + std::to_string(j.total_kills()) + "|" + std::to_string(j.kinds_killed()) + "|" +
                      std::to_string(j.deaths()) + "|" + std::to_string(f.playtime_seconds < 60 ? -1 : f.playtime_seconds / 60) +
                      "|" + std::to_string(f.places_seen) + "/" + std::to_string(f.places_total) + "|" +
                      std::to_string(j.observations().size()) + "|" + std::to_string(learned) + "|" +
                      std::to_string(j.gold_earned()) + "|" + std::to_string(j.people_met()) + "|" +
                      std::to_string(log.completed()) + "|" + std::to_string(log.quest_points());
    for (const Quest& q : log.active_quests()) {
        // Whether the thing is in hand changes the line too, though no counter moves.
        bool done = f.satisfied && f.satisfied(q.giver_role);
        key += "|" + q.giver_role + ":" + q.target_key + ":" + std::to_string(q.progress) + "/" +
               std::to_string(q.required) + (done ? "+" : "-");
    }
    for (const auto& [role, stamp] : log.cooldowns()) {
        int64_t left = log.cooldown_remaining(role, f.now_tick);
        // Minutes are used here for the same reason: the ticks left keep falling, but the page
        // shows only the minutes. A cooldown that has run out becomes 0, which makes its line
        // disappear.
        key += "|cd:" + role + ":" + (left > 0 ? std::to_string(cooldown_minutes(left, f.tick_duration_ms)) : "0");
    }
    // The level and the count done are both needed, as the standing line shows the level and how
    // many contracts remain in the rung.
    for (const std::string& role : log.track_roles())
        key += "|tr:" + role + ":" + std::to_string(log.track_level(role)) + ":" + std::to_string(log.track_done(role));
    return key;
}

// Sets the look of each kind of row. Headings alone are bold and have space above them; the
// wrapping is left to layout_text_block().
TextItem journal_text_item(const JournalRow& row) {
    TextItem t;
    t.text = row.text;
    switch (row.kind) {
        case JournalRowKind::heading: t.size = 26, t.bold = true, t.color = GOLD, t.space_before = 8, t.space_after = 4; break;
        case JournalRowKind::paragraph: t.size = 22, t.color = PARAGRAPH, t.space_after = 6; break;
        case JournalRowKind::dim: t.size = 22, t.color = GREY, t.space_after = 6; break;
        // A spacer is an empty item whose gap comes from the space after it, so any text in the
        // row is dropped.
        case JournalRowKind::spacer: t.text.clear(), t.space_after = 12; break;
    }
    return t;
}

JournalLayout journal_layout(const SDL_Rect& menu_rect, int screen_width, int screen_height,
                             const std::vector<int>& tab_label_widths, int title_height) {
    JournalLayout l;
    // The expanded menu at the smallest windows is too small for a book (its footer alone is wider):
    // then the journal takes the centred box instead.
    if (menu_rect.w >= 600 && menu_rect.h >= 420) {
        l.frame = menu_rect;
    } else {
        // The outer max keeps the size from going negative on a screen under 40 pixels. At 1024 by
        // 768 the box is 860 by 700, placed at 82, 34.
        int w = std::max(0, std::min(860, screen_width - 40)), h = std::max(0, std::min(700, screen_height - 40));
        l.frame = SDL_Rect{(screen_width - w) / 2, (screen_height - h) / 2, w, h};
    }
    int left = l.frame.x + MARGIN, right = l.frame.x + l.frame.w - MARGIN;
    l.title = SDL_Point{left, l.frame.y + MARGIN};
    int x = left, y = l.frame.y + MARGIN + title_height + 6;
    for (int w : tab_label_widths) {
        int tab_w = w + TAB_PAD;
        // A tab that would pass the right margin starts a new row. The x > left test keeps the
        // first tab of a row in place, so one wider than the frame does not leave an empty row
        // above it.
        if (x > left && x + tab_w > right) {
            x = left;
            y += TAB_H + TAB_GAP;
        }
        l.tabs.push_back(SDL_Rect{x, y, tab_w, TAB_H});
        x += tab_w + TAB_GAP;
    }
    // Measured from the last row of tabs, so when tabs wrap, the text area starts lower and gets
    // shorter.
    int text_top = y + TAB_H + 12;
    int text_bottom = l.frame.y + l.frame.h - FOOTER;
    // In a very small frame the tabs and footer can use up all the height; the size then stops at
    // zero instead of going negative.
    l.text = SDL_Rect{left, text_top, std::max(0, right - left), std::max(0, text_bottom - text_top)};
    l.scrollbar = SDL_Rect{right - 4, text_top, 4, l.text.h};
    l.footer = SDL_Point{left, text_bottom + 8};
    return l;
}

JournalPanel::JournalPanel(GameServices* services) : services_(services) {}

void JournalPanel::toggle() {
    if (visible) hide();
    else show();
}

void JournalPanel::show() {
    visible = true;
    // Only the page being opened goes back to its top; the offsets of the others are left alone.
    scroll_[page_] = 0;
    // The world stands still while the journal is open, so the places are counted once per opening.
    if (services_ && !facts_fixed_) {
        // The facts outlive a closing, so without this reset each opening would add to the last
        // count. With no world both stay 0.
        facts_.places_seen = facts_.places_total = 0;
        if (World* world = services_->world()) {
            for (const std::map<Cell, std::string>* grid : {&world->world_grid(), &world->limbo_grid()})
                for (const auto& [cell, id] : *grid) {
                    ++facts_.places_total;
                    // A place counts as seen once any one of its explored flags is set. An area
                    // that get_live_area() does not return adds to the total only.
                    const Area* a = world->get_live_area(id);
                    if (a && std::find(a->explored.begin(), a->explored.end(), true) != a->explored.end())
                        ++facts_.places_seen;
                }
        }
    }
}

// The remainder makes the pages a ring, so the arrow keys can step past either end.
void JournalPanel::set_page(size_t index) { page_ = index % 3; }

// Once facts are handed in, gather() and the count in show() leave them alone.
void JournalPanel::set_facts(JournalFacts facts) {
    facts_ = std::move(facts);
    facts_fixed_ = true;
}

void JournalPanel::gather() {
    // Runs on each draw while the journal is open, by way of facts(). Without services, or with
    // facts that were handed in, what is stored stays as it is.
    if (!services_ || facts_fixed_) return;
    JournalFacts& f = facts_;
    // The journal pointer is fetched again each time instead of being trusted from an earlier
    // draw.
    f.journal = services_->journal();
    Player* player = services_->player();
    f.player_name = player ? player->name : "";
    f.playtime_seconds = services_->playtime_seconds();
    f.now_tick = services_->get_current_tick();
    QuestManager* quests = services_->quest_manager();
    // Without a quest manager the tick length keeps its former value.
    if (quests) f.tick_duration_ms = quests->tuning().tick_duration_ms;
    // Set once and then kept. It captures the services pointer and asks for the quest manager on
    // each call, so a manager replaced later is still found; the services must outlive this panel.
    if (!f.satisfied)
        f.satisfied = [s = services_](std::string_view role) {
            QuestManager* q = s->quest_manager();
            return q && q->is_satisfied(role);
        };
    // Any missing link, be it the assets, the race or its resistances, ends in 0.0, so callers
    // need no checks of their own.
    if (!f.race_resistance)
        f.race_resistance = [s = services_](std::string_view race, std::string_view type) {
            AssetManager* assets = s->assets();
            const Json* r = assets ? assets->get_race(race) : nullptr;
            const Json* res = r ? find_key(*r, "resistances") : nullptr;
            return res && res->is_object() ? get_double(*res, type, 0.0) : 0.0;
        };
    // Filled only while empty: if the assets are not there yet, the next draw tries again, and
    // after that the list is not read anew. The names are put in lower case, the form lore_lines()
    // then compares with the known types.
    if (f.damage_types.empty())
        if (AssetManager* assets = services_->assets())
            if (const Json* list = find_key(assets->game_constants, "damage_types"); list && list->is_array())
                for (const Json& t : *list)
                    if (t.is_string()) f.damage_types.push_back(to_lower(t.get<std::string>()));
}

const JournalFacts& JournalPanel::facts() {
    gather();
    return facts_;
}

// Only stores the values; the frame moves at the next ensure_layout().
void JournalPanel::set_screen(const SDL_Rect& menu_rect, int width, int height) {
    menu_rect_ = menu_rect;
    width_ = width;
    height_ = height;
}

void JournalPanel::ensure_layout(const StyledMeasure& measure) {
    // Tab widths and the frame are worked out on every draw, so a moved or resized menu shows at
    // once. Only the wrapping below is skipped when nothing has changed.
    tab_widths_.clear();
    for (const char* label : JOURNAL_TAB_LABELS) tab_widths_.push_back(measure.width(label, TAB_SIZE, true));
    layout_ = journal_layout(menu_rect_, width_, height_, tab_widths_, measure.line_height(TITLE_SIZE, true));
    int wrap = layout_.text.w - WRAP_INSET;
    // The page, the wrap width and the facts together settle how the text wraps. facts() refreshes
    // the stored facts here, which is why the rows below can read facts_ directly.
    std::string key = std::string(page()) + "|" + std::to_string(wrap) + "|" + journal_fingerprint(facts());
    if (key == layout_key_) return;
    layout_key_ = key;
    std::vector<TextItem> items;
    for (const JournalRow& row : journal_rows(page(), facts_)) items.push_back(journal_text_item(row));
    block_ = layout_text_block(items, wrap, measure);
    ++layouts_;
    // Must follow the new block: a shorter text could leave the old offset past its end.
    scroll_[page_] = clamp_scroll(scroll_[page_], block_.height, layout_.text.h);
}

// The limits come from the block and layout of the last ensure_layout(), so scrolling has nothing
// to move over before the first draw.
void JournalPanel::scroll_by(int pixels) {
    scroll_[page_] = clamp_scroll(scroll_[page_] + pixels, block_.height, layout_.text.h);
}

bool JournalPanel::handle_event(const SDL_Event& event) {
    if (!visible) return false;
    switch (event.type) {
        // While the book is open every key press is taken, even one with no use here, so it does
        // not reach whatever handles events next.
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
                case SDLK_ESCAPE: hide(); break;
                case SDLK_UP: scroll_by(-KEY_STEP); break;
                case SDLK_DOWN: scroll_by(KEY_STEP); break;
                case SDLK_PAGEUP: scroll_by(-PAGE_STEP); break;
                case SDLK_PAGEDOWN: scroll_by(PAGE_STEP); break;
                // Two steps forward are one step back among three pages: from page 0 this gives 2
                // % 3 = 2, with no negative index on the way.
                case SDLK_LEFT: set_page(page_ + 2); break;
                case SDLK_RIGHT: set_page(page_ + 1); break;
                default: break;
            }
            return true;
        case SDL_MOUSEWHEEL: {
            // SDL reports the opposite sign when the wheel direction is flipped, so it is turned
            // back first. The minus below then makes a notch up move towards the top.
            int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            scroll_by(-notches * WHEEL_STEP);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN: {
            // Other buttons do nothing but are still taken, so a right click outside the frame
            // does not close the journal.
            if (event.button.button != SDL_BUTTON_LEFT) return true;
            int x = event.button.x, y = event.button.y;
            // Tabs are tried before the frame because in a narrow frame one may stick out past the
            // edge, and a click on it must change the page rather than close the book.
            for (size_t i = 0; i < layout_.tabs.size(); ++i)
                if (contains(layout_.tabs[i], x, y)) {
                    set_page(i);
                    return true;
                }
            if (!contains(layout_.frame, x, y)) hide();
            return true;
        }
        // Releases, motion and typed text are taken along with the presses they belong to.
        // Anything else, such as window events, is passed on.
        case SDL_MOUSEBUTTONUP: case SDL_MOUSEMOTION: case SDL_KEYUP: case SDL_TEXTINPUT:
            return true;
        default:
            return false;
    }
}

void JournalPanel::draw(const Canvas& canvas) {
    if (!visible || !canvas.renderer || !canvas.text) return;
    SDL_Renderer* r = canvas.renderer;
    TextCache& text = *canvas.text;
    // Has to come first: everything below reads the layout, the text block and the scroll offset
    // that this brings up to date.
    ensure_layout(measure_with(text));
    draw::fill_rect(r, layout_.frame, FILL);
    draw::frame_rect(r, layout_.frame, FRAME, 2);
    text.draw(TITLE, layout_.title.x, layout_.title.y, GOLD, TITLE_SIZE, true);
    // The bound of 3 keeps the label index within the three pages.
    for (size_t i = 0; i < layout_.tabs.size() && i < 3; ++i) {
        const SDL_Rect& t = layout_.tabs[i];
        bool on = i == page_;
        draw::fill_rect(r, t, on ? TAB_ON : TAB_OFF);
        draw::frame_rect(r, t, on ? GOLD : FRAME, on ? 2 : 1);
        SDL_Point size = text.measure(JOURNAL_TAB_LABELS[i], TAB_SIZE, true);
        text.draw(JOURNAL_TAB_LABELS[i], t.x + (t.w - size.x) / 2, t.y + (t.h - size.y) / 2, on ? GOLD : GREY, TAB_SIZE, true);
    }
    // Lines partly scrolled out are cut at the edges of the text area instead of running over the
    // tabs or the footer.
    SDL_RenderSetClipRect(r, &layout_.text);
    int offset = scroll_[page_];
    for (const TextLine& line : block_.lines) {
        int y = layout_.text.y + line.y - offset;
        // Twice the font size is a generous guess at a line's height, so a line still partly in
        // view is not skipped. One of size 22 is dropped once its top is more than 44 above the
        // area.
        if (y + line.size * 2 < layout_.text.y || y > layout_.text.y + layout_.text.h) continue;
        text.draw(line.text, layout_.text.x, y, line.color, line.size, line.bold);
    }
    SDL_RenderSetClipRect(r, nullptr);
    SDL_Rect thumb = scroll_thumb(layout_.scrollbar, offset, block_.height, layout_.text.h);
    if (thumb.h > 0) draw::fill_rect(r, thumb, GOLD);
    // The footer steps down in size to fit a narrow frame.
    int footer_size = 18;
    while (footer_size > 11 && text.measure(FOOTER_TEXT, footer_size).x > layout_.text.w) --footer_size;
    // Even at the smallest size of 11 the footer can be wider than the frame; clipping then cuts
    // it at the frame's edge.
    SDL_RenderSetClipRect(r, &layout_.frame);
    text.draw(FOOTER_TEXT, layout_.footer.x, layout_.footer.y, GREY, footer_size);
    SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace tw
