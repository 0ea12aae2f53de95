#include "engine/audio/sound_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rw {

namespace {

constexpr double kRate = kAudioSampleRateHz;
constexpr double kTwoPi = 6.283185307179586;

using Samples = std::vector<float>;

std::size_t samples_for(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

double midi_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Small deterministic generator (xorshift64*); the standard engines' output
// is fixed too, but their distributions are not portable across libraries.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  float next() {  // uniform in [-1, 1)
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t r = state_ * 0x2545F4914F6CDD1Dull;
    return static_cast<float>(static_cast<double>(r >> 11) / 4503599627370496.0 - 1.0);
  }

 private:
  std::uint64_t state_;
};

// A sine oscillator by rotation: sin and cos of the phase without trig per sample.
class Phasor {
 public:
  explicit Phasor(double hz) : rc_(std::cos(kTwoPi * hz / kRate)), rs_(std::sin(kTwoPi * hz / kRate)) {}
  double sin() const { return s_; }
  double cos() const { return c_; }
  void step() {
    const double c = c_ * rc_ - s_ * rs_;
    s_ = s_ * rc_ + c_ * rs_;
    c_ = c;
    if (++count_ % 1024 == 0) {  // rounding drift off the unit circle
      const double norm = 1.0 / std::sqrt(c_ * c_ + s_ * s_);
      c_ *= norm;
      s_ *= norm;
    }
  }

 private:
  double rc_, rs_;
  double c_ = 1.0, s_ = 0.0;
  unsigned count_ = 0;
};

struct OnePole {  // first-order low-pass; cutoff in Hz
  explicit OnePole(double cutoff_hz) : a(static_cast<float>(1.0 - std::exp(-kTwoPi * cutoff_hz / kRate))) {}
  float operator()(float x) { return y += a * (x - y); }
  float a;
  float y = 0.0f;
};

// Band of noise between two cutoffs, `n` samples long.
Samples band_noise(std::size_t n, double low_hz, double high_hz, std::uint64_t seed) {
  Noise rng(seed);
  OnePole hi_cut(high_hz), lo_cut(low_hz);
  Samples out(n);
  // Run the filters in before keeping samples so that the start has no transient.
  for (int i = 0; i < 2048; ++i) lo_cut(hi_cut(rng.next()));
  for (std::size_t i = 0; i < n; ++i) {
    const float x = hi_cut(rng.next());
    out[i] = x - lo_cut(x);
  }
  return out;
}

// Noise `n` samples long that joins its own start without a seam: the
// overlap past the end is crossfaded (equal power) into the beginning.
Samples loop_noise(std::size_t n, double low_hz, double high_hz, std::uint64_t seed, double fade_s = 0.05) {
  const std::size_t fade = std::min(n / 2, samples_for(fade_s));
  Samples raw = band_noise(n + fade, low_hz, high_hz, seed);
  Samples out(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < fade; ++i) {
    const double theta = (static_cast<double>(i) / static_cast<double>(fade)) * (kTwoPi / 4.0);
    out[i] = static_cast<float>(raw[i] * std::sin(theta) + raw[n + i] * std::cos(theta));
  }
  return out;
}

struct Tone {
  double start_s;
  double length_s;   // until release begins
  double hz;
  float amp;
  double attack_s = 0.01;
  double decay_s = 0.4;    // exponential time constant while held
  double release_s = 0.08;
  std::array<float, 4> harmonics = {1.0f, 0.0f, 0.0f, 0.0f};  // partials 1..4
  double vibrato_hz = 0.0;
  double vibrato_depth = 0.0;  // fraction of hz
};

// Adds a tone; with `wrap` the part past the end continues at the start, which
// is what makes a music loop seamless.
void add_tone(Samples& out, const Tone& t, bool wrap) {
  const std::size_t n = out.size();
  const std::size_t start = samples_for(t.start_s);
  const std::size_t held = samples_for(t.length_s);
  const std::size_t total = held + samples_for(t.release_s);
  // Recurrences instead of per-sample exp/sin: a rotating phasor for the
  // oscillator and a constant decay factor; vibrato retunes the rotation
  // every 32 samples, which is far finer than it can be heard.
  const double decay_step = std::exp(-1.0 / (t.decay_s * kRate));
  double rot_c = std::cos(kTwoPi * t.hz / kRate), rot_s = std::sin(kTwoPi * t.hz / kRate);
  double zc = 1.0, zs = 0.0;  // cos and sin of the phase
  double decay = 1.0;
  const std::size_t attack = std::max<std::size_t>(1, samples_for(t.attack_s));
  float level_at_release = 0.0f;
  for (std::size_t i = 0; i < total; ++i) {
    if (i % 32 == 0) {
      const double norm = 1.0 / std::sqrt(zc * zc + zs * zs);  // keep the phasor on the unit circle
      zc *= norm;
      zs *= norm;
      if (t.vibrato_depth != 0.0) {
        const double time = static_cast<double>(i) / kRate;
        const double hz = t.hz * (1.0 + t.vibrato_depth * std::sin(kTwoPi * t.vibrato_hz * time));
        rot_c = std::cos(kTwoPi * hz / kRate);
        rot_s = std::sin(kTwoPi * hz / kRate);
      }
    }
    float env;
    if (i < held) {
      const double a = i < attack ? static_cast<double>(i) / static_cast<double>(attack) : 1.0;
      env = static_cast<float>(a * decay);
      decay *= decay_step;
      level_at_release = env;
    } else {
      const double r = static_cast<double>(i - held) / static_cast<double>(total - held);
      env = level_at_release * static_cast<float>(1.0 - r);
    }
    // Partials from the fundamental's sin/cos (multiple-angle identities).
    const double s2 = 2.0 * zs * zc;
    const double c2 = 2.0 * zc * zc - 1.0;
    const double s3 = zs * (4.0 * zc * zc - 1.0);
    const double s4 = 2.0 * s2 * c2;
    const float s = static_cast<float>(t.harmonics[0] * zs + t.harmonics[1] * s2 + t.harmonics[2] * s3 +
                                       t.harmonics[3] * s4);
    const double nc = zc * rot_c - zs * rot_s;
    zs = zs * rot_c + zc * rot_s;
    zc = nc;
    std::size_t at = start + i;
    if (at >= n) {
      if (!wrap) break;
      at %= n;
    }
    out[at] += t.amp * env * s;
  }
}

void normalise(Samples& s, float peak) {
  float m = 0.0f;
  for (float x : s) m = std::max(m, std::abs(x));
  if (m <= 0.0f) return;
  const float g = peak / m;
  for (float& x : s) x *= g;
}

// Linear fades to silence at both ends of a one-shot.
void fade_ends(Samples& s, double in_s, double out_s) {
  const std::size_t fin = std::min(s.size(), samples_for(in_s));
  const std::size_t fout = std::min(s.size(), samples_for(out_s));
  for (std::size_t i = 0; i < fin; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(fin);
  for (std::size_t i = 0; i < fout; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fout);
}

// Partial weights: soft and rounded for pads and jingles, odd-heavy and
// bright for arpeggios, full for the bass so that it carries on small speakers.
constexpr std::array<float, 4> kSoft = {1.0f, 0.25f, 0.1f, 0.0f};
constexpr std::array<float, 4> kBell = {1.0f, 0.0f, 0.3f, 0.1f};
constexpr std::array<float, 4> kBass = {1.0f, 0.5f, 0.15f, 0.05f};

// A chord progression: each bar is a root MIDI note and a minor flag; an
// arpeggio over it, a held pad and a bass note per half bar.
struct SongStyle {
  int samples_per_beat;
  std::vector<std::pair<int, bool>> bars;  // (root, minor)
  int arp_steps_per_beat;
  std::vector<int> arp_pattern;  // indices into chord tones (0..3), per step
  float arp_amp, pad_amp, bass_amp, hat_amp;
  std::uint64_t seed;
};

constexpr int kBeatsPerBar = 4;

std::size_t song_frames(const SongStyle& st) {
  return static_cast<std::size_t>(st.samples_per_beat) * kBeatsPerBar * st.bars.size();
}

Samples song(const SongStyle& st) {
  const int beats_per_bar = kBeatsPerBar;
  const double beat_s = st.samples_per_beat / kRate;
  const std::size_t n = song_frames(st);
  Samples out(n, 0.0f);
  for (std::size_t bar = 0; bar < st.bars.size(); ++bar) {
    const auto [root, minor] = st.bars[bar];
    const int chord[4] = {root, root + (minor ? 3 : 4), root + 7, root + 12};
    const double bar_s = static_cast<double>(bar) * beats_per_bar * beat_s;
    // Pad: the triad held across the bar, quiet.
    for (int k = 0; k < 3; ++k)
      add_tone(out, {bar_s, beats_per_bar * beat_s - 0.05, midi_hz(chord[k] - 12), st.pad_amp, 0.25, 3.0, 0.3, kSoft},
               true);
    // Bass on beats 1 and 3.
    for (int half = 0; half < 2; ++half)
      add_tone(out, {bar_s + half * 2 * beat_s, 1.6 * beat_s, midi_hz(root - 24), st.bass_amp, 0.01, 0.5, 0.1, kBass},
               true);
    // Arpeggio.
    const int steps = beats_per_bar * st.arp_steps_per_beat;
    const double step_s = beat_s / st.arp_steps_per_beat;
    for (int i = 0; i < steps; ++i) {
      const int tone = chord[st.arp_pattern[static_cast<std::size_t>(i) % st.arp_pattern.size()]];
      add_tone(out, {bar_s + i * step_s, step_s * 0.9, midi_hz(tone), st.arp_amp, 0.005, 0.18, 0.05, kBell}, true);
    }
  }
  if (st.hat_amp > 0.0f) {
    // Off-beat hats: short bursts of bright noise.
    const Samples hiss = band_noise(samples_for(0.04), 6000.0, 16000.0, st.seed);
    const std::size_t beats = n / static_cast<std::size_t>(st.samples_per_beat);
    for (std::size_t b = 0; b < beats; ++b) {
      const std::size_t at = b * static_cast<std::size_t>(st.samples_per_beat) + st.samples_per_beat / 2;
      for (std::size_t i = 0; i < hiss.size(); ++i) {
        const float env = std::exp(-static_cast<float>(i) / static_cast<float>(samples_for(0.008)));
        out[(at + i) % n] += st.hat_amp * env * hiss[i];
      }
    }
  }
  return out;
}

const SongStyle& menu_song() {
  // 100 beats per minute; C, A minor, F, G: calm.
  static const SongStyle style{26460, {{60, false}, {57, true}, {53, false}, {55, false}}, 2, {0, 1, 2, 3, 2, 1, 0, 2},
                               0.22f, 0.10f, 0.30f, 0.0f, 11};
  return style;
}

const SongStyle& level_song() {
  // 126 beats per minute; G, D, E minor, C with off-beat hats: busier.
  static const SongStyle style{21000, {{67, false}, {62, false}, {64, true}, {60, false}}, 4, {0, 2, 1, 2, 3, 2, 1, 2},
                               0.16f, 0.08f, 0.32f, 0.10f, 12};
  return style;
}

Samples music_menu() { return song(menu_song()); }
Samples music_level() { return song(level_song()); }

Samples level_complete() {
  Samples out(samples_for(2.0), 0.0f);
  const int notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6, rising
  for (int i = 0; i < 4; ++i) add_tone(out, {0.02 + 0.13 * i, 0.12, midi_hz(notes[i]), 0.5f, 0.005, 0.3, 0.05, kSoft}, false);
  for (int note : {72, 76, 79, 84})
    add_tone(out, {0.58, 0.9, midi_hz(note), 0.3f, 0.01, 0.8, 0.4, kSoft, 5.0, 0.004}, false);
  fade_ends(out, 0.005, 0.05);
  return out;
}

Samples level_failed() {
  Samples out(samples_for(2.2), 0.0f);
  const int notes[] = {64, 63, 62};  // E4, E flat 4, D4: falling
  for (int i = 0; i < 3; ++i) add_tone(out, {0.02 + 0.36 * i, 0.3, midi_hz(notes[i]), 0.5f, 0.01, 0.6, 0.05, kSoft}, false);
  add_tone(out, {1.1, 0.8, midi_hz(61), 0.5f, 0.01, 0.9, 0.25, kSoft, 5.5, 0.012}, false);  // C sharp 4, wavering
  fade_ends(out, 0.005, 0.05);
  return out;
}

Samples countdown() {
  // One beep per second, silence after it so the loop joins at zero.
  Samples out(samples_for(1.0), 0.0f);
  add_tone(out, {0.0, 0.1, 1000.0, 0.6f, 0.004, 0.2, 0.02, {1.0f, 0.0f, 0.2f, 0.0f}}, false);
  return out;
}

Samples sprinkler() {
  const std::size_t n = samples_for(2.0);
  Samples out = loop_noise(n, 1800.0, 9000.0, 21);
  // Twelve spray pulses per loop, so the modulation is periodic in the loop.
  for (std::size_t i = 0; i < n; ++i) {
    const double phase = std::fmod(12.0 * static_cast<double>(i) / static_cast<double>(n), 1.0);
    out[i] *= static_cast<float>(0.55 + 0.45 * std::exp(-phase * 6.0));
  }
  return out;
}

Samples concrete() {
  const std::size_t n = samples_for(6.5);
  // Rumble: deep noise plus the mixer drum's motor hum. The concrete's own
  // flow down the chute is concrete_pour, which loops while the pour runs.
  Samples rumble = band_noise(n, 20.0, 180.0, 31);
  Phasor motor(48.0), sway(0.7);
  Samples out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double hum = 0.25 * motor.sin() + 0.2 * motor.sin() * motor.cos();  // 48 Hz and its octave
    out[i] = 2.5f * rumble[i] + static_cast<float>(hum * (0.8 + 0.2 * sway.sin()));
    motor.step();
    sway.step();
  }
  fade_ends(out, 0.3, 1.0);
  return out;
}

Samples engine() {
  // Idle at 40 Hz firing: 20 cycles in half a second, so partials are exactly
  // periodic in the loop; the front-end raises the pitch with speed.
  const std::size_t n = samples_for(0.5);
  constexpr double f0 = 40.0;
  Samples knock = loop_noise(n, 200.0, 2500.0, 41, 0.02);
  // The partials repeat every two firing cycles, a whole number of samples:
  // compute that stretch once and tile it.
  const std::size_t period = static_cast<std::size_t>(2.0 * kRate / f0);
  Samples hum(period);
  for (std::size_t i = 0; i < period; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double s = 0.0;
    for (int k = 1; k <= 10; ++k) s += std::sin(kTwoPi * f0 * k * t + 0.7 * k) / std::pow(k, 0.9);
    hum[i] = static_cast<float>(s);
  }
  // Each firing: a burst of knock noise rising fast and decaying over the cycle.
  Samples knock_env(period);
  for (std::size_t i = 0; i < period; ++i) {
    const double cycle = std::fmod(f0 * static_cast<double>(i) / kRate, 1.0);
    knock_env[i] = static_cast<float>(3.0 * (1.0 - std::exp(-cycle * 80.0)) * std::exp(-cycle * 5.0));
  }
  Samples out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = hum[i % period] + knock[i] * knock_env[i % period];
  return out;
}

Samples click() {
  Samples out(samples_for(0.03), 0.0f);
  Noise rng(51);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[i] = static_cast<float>(std::sin(kTwoPi * 2000.0 * t) * std::exp(-t / 0.004) +
                                0.5 * rng.next() * std::exp(-t / 0.0015));
  }
  fade_ends(out, 0.0005, 0.005);
  return out;
}

// Two one-pole low-passes over a loop, each started from the state it ends
// in, so that the filtered loop still joins itself: rumbles without the hiss
// that a single first-order cut leaves above its cutoff.
void darken_loop(Samples& s, double cutoff_hz) {
  for (int pass = 0; pass < 2; ++pass) {
    OnePole lp(cutoff_hz);
    for (float x : s) lp(x);  // settle on the loop's end
    for (float& x : s) x = lp(x);
  }
}

// Sparse grit: short bright ticks at random places, `per_s` a second on
// average, added into `out` (wrapping round its end, so a loop stays seamless).
void add_grit(Samples& out, double per_s, float amp, std::uint64_t seed) {
  Noise rng(seed);
  const Samples tick = band_noise(samples_for(0.012), 1500.0, 6000.0, seed + 1);
  const std::size_t n = out.size();
  const std::size_t count = static_cast<std::size_t>(per_s * static_cast<double>(n) / kRate);
  const double decay = 1.0 / static_cast<double>(samples_for(0.003));
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = static_cast<std::size_t>((rng.next() * 0.5f + 0.5f) * static_cast<float>(n)) % n;
    const float level = amp * (0.4f + 0.6f * std::abs(rng.next()));
    for (std::size_t i = 0; i < tick.size(); ++i)
      out[(at + i) % n] += level * static_cast<float>(std::exp(-static_cast<double>(i) * decay)) * tick[i];
  }
}

Samples dust() {
  // Tyres on loose ground: a low rumble with gravel crunching in it.
  const std::size_t n = samples_for(1.5);
  Samples out = loop_noise(n, 40.0, 350.0, 61);
  darken_loop(out, 350.0);
  normalise(out, 1.0f);
  add_grit(out, 70.0, 0.8f, 62);
  return out;
}

Samples concrete_pour() {
  // Wet concrete sliding down the chute: a thick, gurgling mid-band flow whose
  // swell repeats a whole number of times in the loop.
  const std::size_t n = samples_for(2.0);
  Samples flow = loop_noise(n, 120.0, 700.0, 71);
  Samples slosh = loop_noise(n, 30.0, 140.0, 72);
  Samples out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);  // 0..1 over the loop
    const double swell = 0.65 + 0.2 * std::sin(kTwoPi * 3.0 * t) + 0.15 * std::sin(kTwoPi * 7.0 * t + 1.3);
    out[i] = static_cast<float>(swell) * flow[i] + 1.5f * slosh[i];
  }
  darken_loop(out, 700.0);
  return out;
}

Samples exhaust() {
  // Puffs at the engine's idle firing (40 Hz: 20 in the half-second loop),
  // low thumps of noise, for the throttle to bring up over the engine's hum.
  const std::size_t n = samples_for(0.5);
  constexpr double f0 = 40.0;
  Samples puff = loop_noise(n, 60.0, 500.0, 81, 0.02);
  Samples out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double cycle = std::fmod(f0 * static_cast<double>(i) / kRate, 1.0);
    const double env = (1.0 - std::exp(-cycle * 60.0)) * std::exp(-cycle * 7.0);
    out[i] = static_cast<float>(env) * puff[i];
  }
  darken_loop(out, 500.0);
  return out;
}

Samples patch_done() {
  // A patch laid: a soft thud, then grit settling.
  Samples out(samples_for(0.7), 0.0f);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += kTwoPi * (55.0 + 70.0 * std::exp(-t / 0.05)) / kRate;
    out[i] = static_cast<float>(std::sin(phase) * std::exp(-t / 0.09));
  }
  Samples grit = band_noise(out.size(), 400.0, 2500.0, 91);
  darken_loop(grit, 2500.0);  // settling grit, not a hiss
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[i] += static_cast<float>(0.5 * (1.0 - std::exp(-t / 0.01)) * std::exp(-t / 0.18)) * grit[i];
  }
  fade_ends(out, 0.002, 0.05);
  return out;
}

Samples lamp_set() {
  // A lamp bolted down: a short metal clunk and a bright two-note chime.
  Samples out(samples_for(0.9), 0.0f);
  Samples clunk = band_noise(samples_for(0.06), 300.0, 2500.0, 95);
  for (std::size_t i = 0; i < clunk.size(); ++i)
    out[i] += 1.5f * static_cast<float>(std::exp(-static_cast<double>(i) / kRate / 0.012)) * clunk[i];
  add_tone(out, {0.03, 0.1, midi_hz(84), 0.45f, 0.003, 0.25, 0.3, kBell}, false);
  add_tone(out, {0.12, 0.15, midi_hz(91), 0.4f, 0.003, 0.3, 0.35, kBell}, false);
  fade_ends(out, 0.001, 0.08);
  return out;
}

struct Recipe {
  SoundInfo info;
  Samples (*make)();
  float peak;
  std::size_t (*frames)();  // the length make() gives, without making it
};

const Recipe kRecipes[] = {
    {{"music_menu", true}, music_menu, 0.6f, [] { return song_frames(menu_song()); }},
    {{"music_level", true}, music_level, 0.6f, [] { return song_frames(level_song()); }},
    {{"level_complete", false}, level_complete, 0.8f, [] { return samples_for(2.0); }},
    {{"level_failed", false}, level_failed, 0.8f, [] { return samples_for(2.2); }},
    {{"countdown", true}, countdown, 0.7f, [] { return samples_for(1.0); }},
    {{"sprinkler", true}, sprinkler, 0.5f, [] { return samples_for(2.0); }},
    {{"concrete", false}, concrete, 0.7f, [] { return samples_for(6.5); }},
    {{"engine", true}, engine, 0.6f, [] { return samples_for(0.5); }},
    {{"click", false}, click, 0.6f, [] { return samples_for(0.03); }},
    {{"dust", true}, dust, 0.5f, [] { return samples_for(1.5); }},
    {{"concrete_pour", true}, concrete_pour, 0.5f, [] { return samples_for(2.0); }},
    {{"exhaust", true}, exhaust, 0.6f, [] { return samples_for(0.5); }},
    {{"patch_done", false}, patch_done, 0.7f, [] { return samples_for(0.7); }},
    {{"lamp_set", false}, lamp_set, 0.7f, [] { return samples_for(0.9); }},
};

const std::vector<SoundInfo>& catalog() {
  static const std::vector<SoundInfo> infos = [] {
    std::vector<SoundInfo> v;
    for (const Recipe& r : kRecipes) v.push_back(r.info);
    return v;
  }();
  return infos;
}

const Recipe* recipe(std::string_view name) {
  for (const Recipe& r : kRecipes)
    if (r.info.name == name) return &r;
  return nullptr;
}

const std::map<std::string, SoundBuffer, std::less<>>& registry() {
  static const std::map<std::string, SoundBuffer, std::less<>> sounds = [] {
    std::map<std::string, SoundBuffer, std::less<>> m;
    for (const Recipe& r : kRecipes) m.emplace(std::string(r.info.name), synthesize_sound(r.info.name));
    return m;
  }();
  return sounds;
}

const std::map<std::string, SoundBuffer, std::less<>>& length_registry() {
  static const std::map<std::string, SoundBuffer, std::less<>> sounds = [] {
    std::map<std::string, SoundBuffer, std::less<>> m;
    for (const Recipe& r : kRecipes)
      m.emplace(std::string(r.info.name), SoundBuffer::length_only(std::string(r.info.name), r.frames()));
    return m;
  }();
  return sounds;
}

}  // namespace

std::span<const SoundInfo> sound_catalog() { return catalog(); }

SoundBuffer synthesize_sound(std::string_view name) {
  const Recipe* r = recipe(name);
  if (!r) return SoundBuffer{};
  Samples s = r->make();
  normalise(s, r->peak);
  return SoundBuffer::from_float(std::string(name), std::move(s));
}

const SoundBuffer* find_sound(std::string_view name) {
  const auto& m = registry();
  const auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}

const SoundBuffer* find_sound(std::string_view name, bool with_samples) {
  if (with_samples) return find_sound(name);
  const auto& m = length_registry();
  const auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}

void preload_sounds() { (void)registry(); }

bool sound_loops(std::string_view name) {
  const Recipe* r = recipe(name);
  return r && r->info.loop;
}

}  // namespace rw
