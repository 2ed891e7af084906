#pragma once
// A real Tk canvas ".c" the size of the window's (1200 x 740, paper
// background, no highlight ring), packed and shown before each test and
// destroyed after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui/support/tk_session.hpp"
#include "ui/tk/tk_canvas.hpp"
#include "ui/window_context.hpp"

namespace tovra::testing {

class TkCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        in.eval({"canvas", ".c", "-width", 1200, "-height", 740, "-background", "#f3ecda", "-highlightthickness", 0});
        in.eval({"pack", ".c"});
        in.update();
    }
    void TearDown() override { in.eval({"destroy", ".c"}); }

    // Draws the context's Japanese text in IPAGothic where the display has it.
    void use_ipagothic_if_present(ui::WindowContext& ctx) {
        const std::vector<std::string> families = in.font_families();
        if (std::find(families.begin(), families.end(), "IPAGothic") != families.end()) ctx.jp_font = "IPAGothic";
    }

    tk::Interp& in = TkSession::interp();
    tk::TkCanvas canvas{in, ".c"};
};

}  // namespace tovra::testing
