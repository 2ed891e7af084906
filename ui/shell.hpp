#pragma once
// What the window's logic drives outside its canvas: the ON/OFF button, the
// status text and the fullscreen attribute. The Tk window implements it;
// tests record it.

#include <string>

namespace tovra::ui {

class Shell {
public:
    virtual ~Shell() = default;
    // The ON/OFF button shows "ON" (amber, black text) or "OFF" (black, cream
    // text), and returns to those colours when the pointer leaves it.
    virtual void show_power(bool on) = 0;
    virtual void show_status(const std::string& text) = 0;
    // Asks for fullscreen or windowed; may throw TkError.
    virtual void apply_fullscreen(bool on) = 0;
};

}  // namespace tovra::ui
