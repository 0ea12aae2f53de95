// task_support: the guards the construction task scripts use (shared with the
// other scripts in state/guards.h), so that an empty editor reference or a
// short array becomes a logged warning and a skipped step instead of a crash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/handle.h"
#include "engine/object.h"
#include "state/guards.h"

namespace tasks {

using guards::At;
using guards::SetShown;
using guards::SetShownAt;
using guards::Warn;
using guards::WarnOnce;

/// Shows or hides the object a component sits on (a button's object).
template <class C>
void SetObjectShown(const rw::Ref<C>& component, bool shown, const guards::Report& report) {
  C* c = component.get();
  SetShown(c ? &c->game_object() : nullptr, shown, report);
}

/// Every particle emitter on `root` and below sends `n` particles at once
/// (a patch finished, a lamp set). Null roots and roots without emitters
/// are left alone: effects are dressing, not part of the task.
void BurstParticles(rw::GameObject* root, int n);
/// Every particle emitter on `root` and below starts or stops emitting.
void SetParticlesEmitting(rw::GameObject* root, bool on);

/// "who[i]" for warnings.
std::string Indexed(std::string_view who, std::int64_t i);

}  // namespace tasks
