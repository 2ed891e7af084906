#pragma once
// The window's surroundings for tests: a real Engine on the fake output with
// temporary data folders, a recording canvas, manual timers, a seeded UI
// generator and the context that ties them together.

#include <memory>

#include "app/engine.hpp"
#include "common/rng.hpp"
#include "tests/app/engine/engine_fixtures.hpp"
#include "ui/recording_canvas.hpp"
#include "ui/timers.hpp"
#include "ui/window_context.hpp"

namespace tovra::testing {

struct UiFixture {
    UiFixture() : UiFixture(EngineOptions{.audio_seed = 11, .loader_seed = 12, .start_loader = false}) {}
    explicit UiFixture(EngineOptions options)
        : log(std::make_shared<FakeLog>()),
          engine(std::make_unique<Engine>(dirs.folders(), std::make_unique<FakeOutput>(log), options)),
          ctx(canvas, *engine, rng) {}

    EngineDirs dirs;
    std::shared_ptr<FakeLog> log;
    std::unique_ptr<Engine> engine;
    ui::RecordingCanvas canvas;
    ui::ManualTimers timers;
    Rng rng{2024};
    ui::WindowContext ctx;
};

}  // namespace tovra::testing
