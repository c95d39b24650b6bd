#pragma once

#include <functional>

class QWidget;

// What the two windows do alike: their font, their place on the screen and their show handler.

namespace prixolo {

// The layouts name the windows' font family (Tahoma) but no size: the windows show it at 11
// pixels, which is 8 points on a 96 dpi screen.
inline constexpr int kFormFontPixelSize = 11;

// Gives the form and every control in it the layout's font at kFormFontPixelSize. Call it once
// the layout is set up.
void UseFormFont(QWidget& form);

// Moves a top-level window to the middle of its screen; other widgets stay where they are.
void CentreOnScreen(QWidget& window);

// Runs a form's show handler each time the form is about to come on screen, then centres the
// form. The form calls BeforeSetVisible first thing in its setVisible override. An exception
// from the handler goes to the error box and the form comes up all the same; a handler that
// shows the form again (a modal window it runs may) does not run a second time.
class ShowHandlerHook {
  public:
    void BeforeSetVisible(QWidget& form, bool visible, const std::function<void()>& showHandler);

  private:
    bool running_ = false;
};

}  // namespace prixolo
