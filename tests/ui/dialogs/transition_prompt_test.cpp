/*
 * Drives the yes-or-no prompt with key events and direct answers, and checks its layout. While
 * open it takes the keys it is given, and an answer closes it and runs the action at most once.
 */
#include "ui/dialogs/transition_prompt.hpp"

#include <gtest/gtest.h>

#include "sdl_events.hpp"

namespace tw {
namespace {

TEST(TransitionPrompt, AnswersByKey) {
    struct Case {
        SDL_Keycode key;
        bool crosses;
    };
    // A new prompt and counter for each key, so no answer carries over.
    for (Case c : {Case{SDLK_y, true}, Case{SDLK_RETURN, true}, Case{SDLK_n, false}, Case{SDLK_ESCAPE, false}}) {
        TransitionPrompt prompt;
        int crossed = 0;
        prompt.show("Go down?", [&] { ++crossed; });
        EXPECT_TRUE(prompt.handle_event(test::key_down(SDLK_a)));  // taken, no answer
        EXPECT_TRUE(prompt.active);
        EXPECT_TRUE(prompt.handle_event(test::key_down(c.key)));
        EXPECT_FALSE(prompt.active);
        EXPECT_EQ(crossed, c.crosses ? 1 : 0);
        EXPECT_FALSE(prompt.handle_event(test::key_down(SDLK_y)));  // closed: nothing taken, nothing run again
        EXPECT_EQ(crossed, c.crosses ? 1 : 0);
    }
}

TEST(TransitionPrompt, ABlankQuestionGetsTheDefault) {
    TransitionPrompt prompt;
    prompt.show("   ", nullptr);
    EXPECT_EQ(prompt.question, "Do you want to take this transition?");
    // Yes with a null action must close the prompt without calling anything.
    prompt.answer(true);  // no action: nothing happens
    EXPECT_FALSE(prompt.active);
}

TEST(TransitionPrompt, LayoutCentresTheBoxOverTheWorldView) {
    SDL_Rect view{200, 50, 600, 500};
    TransitionPromptLayout l = TransitionPrompt::layout(view, 1024, 768);
    EXPECT_EQ(l.box.w, 580);
    EXPECT_EQ(l.box.h, 160);
    EXPECT_EQ(l.box.x + l.box.w / 2, view.x + view.w / 2);
    EXPECT_EQ(l.box.y + l.box.h / 2, view.y + view.h / 2);
    EXPECT_EQ(l.yes.y, l.box.y + l.box.h - 54);
    EXPECT_LT(l.yes.x + l.yes.w, l.no.x);
    // An empty view falls back to the whole window. The box is again 580 wide, so centring it
    // gives (1000 - 580) / 2 = 210.
    TransitionPromptLayout whole = TransitionPrompt::layout(SDL_Rect{}, 1000, 700);
    EXPECT_EQ(whole.box.x, 210);
}

}  // namespace
}  // namespace tw
