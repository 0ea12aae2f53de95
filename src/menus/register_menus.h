#pragma once
/// Registers the menu screens and the store with the class registry.
void register_menus_classes();
