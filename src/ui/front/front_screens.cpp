// The title's save screens: the load screen's character cards, one character's saves, the delete
// confirmation and the Hall of Legends. The rows come from front_saves; this only draws them and notes
// what can be clicked.
#include <algorithm>

#include <SDL_image.h>

#include "services/game_services.hpp"
#include "ui/front/front_end.hpp"
#include "ui/front/front_style.hpp"
#include "ui/text_cache.hpp"
#include "ui/widgets/text_block.hpp"

namespace tw {

using namespace front;

// Returns null when there is nothing to draw, which callers test before copying. The texture stays
// in thumbs_ and later frames get the same pointer, so a caller must not destroy it.
SDL_Texture* FrontEnd::thumbnail(SDL_Renderer* r, const std::string& path) {
    if (path.empty() || !r) return nullptr;
    auto it = thumbs_.find(path);
    // A stored null is returned too, which is what stops a failed picture from being read again on
    // each frame.
    if (it != thumbs_.end()) return it->second;
    SDL_Texture* texture = nullptr;
    if (SDL_Surface* s = IMG_Load(path.c_str())) {
        texture = SDL_CreateTextureFromSurface(r, s);
        // The texture holds its own copy of the pixels, so the surface can go at once, even if
        // creating the texture failed.
        SDL_FreeSurface(s);
    }
    thumbs_[path] = texture;  // a picture that does not load is simply not drawn, and not tried again
    return texture;
}

void FrontEnd::draw_back(const Canvas& c) {
    // Sits 40 pixels above the bottom edge, inside the 46-pixel margin load_card_grid normally
    // leaves under the cards.
    SDL_Rect back = centred(*c.text, "back", 60, height() - 40, DIM, 22);
    add_click(grown(back, 20, 10), "back");
}

void FrontEnd::draw_load(const Canvas& c) {
    TextCache& t = *c.text;
    SDL_Renderer* r = c.renderer;
    int w = width(), h = height();
    centred(t, "Choose a Hero", w / 2, 18, TEXT, 40, true);
    CardGrid grid = load_card_grid(w, h, cards_.size(), load_scroll_);
    // The grid was laid out with its own clamped copy; storing the clamped value keeps the
    // scrollbar below in step and stops an old scroll from lingering after the list shrinks or the
    // window grows.
    load_scroll_ = std::clamp(load_scroll_, 0, grid.max_scroll());
    if (cards_.empty()) centred(t, "(no saved heroes \u2014 start a New Game)", w / 2, h / 3, DIM, 22);
    // Cards at the edges are drawn in full and cut off here, so they do not run over the title or
    // the back button.
    SDL_RenderSetClipRect(r, &grid.area);
    for (size_t i = 0; i < cards_.size(); ++i) {
        const FrontEndCharacter& ch = cards_[i];
        SDL_Rect card = grid.cards[i];
        SDL_Rect seen;
        // Cards wholly out of view are skipped, so their pictures are not loaded and they add no
        // clicks. `seen` is the visible part, used below as the click area.
        if (!SDL_IntersectRect(&card, &grid.area, &seen)) continue;
        CardText text = card_text(ch);
        // The pointer must be inside the scrolling area as well, or the hidden part of a
        // half-scrolled card would light up. A fallen hero never lights up because its card does
        // not open.
        bool hovered = !ch.fallen && contains(card, pointer_.x, pointer_.y) && contains(grid.area, pointer_.x, pointer_.y);
        draw::fill_rect(r, card, ch.fallen ? FALLEN_FILL : hovered ? rgb(48, 48, 64) : PANEL);
        draw::frame_rect(r, card, ch.fallen ? rgb(150, 60, 60) : hovered ? HIGHLIGHT : DIM, 1);
        SDL_Rect strip{card.x, card.y, card.w, 34};
        draw::fill_rect(r, strip, ch.fallen ? rgb(90, 30, 32) : rgb(44, 44, 60));
        t.draw(text.name, card.x + 12, card.y + 4, ch.fallen ? rgb(220, 150, 140) : HIGHLIGHT, 24, true);
        SDL_Rect thumb{card.x + 12, card.y + 44, THUMB_W, THUMB_H};
        // A slug without an entry gets an empty path from operator[], which thumbnail answers with
        // null.
        if (SDL_Texture* pic = thumbnail(r, card_pictures_[ch.slug])) {
            draw::copy(r, pic, nullptr, &thumb);
            draw::frame_rect(r, thumb, DIM, 1);
        }
        int ly = card.y + 44;
        int lx = thumb.x + THUMB_W + 14, room = card.x + card.w - 10 - lx;
        for (const std::string& line : text.lines) {
            // A long race and class name steps down in size rather than running over the card's edge.
            int size = 17;
            while (size > 12 && t.measure(line, size).x > room) --size;
            // Shrunk text moves down by half the size it lost, 2 pixels at size 13, so it stays
            // about level in its 21-pixel line.
            t.draw(line, lx, ly + (17 - size) / 2, ch.fallen ? DIM : TEXT, size);
            ly += 21;
        }
        t.draw(text.time, card.x + 12, card.y + card.h - 26, DIM, 15);
        if (!text.badge.empty()) {
            SDL_Point bs = t.measure(text.badge, 15, true);
            t.draw(text.badge, card.x + card.w - 12 - bs.x, card.y + card.h - 26, ch.fallen ? RED : ORANGE, 15, true);
        }
        SDL_Point xs = t.measure("x", 20, true);
        SDL_Rect x_at{card.x + card.w - 12 - xs.x, card.y + 5, xs.x, xs.y};
        t.draw("x", x_at.x, x_at.y, rgb(200, 120, 110), 20, true);
        // The "x" comes first, so a click on it never opens the card under it.
        SDL_Rect x_click;
        SDL_Rect x_grown = grown(x_at, 16, 8);
        // Clipped to the card area like the card itself, so an "x" scrolled out of sight cannot be
        // clicked.
        if (SDL_IntersectRect(&x_grown, &grid.area, &x_click)) add_click(x_click, "delete:" + ch.slug);
        // Fallen heroes can be deleted but not opened.
        if (!ch.fallen) add_click(seen, "open:" + ch.slug);
    }
    // The clip has to be lifted before the problem text and the back button, which lie below the
    // card area.
    SDL_RenderSetClipRect(r, nullptr);
    if (grid.max_scroll() > 0) {
        // The bar's length is the visible share of the content, at least 28 pixels so it stays
        // easy to see. With 276 visible of 428 it is 276 * 276 / 428 = 177.
        int thumb_h = std::max(28, grid.area.h * grid.area.h / std::max(1, grid.content_height));
        // Maps the scroll onto the free track: at 76 of 152 with 99 pixels free, the bar starts 49
        // below the area's top.
        int ty = grid.area.y + (grid.area.h - thumb_h) * load_scroll_ / std::max(1, grid.max_scroll());
        draw::fill_rect(r, SDL_Rect{w - 10, ty, 4, thumb_h}, DIM);
    }
    if (!load_problem_.empty()) centred(t, load_problem_, w / 2, h - 40, RED, 18);
    draw_back(c);
}

void FrontEnd::draw_bucket(const Canvas& c) {
    TextCache& t = *c.text;
    SDL_Renderer* r = c.renderer;
    int w = width(), h = height();
    centred(t, bucket_heading(bucket_saves_, bucket_slug_), w / 2, 18, TEXT, 36, true);
    std::vector<BucketColumn> cols = bucket_columns(bucket_saves_);
    // Three columns share the width left after 24-pixel margins and two 16-pixel gaps: 1280 gives
    // 400 each, while 1600 would give 506 and is held at 440.
    int col_w = std::min(BUCKET_COLUMN_MAX_W, (w - 48 - 2 * 16) / 3);
    int x0 = (w - 3 * col_w - 2 * 16) / 2;
    // Sized so that a full column of ten rows fits between the heading and the bottom: a height of
    // 720 gives 544 / 10 = 54. Rows never go below 40, where the compact layout may be needed.
    int row_h = std::clamp((h - 80 - 36 - 60) / BUCKET_MAX_ROWS, 40, 60);
    for (size_t ci = 0; ci < cols.size(); ++ci) {
        int x = x0 + static_cast<int>(ci) * (col_w + 16);
        int y = 80;
        t.draw(cols[ci].heading, x, y, HIGHLIGHT, 22, true);
        y += 34;
        if (cols[ci].rows.empty()) t.draw("\u2014", x + 4, y, DIM, 20);
        for (const BucketRow& row : cols[ci].rows) {
            SDL_Rect box{x, y, col_w, row_h - 4};
            bool hovered = row.save.valid && contains(box, pointer_.x, pointer_.y);
            draw::fill_rect(r, box, hovered ? rgb(48, 48, 64) : PANEL);
            int tx = x + 6;
            // The picture fits the row's height at the save picture's shape.
            int ph = std::min(52, box.h - 6), pw = ph * 84 / 52;
            if (SDL_Texture* pic = thumbnail(r, row.save.picture)) {
                SDL_Rect at{x + 4, y + (box.h - ph) / 2, pw, ph};
                draw::copy(r, pic, nullptr, &at);
            }
            // Moves on even when there is no picture, so the titles in a column line up.
            tx += pw + 6;
            int small = row_h >= 52 ? 15 : 13;
            t.draw(row.title, tx, y + 2, row.save.valid ? TEXT : RED, row_h >= 52 ? 17 : 15, true);
            int line = t.line_height(row_h >= 52 ? 17 : 15, true);
            int right = x + col_w - 8;
            // Decided by the measured line heights, not the row height alone, so the area and the
            // time get separate lines only when the font really leaves room for three.
            if (box.h >= line + 2 * t.line_height(small)) {
                t.draw(row.sub, tx, y + 2 + line, DIM, small);
                t.draw(row.time, tx, y + 2 + line + t.line_height(small), DIM, small);
            } else {
                // One line for both: the time at the right, the area (or the reason) cut to the room left.
                SDL_Point ts = t.measure(row.time, small);
                t.draw(row.time, right - ts.x, y + 2 + line, DIM, small);
                // Shortened by one code point at a time, so a multi-byte character is never split.
                // It stops 10 pixels short of the time and may end up empty.
                std::string sub = row.sub;
                while (!sub.empty() && tx + t.measure(sub, small).x > right - ts.x - 10) sub = cut_text(sub, text_length(sub) - 1);
                t.draw(sub, tx, y + 2 + line, row.save.valid ? DIM : RED, small);
            }
            // A save that cannot be loaded gets neither an "x" nor a click area; its row only
            // shows the reason.
            if (row.save.valid) {
                SDL_Point xs = t.measure("x", 18, true);
                SDL_Rect x_at{x + col_w - 8 - xs.x, y + 2, xs.x, xs.y};
                t.draw("x", x_at.x, x_at.y, rgb(200, 120, 110), 18, true);
                // Added before the row's own area, which covers the same spot, so that the delete
                // action is found first.
                add_click(grown(x_at, 12, 6), "delete_save:" + row.save.path);
                add_click(box, "load:" + row.save.path);
            }
            y += row_h;
        }
    }
    if (!load_problem_.empty()) centred(t, load_problem_, w / 2, h - 40, RED, 18);
    draw_back(c);
}

// Must run after the screen underneath has been drawn, since it dims that picture with a
// translucent black and replaces its clicks. pending_delete_ must hold a character, as it is read
// without a check.
void FrontEnd::draw_delete_confirm(const Canvas& c) {
    TextCache& t = *c.text;
    SDL_Renderer* r = c.renderer;
    int w = width(), h = height();
    draw::fill_rect(r, SDL_Rect{0, 0, w, h}, rgb(0, 0, 0, 185));
    SDL_Rect box{(w - 480) / 2, (h - 210) / 2, 480, 210};
    draw::fill_rect(r, box, rgb(30, 24, 26));
    draw::frame_rect(r, box, rgb(200, 90, 90), 2);
    std::vector<std::string> lines = delete_confirm_lines(pending_delete_->name);
    centred(t, lines[0], w / 2, box.y + 20, TEXT, 28, true);
    centred(t, lines[1], w / 2, box.y + 70, TEXT, 19);
    centred(t, lines[2], w / 2, box.y + 96, DIM, 17);
    // Drops everything the screen below made clickable, leaving the two buttons as the only
    // choices while the question is open.
    clickables_.clear();
    // The buttons' centres are 140 and 340 pixels into the 480-pixel box, 100 to either side of
    // its middle.
    SDL_Rect del = centred(t, "[ Delete ]", box.x + box.w / 4 + 20, box.y + box.h - 56, RED, 26, true);
    SDL_Rect cancel = centred(t, "[ Cancel ]", box.x + 3 * box.w / 4 - 20, box.y + box.h - 56, TEXT, 26, true);
    add_click(grown(del, 20, 10), "confirm_delete");
    add_click(grown(cancel, 20, 10), "cancel_delete");
}

void FrontEnd::draw_hall(const Canvas& c) {
    TextCache& t = *c.text;
    SDL_Renderer* r = c.renderer;
    int w = width(), h = height();
    centred(t, "Hall of Legends", w / 2, 20, HIGHLIGHT, 42, true);
    centred(t, "deeds that outlast their doers", w / 2, 74, DIM, 20);
    int list_w = std::min(HALL_MAX_W, w - 48);
    SDL_Rect area{(w - list_w) / 2, 116, list_w, std::max(40, h - 60 - 116)};
    std::vector<HallRow> rows = hall_rows(hall_);
    hall_height_ = 0;
    // The total is needed before any row is drawn, because the scroll is clamped against it and
    // the first row's position depends on the scroll.
    for (const HallRow& row : rows) hall_height_ += row.gap_before + row.height;
    hall_scroll_ = clamp_scroll(hall_scroll_, hall_height_, area.h);
    if (rows.empty()) centred(t, "No legends yet.", w / 2, area.y + 40, DIM, 22);
    SDL_RenderSetClipRect(r, &area);
    int y = area.y - hall_scroll_;
    for (const HallRow& row : rows) {
        y += row.gap_before;
        // Rows outside the area are not drawn, but `y` still advances past them below; otherwise
        // the visible rows would slide up.
        if (y + row.height >= area.y && y < area.y + area.h) {
            switch (row.kind) {
                case HallRow::Kind::heading:
                    t.draw(row.left, area.x, y + 8, HIGHLIGHT, 26, true);
                    draw::fill_rect(r, SDL_Rect{area.x, y + 40, area.w, 1}, DIM);
                    break;
                case HallRow::Kind::entry: {
                    t.draw(row.left, area.x + 12, y + 6, TEXT, 20);
                    SDL_Point vs = t.measure(row.right, 20);
                    t.draw(row.right, area.x + area.w - 12 - vs.x, y + 6, TEXT, 20);
                    break;
                }
                case HallRow::Kind::death: {
                    // 8 pixels shorter than the row's height of 86, which leaves the space between
                    // two cards.
                    SDL_Rect card{area.x, y, area.w, 78};
                    draw::fill_rect(r, card, PANEL);
                    t.draw(row.left, card.x + 12, card.y + 6, TEXT, 22, true);
                    SDL_Point ls = t.measure(row.right, 18);
                    t.draw(row.right, card.x + card.w - 12 - ls.x, card.y + 8, DIM, 18);
                    t.draw(row.where, card.x + 12, card.y + 34, DIM, 16);
                    t.draw(row.fate, card.x + 12, card.y + 54, row.carried_on ? BLUE : RED, 16);
                    break;
                }
            }
        }
        y += row.height;
    }
    // Lifted before the hint and the back button, which are drawn beneath the list and would
    // otherwise be cut away.
    SDL_RenderSetClipRect(r, nullptr);
    if (hall_height_ > area.h) centred(t, "scroll for more", w / 2, h - 52, DIM, 16);
    draw_back(c);
}

}  // namespace tw
