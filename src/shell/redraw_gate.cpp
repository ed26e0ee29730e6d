/*
 * Condenses what a frame depends on into one number and decides from it whether to draw again. The
 * caller asks check each frame and reports a drawn frame through drawn, which stores the state the
 * next check compares with.
 */
#include "shell/redraw_gate.hpp"

namespace tw {

SignatureBuilder& SignatureBuilder::add(std::string_view text) {
    // With the length first, "ab" then "c" hashes differently from "a" then "bc".
    add(text.size());
    return add_bytes(text.data(), text.size());
}

SignatureBuilder& SignatureBuilder::add_bytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
    return *this;
}

RedrawGate::Reason RedrawGate::check(uint64_t signature, uint64_t now_ms) const {
    // Tested first because signature_ means nothing until a frame has been drawn.
    if (!any_) return Reason::first;
    if (signature != signature_) return Reason::changed;
    // For a frame drawn at 1000 with nothing animated, 1499 still gives none and 1500 gives
    // refresh.
    if (animated_) return Reason::animated;
    // A clock that went backwards counts as time passed.
    if (now_ms < drawn_at_ || now_ms - drawn_at_ >= MAX_IDLE_MS) return Reason::refresh;
    return Reason::none;
}

void RedrawGate::drawn(uint64_t signature, bool animated, uint64_t now_ms) {
    any_ = true;
    signature_ = signature;
    animated_ = animated;
    drawn_at_ = now_ms;
    ++drawn_;
}

const char* reason_name(RedrawGate::Reason reason) {
    switch (reason) {
        case RedrawGate::Reason::none: return "none";
        case RedrawGate::Reason::first: return "first";
        case RedrawGate::Reason::changed: return "changed";
        case RedrawGate::Reason::animated: return "animated";
        case RedrawGate::Reason::refresh: return "refresh";
    }
    return "none";
}

}  // namespace tw
