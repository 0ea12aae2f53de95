// Start-up cost of synthesising the sounds (part of launch-to-first-frame) and
// the mixer effect's cost per block on the audio thread.
#include <benchmark/benchmark.h>

#include "engine/audio/sound_synth.h"
#include "engine/audio/voice_render.h"

namespace {

void BM_SynthesizeAllSounds(benchmark::State& state) {
  for (auto _ : state)
    for (const rw::SoundInfo& info : rw::sound_catalog()) benchmark::DoNotOptimize(rw::synthesize_sound(info.name));
}
BENCHMARK(BM_SynthesizeAllSounds)->Unit(benchmark::kMillisecond);

void BM_SynthesizeOne(benchmark::State& state) {
  const std::string_view name = rw::sound_catalog()[static_cast<std::size_t>(state.range(0))].name;
  state.SetLabel(std::string(name));
  for (auto _ : state) benchmark::DoNotOptimize(rw::synthesize_sound(name));
}
BENCHMARK(BM_SynthesizeOne)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// One 1024-frame block of the engine loop at a raised pitch.
void BM_RenderVoiceBlock(benchmark::State& state) {
  const auto source = rw::to_stereo_s16(*rw::find_sound("engine"), rw::kAudioSampleRateHz);
  std::vector<std::int16_t> out(2 * 1024);
  rw::VoiceCursor cursor{.loop = true};
  for (auto _ : state) {
    rw::render_voice(source, 1.37f, cursor, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RenderVoiceBlock);

}  // namespace
