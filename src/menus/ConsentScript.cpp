/*
 * Puts a yes-or-no question about advertising in front of the next scene. Once start has run,
 * every way out goes through Leave, which hands the answer to the ad service and then requests the
 * scene; the stored flag decides whether the question appears at all. The two link operations only
 * open an address and leave the dialog up.
 */
#include "menus/ConsentScript.h"

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/prefs.h"
#include "engine/platform/ad_service.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/ui.h"
#include "menus/menu_support.h"

namespace {
constexpr const char* kWho = "ConsentScript";
// 1 means the player has accepted; 0 or a missing key means the dialog must show.
constexpr const char* kAcceptedKey = "IsFirsttime";
}  // namespace

void ConsentScript::start() {
  dialog = game_object().child(0);
  if (!dialog) menus::Warn(kWho, "no child object to use as the dialog");
  if (rw::preferences(engine()).get_int(kAcceptedKey, 0) == 0) {
    menus::SetShown(dialog, true, "ConsentScript.dialog");
    return;
  }
  // Accepted at an earlier start: never show the dialog, keep the consent.
  Leave(true);
}

void ConsentScript::Yes() {
  // Stored before leaving, so the next start takes the skip path. No() writes nothing.
  rw::preferences(engine()).set_int(kAcceptedKey, 1);
  Leave(true);
}

void ConsentScript::No() { Leave(false); }

// A missing ad service costs only a warning: the dialog still closes and the scene change still
// happens.
void ConsentScript::Leave(bool user_consent) {
  if (auto* ads = engine().service<rw::AdService>())
    ads->initialize(user_consent);
  else
    menus::Warn(kWho, "no ad service; advertising not started");
  menus::SetShown(dialog, false, "ConsentScript.dialog");
  engine().load_scene(nextSceneIndex);
}

void ConsentScript::openPrivacyPolicy() { Open(PrivacyPolicyLink, "PrivacyPolicyLink"); }

void ConsentScript::openTermPolicy() { Open(TermConditionsLink, "TermConditionsLink"); }

// `field` serves the warning alone, so the log tells which link was not opened.
void ConsentScript::Open(const std::string& url, const char* field) {
  auto* opener = engine().service<rw::UrlOpener>();
  if (!opener) {
    menus::Warn(kWho, std::string("no address opener; ") + field + " not opened");
    return;
  }
  opener->open(url);  // a refused address logs its own warning
}

void ConsentScript::reflect(rw::ClassBuilder<ConsentScript>& c) {
  c.field("nextSceneIndex", &ConsentScript::nextSceneIndex, rw::scene_index())
      .field("PrivacyPolicyLink", &ConsentScript::PrivacyPolicyLink)
      .field("TermConditionsLink", &ConsentScript::TermConditionsLink)
      .op("Yes", &ConsentScript::Yes)
      .op("No", &ConsentScript::No)
      .op("openPrivacyPolicy", &ConsentScript::openPrivacyPolicy)
      .op("openTermPolicy", &ConsentScript::openTermPolicy);
}
