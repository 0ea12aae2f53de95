/*
 * Limits playback settings to their legal ranges and hands out voice slots. VoiceTable keeps only
 * ids, priorities and claim order; the device that owns it keeps the sound data per slot and must
 * release a slot when its sound is over.
 */
#include "engine/audio/audio_device.h"

#include <algorithm>
#include <cmath>

namespace rw {

float clamp_volume(float volume) {
  // std::clamp would let NaN through; infinities also end up silent here.
  if (!std::isfinite(volume)) return 0.0f;
  return std::clamp(volume, 0.0f, 1.0f);
}

float clamp_pitch(float pitch) {
  if (!std::isfinite(pitch)) return 1.0f;
  return std::clamp(pitch, kMinPitch, kMaxPitch);
}

int clamp_priority(int priority) { return std::clamp(priority, kHighestPriority, kLowestPriority); }

VoiceTable::VoiceTable(int slot_count) : slots_(static_cast<std::size_t>(std::max(1, slot_count))) {}

VoiceTable::Claim VoiceTable::claim(int priority) {
  priority = clamp_priority(priority);
  int chosen = -1;
  for (int i = 0; i < slot_count(); ++i) {
    if (slots_[static_cast<std::size_t>(i)].id == kNoVoice) {
      chosen = i;
      break;
    }
  }
  Claim c;
  if (chosen < 0) {
    // Least important first, then oldest.
    int victim = 0;
    for (int i = 1; i < slot_count(); ++i) {
      const Slot& s = slots_[static_cast<std::size_t>(i)];
      const Slot& v = slots_[static_cast<std::size_t>(victim)];
      if (s.priority > v.priority || (s.priority == v.priority && s.order < v.order)) victim = i;
    }
    // A larger number is less important: against a victim at 128, a newcomer at 128 or 127 takes
    // the slot and one at 129 is refused.
    if (slots_[static_cast<std::size_t>(victim)].priority < priority) return c;
    chosen = victim;
    c.stolen = slots_[static_cast<std::size_t>(victim)].id;
  }
  Slot& s = slots_[static_cast<std::size_t>(chosen)];
  s.id = next_id_++;
  // After 4294967295 the counter wraps to 0, the value for no voice, so it skips to 1.
  if (next_id_ == kNoVoice) next_id_ = 1;
  s.priority = priority;
  s.order = next_order_++;
  c.slot = chosen;
  c.id = s.id;
  return c;
}

void VoiceTable::release(int slot) {
  if (slot >= 0 && slot < slot_count()) slots_[static_cast<std::size_t>(slot)].id = kNoVoice;
}

int VoiceTable::slot_of(VoiceId id) const {
  if (id == kNoVoice) return -1;
  for (int i = 0; i < slot_count(); ++i)
    if (slots_[static_cast<std::size_t>(i)].id == id) return i;
  return -1;
}

}  // namespace rw
