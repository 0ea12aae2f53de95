/*
 * Makes the menu component types known to the class registry by name.
 */
#include "menus/register_menus.h"

#include "engine/registry.h"
#include "menus/ConsentScript.h"
#include "menus/SettingsPanel.h"
#include "menus/StartNextScene.h"
#include "menus/ZEP_LevelSelection.h"
#include "menus/ZEP_MainMenu.h"
#include "menus/ZEP_PlayerSelection.h"
#include "menus/ZEP_StoreManager.h"

void register_menus_classes() {
  // The string is the registered name and is separate from the C++ identifier, so renaming a type
  // does not change it.
  rw::register_class<StartNextScene>("StartNextScene");
  rw::register_class<ConsentScript>("ConsentScript");
  rw::register_class<ZEP_MainMenu>("ZEP_MainMenu");
  rw::register_class<ZEP_PlayerSelection>("ZEP_PlayerSelection");
  rw::register_class<ZEP_LevelSelection>("ZEP_LevelSelection");
  rw::register_class<ZEP_StoreManager>("ZEP_StoreManager");
  rw::register_class<SettingsPanel>("SettingsPanel");
}
