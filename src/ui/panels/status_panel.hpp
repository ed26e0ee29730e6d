#pragma once
// The bottom panel holding the message log.
#include <cstdint>
#include <deque>
#include <string>

#include "ui/widgets/scrollable_text_area.hpp"

namespace tw {

class StatusPanel {
public:
    // The log is inset 10 pixels, shows as many lines as fit, size-20 font, wraps at its width - 5.
    explicit StatusPanel(SDL_Rect rect);

    void sync(const std::deque<std::string>& messages, uint64_t serial, const TextMetrics& metrics) {
        log.sync(messages, serial, metrics);
    }
    bool handle_event(const SDL_Event& event, uint64_t now_ms);
    void draw(const Canvas& canvas, uint64_t now_ms) { log.draw(canvas, now_ms); }

    SDL_Rect rect;
    ScrollableTextArea log;
};

}  // namespace tw
