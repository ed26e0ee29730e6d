#pragma once
// Whether the main loop draws the next frame or leaves the window showing the one it drew last, so
// that an idle game (nothing moving, nothing newly pointed at, nothing animating) costs only its
// update. The game's update runs every frame regardless; only drawing and presenting are skipped.
//
// The decision compares a signature of what the frame depends on, taken afresh every frame, with the
// one of the frame on screen. It is not a "dirty" flag that every change must remember to set: a change
// nobody flagged would leave a stale picture, while a signature that takes in a little more than the
// picture depends on can only cost a spare frame. Whatever changes with time alone (an animation, a
// countdown, a delayed tooltip) cannot show in a signature; what draws it notes it on the frame, and
// a frame that had one is followed by another. As a last guard a frame is drawn at least every
// MAX_IDLE_MS, so anything both missed would show late, never stay wrong.
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tw {

// Folds values into a 64-bit signature (FNV-1a over their bytes). Strings are folded with their length,
// so neighbouring strings cannot run into each other.
class SignatureBuilder {
public:
    template <class T>
        requires std::is_arithmetic_v<T>
    SignatureBuilder& add(T value) {
        return add_bytes(&value, sizeof value);
    }
    SignatureBuilder& add(std::string_view text);
    SignatureBuilder& add(const void* pointer) { return add_bytes(&pointer, sizeof pointer); }
    uint64_t value() const { return hash_; }

private:
    SignatureBuilder& add_bytes(const void* data, size_t size);
    uint64_t hash_ = 14695981039346656037ull;
};

class RedrawGate {
public:
    // The longest the window goes without a fresh frame (ms).
    static constexpr uint64_t MAX_IDLE_MS = 500;

    enum class Reason {
        none,      // nothing changed: keep the frame on screen
        first,     // nothing drawn yet
        changed,   // the signature differs from the frame on screen
        animated,  // the frame on screen had something moving with time
        refresh,   // the frame on screen is MAX_IDLE_MS old
    };

    // Why the next frame must be drawn, or Reason::none.
    Reason check(uint64_t signature, uint64_t now_ms) const;
    // A frame was drawn with this signature at `now_ms`; `animated`: something on it changes with time.
    void drawn(uint64_t signature, bool animated, uint64_t now_ms);
    void skipped() { ++skipped_; }

    uint64_t frames_drawn() const { return drawn_; }
    uint64_t frames_skipped() const { return skipped_; }

private:
    bool any_ = false;
    uint64_t signature_ = 0;
    bool animated_ = false;
    uint64_t drawn_at_ = 0;
    uint64_t drawn_ = 0;
    uint64_t skipped_ = 0;
};

// "none", "first", ... (for drivers and logs).
const char* reason_name(RedrawGate::Reason reason);

}  // namespace tw
