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
// numbers beyond a double, unknown class or field, wrong type, dangling
// reference, an enumeration number that names no value, a scene-list position
// outside the list, objects nested deeper than kMaxSceneDepth, parent cycles)
// is refused with an error naming the file, the object and the field; nothing
// of the scene is kept then. A number outside the editor's range loads with a
// warning in the same form. Only regular files of at most kMaxSceneFileBytes
// are read; object trees are walked without recursion.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace rw {

/// Levels of objects a scene may nest, the top level counted (the game uses 5).
inline constexpr int kMaxSceneDepth = 64;
/// Largest scene or scene-list file read, in bytes (the game's largest is 140 KB).
inline constexpr std::uintmax_t kMaxSceneFileBytes = 4u << 20;

/// Builds a parsed scene document into the engine. Call only while the engine
/// builds a scene (inside a SceneEntry's build). Errors are returned, not
/// logged; warnings go to `warnings`, or to the log when it is null.
/// Scene-list positions are checked against the engine's scene list.
bool build_scene(Engine& engine, const nlohmann::json& doc, const std::string& source, std::string& error,
                 std::vector<std::string>* warnings = nullptr);

/// Parses scene text; a refusal names the source and, where it can, the
/// object and field. Never throws.
bool parse_scene_text(std::string_view text, const std::string& source, nlohmann::json& out, std::string& error);

/// Reads a regular file of at most kMaxSceneFileBytes; false (error set) otherwise.
bool read_scene_file(const std::filesystem::path& file, std::string& out, std::string& error);
/// Whether read_scene_file would read `file` as exactly `text`, found
/// without keeping a copy of it; false whenever that read would fail.
bool scene_file_reads_as(const std::filesystem::path& file, std::string_view text);

/// A scene-list entry for a scene file: background loads read and parse the
/// file in stages, one per frame; errors are logged naming the file.
SceneEntry make_file_scene(std::string name, std::filesystem::path file);

/// Reads a scene list file: {"scenes": [{"name": "Splash", "file": "splash.json"}, ...]}
/// with files relative to the list. Returns false (error set) on bad data.
bool load_scene_list(Engine& engine, const std::filesystem::path& list_file, std::string& error);

/// Checks scene text by building it into a scratch engine without running
/// any of its callbacks; "" when good. Scene-list positions are checked
/// against a list of `scene_count` scenes, or not at all when it is -1.
std::string check_scene_text(std::string_view text, const std::string& source, int scene_count = -1,
                             std::vector<std::string>* warnings = nullptr);

/// check_scene_text on a file's contents.
std::string check_scene_file(const std::filesystem::path& file, int scene_count = -1,
                             std::vector<std::string>* warnings = nullptr);

}  // namespace rw
