// scene_data: scenes read from JSON files under assets/scenes/.
//
// A scene file holds assets (materials, audio clips, sprites) and objects:
//   {"name": "MainMenu",
//    "assets": {"materials": {"road": {"color": "#404040", "texture": "Asphalt"}},
//               "clips": {"win": {"sound": "level_complete"}},
//               "sprites": {"coin": {"image": "coin"}}},
//    "objects": [{"id": "menu", "name": "Menu", "tag": "Untagged", "layer": 0, "active": true,
//                 "parent": null, "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//                 "components": [{"class": "ZEP_MainMenu", "enabled": true, "fields": {...}}],
//                 "children": [ ...objects... ]}]}
// Objects, components and assets are referred to by id. Bad data (syntax,
// unknown class or field, wrong type, dangling reference) is refused with an
// error naming the file, the object and the field; nothing of the scene is
// kept then.
#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/engine.h"

namespace rw {

/// Builds a parsed scene document into the engine. Call only while the engine
/// builds a scene (inside a SceneEntry's build). Errors are returned, not logged.
bool build_scene(Engine& engine, const nlohmann::json& doc, const std::string& source, std::string& error);

/// A scene-list entry for a scene file: background loads read and parse the
/// file in stages, one per frame; errors are logged naming the file.
SceneEntry make_file_scene(std::string name, std::filesystem::path file);

/// Reads a scene list file: {"scenes": [{"name": "Splash", "file": "splash.json"}, ...]}
/// with files relative to the list. Returns false (error set) on bad data.
bool load_scene_list(Engine& engine, const std::filesystem::path& list_file, std::string& error);

/// Checks a scene file by building it into a scratch engine; "" when good.
std::string check_scene_file(const std::filesystem::path& file);

}  // namespace rw
