/*
 * Switches the truck's animator on at start and, on request, plays its return clip in reverse;
 * both steps only warn if the animator is not set.
 */
#include "tasks/Testing.h"

#include "engine/field_readers.h"
#include "engine/log.h"
#include "tasks/task_support.h"

void Testing::start() {
  if (rw::Animator* anim = truckAnimator.get())
    anim->set_enabled(true);
  else
    tasks::Warn("Testing", "truckAnimator not set");
}

void Testing::ReverseAnimattion() {
  rw::log_info("Invoked");
  rw::Animator* anim = truckAnimator.get();
  if (!anim) {
    tasks::Warn("Testing", "truckAnimator not set; nothing to reverse");
    return;
  }
  // The negative speed makes the clip run backwards, and it stays on the animator afterwards.
  anim->speed = -1;
  anim->play("TruckBack");
}

void Testing::reflect(rw::ClassBuilder<Testing>& c) {
  c.field("truckAnimator", &Testing::truckAnimator).op("ReverseAnimattion", &Testing::ReverseAnimattion);
}
