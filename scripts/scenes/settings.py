"""The settings panel, shared by the main menu and the game-play pause panel.

settings_panel(scene, canvas, opener_parent, opener_rect) adds a "Settings"
button at opener_rect under opener_parent, the panel itself over the whole
canvas, and the always-active "Settings" object whose SettingsPanel component
applies the stored settings when the scene starts and runs the panel's buttons;
its CollisionRumble rumbles the gamepad when the player's vehicle bumps into
something (while vibration is on).
"""
from scenelib import button, comp, op, panel_comp, rect, stretch, text_comp

ACCENT = "#f5a623"
CARD = "#0d1b24f8"
QUIET = "#3d5a6c"
ORDER = 90  # over the pause panel (70) and the help and exit panels (80)

# As GameSettings::Controls() lists them, with the panel's labels.
CONTROLS = [("Forward", "Drive forward"), ("Reverse", "Reverse"), ("Left", "Steer left"),
            ("Right", "Steer right"), ("Brake", "Brake"), ("Camera", "Camera view"), ("Pause", "Pause"),
            ("Ok", "Dismiss message"), ("Recover", "Recover vehicle")]

VOLUME_STEP = 10  # percent per click


def _label(s, oid, parent, text, y, x=20, width=120):
    s.obj(oid, parent=parent, components=[
        text_comp(text, rect((0, 0), (width, 40), (x, y), pivot=(0, 0)), 22, align="Left")])


def _small_button(s, oid, parent, label, x, y, width, on_click, color=QUIET):
    return button(s, oid, parent, label, rect((0, 0), (width, 40), (x, y), pivot=(0, 0)), on_click,
                  color=color, text_color="#ffffff", size=22, name=oid)


def settings_panel(s, canvas, opener_parent, opener_rect, opener_color=QUIET, opener_text="#ffffff"):
    holder = "settings"
    button(s, "settings_btn", opener_parent, "Settings", opener_rect, [op(holder, "OpenSetting")],
           name="SettingsBtn", color=opener_color, text_color=opener_text, size=24, icon="settings")

    panel = s.obj("settings_panel", name="SettingsPanel", parent=canvas, active=False,
                  components=[panel_comp(stretch(), "#000000c0", blocks=True, order=ORDER)])
    # 760 x 560 fits an 800 x 600 window.
    card = s.obj("settings_card", name="SettingsCard", parent=panel,
                 components=[panel_comp(rect((0.5, 0.5), (760, 560)), CARD)])
    s.obj("settings_title", parent=card, components=[
        text_comp("Settings", rect((0.5, 0), (300, 46), (0, 10)), 38, ACCENT, bold=True)])

    # Left: sound, vibration, driving aid, markers, render scale.
    y0, dy = 92, 52
    rows = [("Music", "music"), ("Effects", "effects"), ("Vibration", "vibration"),
            ("Steering aid", "assist"), ("High contrast", "contrast"), ("Render scale", "scale")]
    toggles = {"music": "ToggleMusic", "effects": "ToggleEffects", "vibration": "ToggleVibration",
               "assist": "ToggleSteeringAssist", "contrast": "ToggleHighContrast", "scale": "NextRenderScale"}
    fields = {}
    for i, (label, key) in enumerate(rows):
        y = y0 + i * dy
        _label(s, "set_%s_name" % key, card, label, y, width=140)
        b = _small_button(s, "set_%s" % key, card, "", 165, y, 80, [op(holder, toggles[key])], color=ACCENT)
        fields[key] = b["children"][0]["id"]
        if key in ("music", "effects"):
            change = "ChangeMusicVolume" if key == "music" else "ChangeEffectsVolume"
            _small_button(s, "set_%s_down" % key, card, "-", 255, y, 40, [op(holder, change, -VOLUME_STEP)])
            s.obj("set_%s_volume" % key, parent=card, components=[
                text_comp("", rect((0, 0), (64, 40), (297, y), pivot=(0, 0)), 22, bold=True)])
            _small_button(s, "set_%s_up" % key, card, "+", 363, y, 40, [op(holder, change, VOLUME_STEP)])
            fields[key + "_volume"] = "set_%s_volume" % key

    s.obj("set_message", name="SettingsMessage", parent=card, components=[
        text_comp("", rect((0, 0), (380, 70), (20, 404), pivot=(0, 0)), 20, "#ffd34d", align="Left")])

    # Right: one row per keyboard control; clicking its key waits for a new one.
    kx, ky0, kdy = 420, 92, 40
    s.obj("set_keys_title", parent=card, components=[
        text_comp("Keys", rect((0, 0), (320, 28), (kx, 60), pivot=(0, 0)), 22, ACCENT, align="Left", bold=True)])
    key_texts = []
    for i, (control, label) in enumerate(CONTROLS):
        y = ky0 + i * kdy
        s.obj("set_key_%s_name" % control, parent=card, components=[
            text_comp(label, rect((0, 0), (180, 38), (kx, y), pivot=(0, 0)), 20, align="Left")])
        b = _small_button(s, "key_%s" % control, card, "", kx + 185, y + 1, 130,
                          [op(holder, "ChangeKey", control)])
        key_texts.append(b["children"][0]["id"])
    _small_button(s, "set_keys_reset", card, "Default keys", kx + 115, ky0 + len(CONTROLS) * kdy + 6, 200,
                  [op(holder, "ResetKeys")])

    button(s, "settings_close", card, "Close", rect((0.5, 1), (200, 50), (0, -16)), [op(holder, "CloseSetting")],
           name="SettingsCloseBtn", size=26, icon="close")

    s.obj(holder, name="Settings", components=[comp(
        "SettingsPanel", Panel="settings_panel", MusicText=fields["music"],
        MusicVolumeText=fields["music_volume"], EffectsText=fields["effects"],
        EffectsVolumeText=fields["effects_volume"], VibrationText=fields["vibration"],
        AssistText=fields["assist"], ContrastText=fields["contrast"], ScaleText=fields["scale"],
        KeyTexts=key_texts, MessageText="set_message"), comp("CollisionRumble")])
    return panel
