#pragma once
/// Registers the game-state classes that scenes may name.
void register_state_classes();
