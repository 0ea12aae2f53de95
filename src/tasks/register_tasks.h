#pragma once
/// Registers the construction task classes that scenes may name, and
/// installs the vehicle speed hook that publishes into GameManager.
void register_tasks_classes();
