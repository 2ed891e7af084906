#include "ui/gui.hpp"

#include <exception>
#include <iostream>

namespace tovra::ui {

namespace {

std::vector<DeviceOption> list_devices(const Engine& engine) {
    try {
        const std::vector<OutputDevice> devices = engine.output_devices();
        return device_options(devices);
    } catch (const std::exception& e) {
        std::cout << "[device list] errore: " << e.what() << std::endl;
        return device_options({});
    }
}

}  // namespace

GUI::GUI(std::unique_ptr<Engine> engine, Canvas& canvas, Timers& timers, Shell& shell, Rng& rng,
         std::span<const std::string> font_families)
    : engine_(std::move(engine)),
      canvas_(canvas),
      timers_(timers),
      shell_(shell),
      ctx_(canvas, *engine_, rng),
      device_options_(list_devices(*engine_)) {
    ctx_.jp_font = choose_jp_font(font_families);
}

GUI::~GUI() = default;

void GUI::show_engine_state() {
    shell_.show_power(engine_->running());
}

void GUI::toggle_onoff() {
    if (engine_->running()) {
        engine_->stop();
        show_engine_state();
        shell_.show_status("offline");
        return;
    }
    try {
        if (engine_->start()) shell_.show_status("running");
    } catch (const std::exception& e) {
        shell_.show_status(std::string("err: ") + e.what());
    }
    show_engine_state();
}

void GUI::on_device_change(std::string_view label) {
    try {
        engine_->set_output_device(device_index_for(device_options_, label));
        shell_.show_status("dev: " + short_device_label(label));
    } catch (const std::exception& e) {
        shell_.show_status(std::string("dev err: ") + e.what());
    }
    show_engine_state();
}

void GUI::set_fullscreen(bool on) {
    is_fullscreen_ = on;
    try {
        shell_.apply_fullscreen(on);
    } catch (const TkError&) {
        // The window manager may refuse; the state the window keeps is what counts.
    }
}

}  // namespace tovra::ui
