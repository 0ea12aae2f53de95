// One frame of a scene with 1,000 active objects, each with one per-frame
// component, and 100 waiting timed sequences; beside it, a plain loop of
// virtual calls over the same 1,000 components as the floor to compare with.
#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

struct Spinner : rw::Component {
  float angle = 0;
  void update() override { angle += 1.0f; }
};

struct Waiter : rw::Component {
  rw::Routine Wait() {
    for (;;) co_await rw::wait_seconds(1e9);
  }
};

void BM_EngineFrame(benchmark::State& state) {
  rw::Engine engine;
  std::vector<Spinner*> spinners;
  for (int i = 0; i < 1000; ++i) spinners.push_back(engine.create_object("o")->add_component<Spinner>());
  for (int i = 0; i < 100; ++i) {
    auto* w = engine.create_object("w")->add_component<Waiter>();
    w->start_routine(w->Wait());
  }
  engine.step(1.0f / 60.0f);  // runs the starts
  for (auto _ : state) engine.step(1.0f / 60.0f);
  benchmark::DoNotOptimize(spinners[0]->angle);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainVirtualLoop(benchmark::State& state) {
  rw::Engine engine;
  std::vector<rw::Component*> components;
  for (int i = 0; i < 1000; ++i) components.push_back(engine.create_object("o")->add_component<Spinner>());
  for (auto _ : state) {
    for (rw::Component* c : components) c->update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
