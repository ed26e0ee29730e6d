#pragma once
// The service characters' dialogs (Lorekeeper, Witch, Trainer, Healer) and the shrine menu. Each only
// shows prices and calls the transactions of trade/services and trade/shrines; what it shows is a pure
// model (boxes, texts, buttons, cells) built from the game's state every frame, so prices stay live and
// tests read the model without a window. Modal while open: it takes every mouse and key press, and
// Escape closes it. Drawing paints the model and nothing else.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

#include "data/json_types.hpp"
#include "trade/services.hpp"
#include "trade/shrines.hpp"
#include "ui/canvas.hpp"

namespace tw {

class GameServices;

// One piece of a dialog, in screen pixels.
struct DialogText {
    std::string text;
    SDL_Color color{220, 220, 220, 255};
    int size = 16;
    int x = 0;
    int y = 0;
    bool centered = false;    // x is the centre
    bool bold = false;
    int wrap_width = 0;       // > 0: wrapped to this width when drawn
};
struct DialogButton {
    std::string label;
    SDL_Rect rect{};
    SDL_Color fill{60, 60, 100, 255};
    std::string action;
};
// A Lorekeeper grid cell: one unidentified item.
struct DialogCell {
    SDL_Rect rect{};
    std::string id;
    std::string name;
    int64_t price = 0;
    bool selected = false;
};
struct DialogModel {
    SDL_Rect box{};
    SDL_Color fill{25, 25, 35, 255};
    SDL_Color frame{60, 60, 80, 255};
    SDL_Color wash{0, 0, 0, 128};
    bool wash_whole_window = false;   // else the world view only
    std::vector<DialogText> texts;
    std::vector<DialogButton> buttons;
    std::vector<DialogCell> cells;
};

// What the four creature dialogs share: the frame, event handling and drawing.
class ServiceDialog {
public:
    explicit ServiceDialog(GameServices& services) : services_(services) {}
    virtual ~ServiceDialog() = default;

    bool active = false;
    virtual void deactivate();
    // This frame's model for the world view (or the window when there is none).
    virtual DialogModel model(const SDL_Rect& world_view) const = 0;
    // A button's action, as a click on it does (tests and the driver call it too).
    virtual void press(const std::string& action) = 0;
    // While active, takes every mouse press, wheel and key press.
    bool handle_event(const SDL_Event& event, const SDL_Rect& world_view);
    void draw(const Canvas& canvas, const SDL_Rect& world_view, int screen_width, int screen_height) const;

protected:
    // The box w × h centred in the view, no larger than the view less 40 px each way.
    static SDL_Rect centred_box(const SDL_Rect& view, int w, int h);
    // The title (size 24) and the quoted subtitle (size 16) at the top of the box.
    static void add_heading(DialogModel& m, const std::string& title, const std::string& subtitle);
    virtual void scroll(int notches) { (void)notches; }

    GameServices& services_;
};

class LorekeeperDialog : public ServiceDialog {
public:
    using ServiceDialog::ServiceDialog;
    static constexpr int WIDTH = 400, HEIGHT = 450, CELL = 58, CELL_DRAWN = 54;
    // Gathers the unidentified items; clears the selection and the scroll.
    void activate();
    DialogModel model(const SDL_Rect& world_view) const override;
    // "select_all", "select_none", "identify", "cancel", or "cell:<item id>" (toggle).
    void press(const std::string& action) override;
    const std::vector<std::string>& items() const { return items_; }
    const std::set<std::string>& selected() const { return selected_; }

private:
    void scroll(int notches) override;
    std::vector<std::string> items_;
    std::set<std::string> selected_;
    int scroll_rows_ = 0;
};

class WitchDialog : public ServiceDialog {
public:
    using ServiceDialog::ServiceDialog;
    static constexpr int WIDTH = 440, HEIGHT = 470, ROW = 26, ROWS_SHOWN = 6;
    // Gathers the cursed items and both totals (not refreshed while open).
    void activate();
    DialogModel model(const SDL_Rect& world_view) const override;
    // "lift", "reverse", "leave".
    void press(const std::string& action) override;
    const CurseOffer& offer() const { return offer_; }

private:
    void scroll(int notches) override;
    CurseOffer offer_;
    int scroll_rows_ = 0;
    mutable int rows_shown_ = ROWS_SHOWN;  // as the last model laid them out
};

class TrainerDialog : public ServiceDialog {
public:
    using ServiceDialog::ServiceDialog;
    static constexpr int WIDTH = 440, HEIGHT = 360;
    void activate(const RecordPtr& mob);
    void deactivate() override;
    DialogModel model(const SDL_Rect& world_view) const override;
    // "learn", "leave".
    void press(const std::string& action) override;

private:
    RecordPtr mob_;
};

class HealerDialog : public ServiceDialog {
public:
    using ServiceDialog::ServiceDialog;
    static constexpr int WIDTH = 440, ROW = 36;
    void activate(const RecordPtr& mob);
    void deactivate() override;
    DialogModel model(const SDL_Rect& world_view) const override;
    // "hp", "mp", "bless:<skill id>", "leave".
    void press(const std::string& action) override;

private:
    RecordPtr mob_;
};

// The Shrine of Orveth's menu: rest, or travel to another discovered shrine.
class ShrineMenu {
public:
    explicit ShrineMenu(GameServices& services) : services_(services) {}
    static constexpr int ACTION_ROW = 42, TEXT_ROW = 28, SCROLL_STEP = 34;

    // Opens for the shrine of `area_id` with these entries; false (and closed) for none.
    bool open(const std::string& area_id, std::vector<ShrineMenuEntry> entries, ShrineSave save);
    void close();
    bool active = false;

    DialogModel model(int screen_width, int screen_height) const;
    // Runs an entry's action as a click on its row does (the menu closes first).
    void press(const std::string& action);
    bool handle_event(const SDL_Event& event, int screen_width, int screen_height);
    void draw(const Canvas& canvas, int screen_width, int screen_height) const;
    const std::vector<ShrineMenuEntry>& entries() const { return entries_; }

private:
    GameServices& services_;
    std::string area_id_;
    std::vector<ShrineMenuEntry> entries_;
    ShrineSave save_;
    int scroll_px_ = 0;
};

// The five, owned together by the game.
struct ServiceDialogs {
    explicit ServiceDialogs(GameServices& services)
        : lorekeeper(services), witch(services), trainer(services), healer(services), shrine(services) {}
    LorekeeperDialog lorekeeper;
    WitchDialog witch;
    TrainerDialog trainer;
    HealerDialog healer;
    ShrineMenu shrine;

    // The open creature dialog, if any.
    ServiceDialog* open_dialog();
    bool any_active() { return open_dialog() || shrine.active; }
    void close_all();
    bool handle_event(const SDL_Event& event, const SDL_Rect& world_view, int screen_width, int screen_height);
    void draw(const Canvas& canvas, const SDL_Rect& world_view, int screen_width, int screen_height);
};

}  // namespace tw
