// register_play: the game-play classes that scenes may name.
#pragma once

/// Registers "ZEP_GameController" and "CompletionStar" (idempotent).
void register_play_classes();
