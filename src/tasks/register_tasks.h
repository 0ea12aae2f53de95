#pragma once

namespace rw {
class PhysicsWorld;
}

/// Registers the construction task classes that scenes may name.
void register_tasks_classes();

/// The one thing the game asks of the vehicle physics: every vehicle's speed
/// published into GameManager after every step of `world`.
void install_vehicle_speed_hook(rw::PhysicsWorld& world);
