#pragma once
// The journal overlay (J): a three-page book of what the character has done: its story in numbers,
// the creatures slain with what the player has learned about hurting them, and the contracts with the
// player's standing. It stores nothing of its own: every page is made from the journal record and the
// quest log, and laid out again only when what it shows changes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/widgets/text_block.hpp"

namespace tw {

class GameServices;
class Journal;

// What the pages are made from, gathered from the game (tests fill it by hand).
struct JournalFacts {
    const Journal* journal = nullptr;  // none: nothing has been recorded
    std::string player_name;
    int64_t playtime_seconds = 0;
    int64_t places_seen = 0;
    int64_t places_total = 0;
    int64_t now_tick = 0;
    double tick_duration_ms = 2000;
    // Whether a role's contract is done or its thing is in hand.
    std::function<bool(std::string_view role)> satisfied;
    // A race's resistance to a damage type in percent (looked up at display time, never stored).
    std::function<double(std::string_view race, std::string_view type)> race_resistance;
    // The game constants' order of damage types, for the lore lines.
    std::vector<std::string> damage_types;
};

enum class JournalRowKind { heading, paragraph, dim, spacer };
struct JournalRow {
    JournalRowKind kind;
    std::string text;
    bool operator==(const JournalRow&) const = default;
};

inline constexpr const char* JOURNAL_PAGES[3] = {"story", "creatures", "quests"};
inline constexpr const char* JOURNAL_TAB_LABELS[3] = {"Story", "Creatures", "Quests"};

// "under a minute", "1h 2m", "1h", "5m".
std::string played_text(int64_t seconds);
// "Places seen: 3 of 8  (38% of the world)": the percentage rounded half to even.
std::string places_text(int64_t seen, int64_t total);
// "about 2 minutes" for a cooldown of `rounds` rounds.
std::string about_minutes(int64_t rounds, double tick_duration_ms);

// A page's rows ("story", "creatures" or "quests").
std::vector<JournalRow> journal_rows(std::string_view page, const JournalFacts& facts);
// A summary of everything the pages show: the layout is made again only when it changes.
std::string journal_fingerprint(const JournalFacts& facts);
TextItem journal_text_item(const JournalRow& row);

struct JournalLayout {
    SDL_Rect frame{};
    SDL_Point title{};
    std::vector<SDL_Rect> tabs;
    SDL_Rect text{};
    SDL_Rect scrollbar{};
    SDL_Point footer{};
};
// The frame covers `menu_rect` (a centred box when it is under 600 x 420); tab widths are label width + 22.
JournalLayout journal_layout(const SDL_Rect& menu_rect, int screen_width, int screen_height,
                             const std::vector<int>& tab_label_widths, int title_height = 40);

class JournalPanel {
public:
    static constexpr int WHEEL_STEP = 48;
    static constexpr int KEY_STEP = 48;
    static constexpr int PAGE_STEP = 260;

    // Without services (tests) the facts come from `set_facts`.
    explicit JournalPanel(GameServices* services);

    void toggle();
    void show();
    void hide() { visible = false; }
    void set_screen(const SDL_Rect& menu_rect, int width, int height);
    // The page names in order.
    static std::vector<std::string> pages() { return {JOURNAL_PAGES[0], JOURNAL_PAGES[1], JOURNAL_PAGES[2]}; }
    void set_page(size_t index);
    size_t page_index() const { return page_; }
    const char* page() const { return JOURNAL_PAGES[page_]; }
    // The facts the pages show (gathered from the game, unless a test set them).
    const JournalFacts& facts();
    void set_facts(JournalFacts facts);
    // Lays the current page out when the page, the width or the fingerprint changed.
    void ensure_layout(const StyledMeasure& measure);
    // While visible: takes every key and mouse event (true).
    bool handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas);

    bool visible = false;
    int scroll(size_t page) const { return scroll_[page]; }
    const TextBlock& block() const { return block_; }
    const JournalLayout& layout() const { return layout_; }
    int layouts() const { return layouts_; }

private:
    void gather();
    void scroll_by(int pixels);

    GameServices* services_;
    JournalFacts facts_;
    bool facts_fixed_ = false;
    size_t page_ = 0;
    int scroll_[3] = {0, 0, 0};
    SDL_Rect menu_rect_{};
    int width_ = 0, height_ = 0;
    std::vector<int> tab_widths_;
    JournalLayout layout_{};
    TextBlock block_;
    std::string layout_key_;
    int layouts_ = 0;
};

}  // namespace tw
