// sound_synth: the game's sounds, synthesised on first use into SoundBuffers.
//
// No recorded assets: every sound is built from oscillators, envelopes and
// filtered noise with a fixed seed, so the same program always makes the same
// samples. All buffers are mono float at kAudioSampleRateHz with peaks inside
// [-1, 1]. Looping sounds join seamlessly (tails wrap round, noise crossfades
// over the seam); one-shots start and end at silence.
// Dependencies: sound_buffer.
#pragma once

#include <span>
#include <string_view>

#include "engine/audio/sound_buffer.h"

namespace rw {

struct SoundInfo {
  std::string_view name;
  bool loop;  // meant to be played looping
};

/// Every sound the synthesiser knows: music_menu, music_level, level_complete,
/// level_failed, countdown, sprinkler, concrete, engine, click, dust,
/// concrete_pour, exhaust, patch_done, lamp_set.
std::span<const SoundInfo> sound_catalog();

/// Builds one sound afresh; an empty buffer for an unknown name.
SoundBuffer synthesize_sound(std::string_view name);

/// The shared registry, built on first use (thread-safe); nullptr for an
/// unknown name. Buffers live until the program exits.
const SoundBuffer* find_sound(std::string_view name);
/// As find_sound, or with `with_samples` false a length_only buffer of the
/// same length: for devices that only keep time, nothing is synthesised.
const SoundBuffer* find_sound(std::string_view name, bool with_samples);
/// Builds the registry now, so that the first play does not pay for it.
void preload_sounds();
/// False for unknown names.
bool sound_loops(std::string_view name);

}  // namespace rw
