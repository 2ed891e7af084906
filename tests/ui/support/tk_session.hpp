#pragma once
// The one Tcl/Tk interpreter of a window test program, made on first use and
// deleted by the program's main after the tests (tk_test_main.cpp). Window
// tests run under a virtual display (scripts/test starts one); without a
// display they fail, they do not skip.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "ui/tk/interp.hpp"

namespace tovra::testing {

class TkSession {
public:
    static tk::Interp& interp() {
        if (!held()) held() = std::make_unique<tk::Interp>();
        return *held();
    }
    static void shutdown() { held().reset(); }

    // Handles events until `done` holds or the time limit passes; true if done.
    static bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!interp().do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    static std::unique_ptr<tk::Interp>& held() {
        static std::unique_ptr<tk::Interp> p;
        return p;
    }
};

}  // namespace tovra::testing
