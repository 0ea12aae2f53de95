/*
 * Registers the play components with the engine under text names, in one call that has to run
 * before anything looks them up by name.
 */
#include "play/register_play.h"

#include "play/CollisionRumble.h"
#include "play/CompletionStar.h"
#include "play/DustTrail.h"
#include "play/EffectSound.h"
#include "play/RewardLine.h"
#include "play/SteeringAssist.h"
#include "play/VehicleRecovery.h"
#include "play/ZEP_GameController.h"

// Each string matches its class name; a new component needs its include and a line here.
void register_play_classes() {
  rw::register_class<ZEP_GameController>("ZEP_GameController");
  rw::register_class<CompletionStar>("CompletionStar");
  rw::register_class<RewardLine>("RewardLine");
  rw::register_class<VehicleRecovery>("VehicleRecovery");
  rw::register_class<SteeringAssist>("SteeringAssist");
  rw::register_class<CollisionRumble>("CollisionRumble");
  rw::register_class<DustTrail>("DustTrail");
  rw::register_class<EffectSound>("EffectSound");
}
