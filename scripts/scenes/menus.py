#!/usr/bin/env python3
"""Writes the menu scenes and the scene list: python3 scripts/scenes/menus.py"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scenelib import (Scene, dumps, load_site, button, button_comp, comp, hide, op, panel_comp, rect, show, stretch, text_comp)
from machines import MACHINE_PAINT_SHINE, MACHINES, machine_materials
from settings import settings_panel


site = load_site()

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "scenes")

BG = "#1f3b4d"
ACCENT = "#f5a623"
CARD = "#0d1b24e0"


def canvas(s, oid="canvas", backdrop=False):
    """The screen's root; a flat background unless a live site stands behind it."""
    extra = [] if backdrop else [panel_comp(stretch(), BG, blocks=False)]
    return s.obj(oid, name="Canvas", components=[comp("Canvas")] + extra)


# -- the live site behind the menus ---------------------------------------------------

def site_materials(s):
    site.materials(s)
    # The menus' ground is 400 m square: grass repeats as often each way.
    s.material("grass", "#5f8f3e", "Grass", tiling=[48, 48])
    s.material("asphalt", "#8c8c8c", "Asphalt", tiling=[1, 10])
    s.material("mud", "#6b4a2b", "Mud")
    s.material("tracks", "#9a9a9a", "Tracks", tiling=[1, 4])
    machine_materials(s)


def world_xz(at, yaw, x, z):
    """Where a point (x, z) of a layout standing at `at`, turned by `yaw` degrees, lies."""
    a = math.radians(yaw)
    return at[0] + x * math.cos(a) + z * math.sin(a), at[2] - x * math.sin(a) + z * math.cos(a)


# The backdrop's dressing in its own frame, road along +z: (builder, x, z, yaw, options).
SITE_DRESSING = [
    (site.tree, -14, -6, 0, {"kind": 0, "scale": 1.1}), (site.tree, -18, 12, 0, {"kind": 1}),
    (site.tree, -12, 32, 0, {"kind": 2}), (site.tree, 15, -10, 0, {"kind": 1}),
    (site.tree, 20, 8, 0, {"kind": 0}), (site.tree, 13, 36, 0, {"kind": 2}),
    (site.tree, -26, 44, 0, {"kind": 1, "scale": 1.2}), (site.tree, 28, 26, 0, {"kind": 0, "scale": 1.2}),
    (site.tree, -30, -20, 0, {"kind": 2}), (site.tree, 32, -18, 0, {"kind": 1}),
    (site.site_hut, -11, 18, 90, {}), (site.water_point, 11, 22, 0, {}),
    (site.gravel_pile, 9, 4, 0, {"size": 1.1}), (site.sign, -5.5, 2, 180, {}),
    (site.barrier, -1.2, 25, 0, {}), (site.barrier, 1.2, 25, 0, {}),
    (site.tower_crane, -24, 60, 150, {}),
]


def site_backdrop(s, prefix, machines, orbit_speed=3.0, camera=(0, 5.5, -15), pitch=14, yaw=0, place=None):
    """A corner of the building site: grass, a road with a mud patch being worked,
    cones and barriers, trees, a site hut, a water tank and a crane (site.py's
    builders), and `machines` parked by the road, each (machine or mesh shape,
    paint, x, z, yaw). The camera rides a pivot that ObjectRotator turns slowly
    about the site's centre; `yaw` turns the camera off the centre so the site
    shows beside the menu's cards. With `place` ((x, y, z), yaw) the layout stands
    there instead, without a camera of its own, keeping clear of the origin."""
    site_materials(s)
    at, turn = place or ((0, 0, 0), 0)

    def spot(x, z):
        wx, wz = world_xz(at, turn, x, z)
        return round(wx, 3), round(wz, 3)

    root = s.obj(prefix, name="Site")
    x, z = spot(0, 0)
    s.obj(prefix + "_road", name="Road", parent=root, position=(x, 0.02, z), rotation=(0, turn, 0),
          scale=(8, 1, 160), components=[comp("MeshRenderer", shape="Plane", material="asphalt")])
    x, z = spot(0, 14)
    s.obj(prefix + "_mud", name="MudPatch", parent=root, position=(x, 0.03, z), rotation=(0, turn, 0),
          scale=(8, 1, 10), components=[comp("MeshRenderer", shape="Plane", material="mud")])
    # Cones without bodies: nothing drives here.
    for i, cz in enumerate((8, 11, 14, 17, 20)):
        for side in (-1, 1):
            x, z = spot(side * 4.6, cz)
            s.obj("%s_cone%d_%d" % (prefix, i, side + 1), name="Cone", parent=root, position=(x, 0.01, z),
                  components=[comp("MeshRenderer", shape="Cone", material="cone")])
    for i, (build, lx, lz, item_yaw, options) in enumerate(SITE_DRESSING):
        x, z = spot(lx, lz)
        if place and math.hypot(x, z) < 16:
            continue  # not in front of a fixed camera at the origin
        args = dict(options)
        if build is not site.tree and build is not site.gravel_pile:
            args["yaw"] = (item_yaw + turn) % 360
        build(s, "%s_d%d" % (prefix, i), root, x, z, **args)
    for i, (machine, paint, lx, lz, machine_yaw) in enumerate(machines):
        mid = s.material("%s_paint%d" % (prefix, i), paint, shininess=MACHINE_PAINT_SHINE)
        mesh = [] if machine in MACHINES else [comp("MeshRenderer", shape=machine, material=mid)]
        x, z = spot(lx, lz)
        body = s.obj("%s_machine%d" % (prefix, i), name="Machine", parent=root, position=(x, 0, z),
                     rotation=(0, (machine_yaw + turn) % 360, 0), components=mesh)
        if machine in MACHINES:
            MACHINES[machine](s, body, mid)
    site.ground(s, [], (0, 0, 0), (400, 400))
    if place:
        return root
    pivot = s.obj(prefix + "_pivot", name="CameraPivot", position=(0, 0, 10),
                  components=[comp("ObjectRotator", RotateAxis="Y", RotarSpeed=orbit_speed)])
    s.obj(prefix + "_camera", name="Main Camera", parent=pivot, position=camera, rotation=(pitch, yaw, 0),
          components=[comp("Camera", fieldOfView=55)])
    return root


def title(s, parent, oid, text, y=70, size=64):
    s.obj(oid, parent=parent, components=[text_comp(text, rect((0.5, 0), (1000, 90), (0, y)), size, ACCENT, bold=True)])


def loading_screen(s, parent, oid="loading"):
    """A cover that takes every click while the next scene loads, with its bar."""
    ls = s.obj(oid, name="LoadingScreen", parent=parent, active=False,
               components=[panel_comp(stretch(), "#0b141a", blocks=True, order=100)])
    s.obj(oid + "_text", name="LoadingText", parent=ls,
          components=[text_comp("Loading...", rect((0.5, 0.5), (600, 60), (0, -60)), 40)])
    s.obj(oid + "_bar", name="FillBar", parent=ls,
          components=[comp("Slider", rect=rect((0.5, 0.5), (640, 28), (0, 20)), value=0,
                           fillColor=ACCENT, backColor="#33424d")])
    return ls


def receiver(s):
    s.obj("receiver", name="ReciveAndroidMsgUtil", components=[comp("ReciveAndroidMsgUtil")])


def sender(s):
    s.obj("sender", name="SendMsgAndroidUtil", components=[comp("SendMsgAndroidUtil")])


def splash():
    s = Scene("Splash")
    c = canvas(s)
    title(s, c, "title", "ROADWORKS", y=250, size=96)
    s.obj("subtitle", parent=c, components=[text_comp("Build the road. Drive the machines.",
                                                       rect((0.5, 0), (1000, 60), (0, 360)), 34)])
    s.obj("splash", name="Splash", components=[comp("StartNextScene", mNextScene=1, mPlaySceneInSeconds=6)])
    receiver(s)
    return s


def consent():
    s = Scene("Consent")
    c = canvas(s)
    title(s, c, "title", "ROADWORKS")
    holder = s.obj("consent", name="Consent", parent=c,
                   components=[comp("ConsentScript", nextSceneIndex=2,
                                    PrivacyPolicyLink="https://roadworks.example.org/privacy",
                                    TermConditionsLink="https://roadworks.example.org/terms")])
    dialog = s.obj("dialog", name="ConsentDialog", parent=holder, active=False,
                   components=[panel_comp(rect((0.5, 0.5), (820, 440)), CARD, blocks=True)])
    s.obj("dialog_title", parent=dialog, components=[
        text_comp("Your privacy", rect((0.5, 0), (760, 60), (0, 30)), 40, ACCENT, bold=True)])
    s.obj("dialog_text", parent=dialog, components=[text_comp(
        "We show advertisements to keep the game free. May our ad partner\n"
        "use information about your device to show ads that suit you?",
        rect((0.5, 0), (760, 120), (0, 110)), 26)])
    button(s, "yes", dialog, "Yes, I agree", rect((0.5, 1), (300, 64), (-170, -120)),
           [op("consent", "Yes")], name="YesBtn")
    button(s, "no", dialog, "No, thanks", rect((0.5, 1), (300, 64), (170, -120)),
           [op("consent", "No")], name="NoBtn", color="#9aa5ad")
    button(s, "privacy", dialog, "Privacy policy", rect((0.5, 1), (300, 44), (-170, -40)),
           [op("consent", "openPrivacyPolicy")], name="PrivacyBtn", color="#3d5a6c", text_color="#ffffff", size=22)
    button(s, "terms", dialog, "Terms", rect((0.5, 1), (300, 44), (170, -40)),
           [op("consent", "openTermPolicy")], name="TermsBtn", color="#3d5a6c", text_color="#ffffff", size=22)
    return s


def bullets_icon(s, oid, icon):
    """Three brass rounds with copper tips standing in their box."""
    for k in range(3):
        x = (k - 1) * 30
        s.obj("%s_round%d" % (oid, k), parent=icon, components=[
            comp("Image", rect=rect((0.5, 1), (18, 62), (x, -14), pivot=(0.5, 1)), color="#d9b64a")])
        s.obj("%s_tip%d" % (oid, k), parent=icon, components=[
            comp("Image", rect=rect((0.5, 1), (12, 20), (x, -76), pivot=(0.5, 1)), color="#c0703a")])


def paint_icon(s, oid, icon):
    """A paint can: a dark rim, a white label band and a drip over the edge."""
    s.obj(oid + "_rim", parent=icon, components=[
        comp("Image", rect=rect((0.5, 0), (120, 16), (0, 0)), color="#7a5c12")])
    s.obj(oid + "_band", parent=icon, components=[
        comp("Image", rect=rect((0.5, 0.5), (120, 34), (0, 10)), color="#fff4d6")])
    s.obj(oid + "_drip", parent=icon, components=[
        comp("Image", rect=rect((0, 0), (14, 40), (22, 16), pivot=(0, 0)), color="#f7d45c")])


def turbo_icon(s, oid, icon):
    """A rev gauge: a dark face and a white double arrow for speed."""
    s.obj(oid + "_face", parent=icon, components=[
        comp("Image", rect=rect((0.5, 0.5), (84, 84)), sprite="turbo_face")])
    s.obj(oid + "_mark", parent=icon, components=[
        text_comp("\u25b6\u25b6", rect((0.5, 0.5), (84, 50)), 34, "#ffffff", bold=True)])


ICON_DETAILS = {"bullets": bullets_icon, "paint": paint_icon, "turbo": turbo_icon}


def main_menu():
    s = Scene("MainMenu")
    s.clip("menu_music", "music_menu", 9.6, loop=True)
    # The store's item icons: a colour each, drawn over by their details (ICON_DETAILS).
    s.sprite("bullets", "bullets", color="#5b7a2e")  # an olive ammunition box
    s.sprite("paint", "paint", color="#e8b923")      # a gold paint can
    s.sprite("turbo", "gem", color="#d8432b")        # a red round gauge
    s.sprite("turbo_face", "gem", color="#3a1d18")
    sender(s)
    s.obj("music", name="MenuMusic", components=[comp("AudioSource", clip="menu_music", loop=True, playOnAwake=True,
                                                        bus="Music")])
    # The site behind the menu: a roller at work on the road, the concrete truck waiting.
    site_backdrop(s, "site", [("roller", "#f0c419", 0.6, 13, 200), ("ConcreteTruck", "#e07b20", -1.8, 36, 170)],
                  yaw=-16)
    c = canvas(s, backdrop=True)
    # The menu stands on a card at the left; the site shows to its right.
    s.obj("menu_card", name="MenuCard", parent=c, components=[
        panel_comp(rect((0, 0), (440, 470), (40, 36)), CARD, blocks=False)])
    s.obj("title", parent=c, components=[text_comp("ROADWORKS", rect((0, 0), (440, 90), (40, 50)), 58, ACCENT,
                                                   bold=True)])
    s.obj("menu", name="MainMenuController", components=[comp(
        "ZEP_MainMenu", NextScene="PlayerSelection", HelpScreen="help", ExitDialogue="exit", SequenceID=0)])
    col = [(80, 160), (80, 256), (80, 336), (80, 416)]
    button(s, "play", c, "PLAY", rect((0, 0), (360, 76), col[0]), [op("menu", "PlayBtn")], name="PlayBtn", size=36,
           icon="play")
    button(s, "store_btn", c, "Store", rect((0, 0), (360, 64), col[1]), [show("store")], name="StoreBtn",
           extra=[comp("CustomClickEvent")], icon="store")
    button(s, "help_btn", c, "How to play", rect((0, 0), (360, 64), col[2]), [show("help")], name="HelpBtn",
           extra=[comp("CustomClickEvent")], icon="help")
    button(s, "exit_btn", c, "Exit", rect((0, 0), (360, 64), col[3]), [show("exit")], name="ExitBtn",
           color="#9aa5ad", extra=[comp("CustomClickEvent")], icon="close")
    button(s, "reset_btn", c, "Reset progress", rect((1, 1), (240, 48), (-20, -20)), [show("reset_confirm")],
           name="ResetBtn", color="#3d5a6c", text_color="#ffffff", size=22, icon="retry")
    settings_panel(s, c, c, rect((0, 1), (180, 48), (20, -20)))

    confirm = s.obj("reset_confirm", name="ResetConfirm", parent=c, active=False,
                    components=[panel_comp(stretch(), "#000000b0", blocks=True, order=40)])
    card = s.obj("reset_card", parent=confirm, components=[panel_comp(rect((0.5, 0.5), (640, 260)), CARD)])
    s.obj("reset_text", parent=card, components=[text_comp("Start again from level 1?\nYour coins go too.",
                                                            rect((0.5, 0), (600, 100), (0, 30)), 30)])
    button(s, "reset_yes", card, "Reset", rect((0.5, 1), (220, 60), (-130, -30)),
           [op("menu", "ResetSaveData"), hide("reset_confirm")], name="ResetYesBtn", icon="retry")
    button(s, "reset_no", card, "Keep", rect((0.5, 1), (220, 60), (130, -30)), [hide("reset_confirm")],
           name="ResetNoBtn", color="#9aa5ad")

    help_panel = s.obj("help", name="HelpScreen", parent=c, active=False,
                       components=[panel_comp(stretch(), "#000000c0", blocks=True, order=50)])
    card = s.obj("help_card", parent=help_panel, components=[panel_comp(rect((0.5, 0.5), (900, 560)), CARD)])
    s.obj("help_title", parent=card, components=[text_comp("How to play", rect((0.5, 0), (800, 60), (0, 24)),
                                                           44, ACCENT, bold=True)])
    s.obj("help_text", parent=card, components=[text_comp(
        "Drive: arrow keys or W A S D (or a gamepad's triggers and stick)\n"
        "Brake: Space      Camera view: C      Pause: Esc or P\n"
        "Follow the glowing arrow and markers. Drive over every road patch\n"
        "to surface it, press the task buttons when they appear, and park\n"
        "in the marked spot to finish the job before the clock runs out.",
        rect((0.5, 0), (840, 300), (0, 110)), 26)])
    button(s, "help_close", card, "Got it", rect((0.5, 1), (240, 60), (0, -30)), [hide("help")], name="HelpCloseBtn", icon="check")

    exit_panel = s.obj("exit", name="ExitDialogue", parent=c, active=False,
                       components=[panel_comp(stretch(), "#000000c0", blocks=True, order=50)])
    card = s.obj("exit_card", parent=exit_panel, components=[panel_comp(rect((0.5, 0.5), (620, 260)), CARD)])
    s.obj("exit_text", parent=card, components=[text_comp("Leave the building site?",
                                                          rect((0.5, 0), (580, 60), (0, 50)), 34)])
    button(s, "exit_yes", card, "Quit", rect((0.5, 1), (220, 60), (-130, -30)), [op("menu", "Exit")],
           name="QuitBtn", icon="close")
    button(s, "exit_no", card, "Stay", rect((0.5, 1), (220, 60), (130, -30)), [hide("exit")],
           name="StayBtn", color="#9aa5ad")

    # The store: coin items, the balance and its close button.
    store = s.obj("store", name="Store", parent=c, active=False,
                  components=[panel_comp(stretch(), "#000000c0", blocks=True, order=60)])
    # Narrow enough for an 800 x 600 window.
    card = s.obj("store_card", parent=store, components=[panel_comp(rect((0.5, 0.5), (760, 540)), "#0d1b24f8")])
    s.obj("store_title", parent=card, components=[text_comp("Store", rect((0.5, 0), (300, 60), (0, 20)), 48,
                                                            ACCENT, bold=True)])
    # The balance: its label right-aligned against the number, which grows to the right.
    s.obj("coins_label", name="CoinsLabel", parent=card, components=[
        text_comp("Coins:", rect((1, 0), (130, 50), (-190, 26), pivot=(1, 0)), 30, align="Right")])
    s.obj("coins", name="CoinsText", parent=card, components=[
        text_comp("0", rect((1, 0), (170, 50), (-180, 26), pivot=(0, 0)), 34, "#ffd34d", "Left", True)])
    items = [("Bullets pack", "Bullets", 50, 10, "bullets"), ("Gold paint", "Paint", 120, 1, "paint"),
             ("Turbo engine", "Turbo", 300, 1, "turbo")]
    virtual_items = []
    for i, (name, key, price, amount, icon) in enumerate(items):
        x = (i - 1) * 240
        b = s.obj("item%d" % i, name="Item%d" % i, parent=card,
                  components=[comp("Button", rect=rect((0.5, 0.5), (220, 280), (x, 10)), color="#2c4453")])
        icon_obj = s.obj("item%d_icon" % i, name="Icon", parent=b,
                         components=[comp("Image", rect=rect((0.5, 0), (120, 120), (0, 24)))])
        ICON_DETAILS[icon](s, "item%d_icon" % i, icon_obj)
        s.obj("item%d_name" % i, name="Name", parent=b,
              components=[text_comp("", rect((0.5, 0), (210, 44), (0, 160)), 26, bold=True)])
        s.obj("item%d_price" % i, name="Price", parent=b,
              components=[text_comp("", rect((0.5, 0), (210, 44), (0, 215)), 30, "#ffd34d", bold=True)])
        virtual_items.append({"Name": name, "ItemKey": key, "Price": price, "AmountToGive": amount,
                              "Icon": icon, "ItemButton": "item%d" % i})
    store["components"].append(comp("ZEP_StoreManager", VirtualItems=virtual_items, Coins="coins"))
    button(s, "store_close", card, "Close", rect((0.5, 1), (240, 60), (0, -24)), [op("store", "CloseStore")],
           name="StoreCloseBtn", icon="close")
    return s


VEHICLES = [
    # name, info, speed, handling, acceleration, level required, machine (or shape), colour
    ("Pickup", "", 70, 80, 75, 1, "pickup", "#e94f37"),
    ("Water tanker", "Finish level 1 to unlock the water tanker.", 45, 55, 40, 2, "tanker", "#3f88c5"),
    ("Concrete truck", "Finish level 2 to unlock the concrete truck.", 40, 45, 35, 3, "ConcreteTruck", "#f6ae2d"),
    ("Road roller", "Finish level 3 to unlock the road roller.", 25, 40, 30, 4, "roller", "#f26419"),
    ("Line painter", "Finish level 4 to unlock the line painter.", 55, 65, 50, 5, "marking", "#ffffff"),
    ("Lamp truck", "Finish level 5 to unlock the lamp truck.", 50, 50, 45, 6, "lamp_truck", "#44af69"),
]


def player_selection():
    s = Scene("PlayerSelection")
    # Looking down a little more than level, so the model stands above the stats card.
    s.obj("camera", name="Main Camera", position=(0, 4.2, -9.5), rotation=(24, 0, 0),
          components=[comp("Camera", fieldOfView=50)])
    # The chosen vehicle turns on the grass in front of the site; the road runs
    # across behind it. Its machines are all on show here, so the site has none.
    site_backdrop(s, "site", [("Roller", "#f0c419", 3, 30, 110), ("ConcreteTruck", "#e07b20", -2, 48, 80)],
                  place=((-10, 0, 16), 90))
    models = []
    for i, (name, _info, *_rest, shape, color) in enumerate(VEHICLES):
        mid = s.material("paint%d" % i, color, shininess=MACHINE_PAINT_SHINE)
        mesh = [] if shape in MACHINES else [comp("MeshRenderer", shape=shape, material=mid)]
        m = s.obj("model%d" % i, name=name, active=(i == 0), position=(0, 0, 0), rotation=(0, 210, 0),
                  components=mesh + [comp("RotatableObject", angleY=25)])
        if shape in MACHINES:
            MACHINES[shape](s, m, mid)
        models.append(m)
    c = s.obj("canvas", name="Canvas", components=[comp("Canvas")])
    # Laid out for windows from 800 x 600 up: the title and the vehicle's name at
    # the top, the stats and the lock note on a card above the buttons at the
    # bottom, the arrows at the sides; the model turns in the space between.
    s.obj("title_band", name="TitleBand", parent=c, components=[
        panel_comp(rect((0.5, 0), (620, 64), (0, 20)), CARD, blocks=False)])
    s.obj("title", parent=c, components=[text_comp("Choose your vehicle", rect((0.5, 0), (760, 64), (0, 20)), 46,
                                                   ACCENT, bold=True)])
    s.obj("vehicle_name", name="VehicleName", parent=c, components=[
        text_comp("", rect((0.5, 0), (600, 48), (0, 90)), 36, "#ffffff", bold=True)])
    card = s.obj("stats_card", name="StatsCard", parent=c, components=[
        panel_comp(rect((0.5, 1), (580, 196), (0, -100)), CARD, blocks=False)])
    bars = {}
    for j, label in enumerate(["Speed", "Handling", "Acceleration"]):
        y = 14 + j * 40
        s.obj("stat%d_label" % j, name=label + "Label", parent=card, components=[
            text_comp(label, rect((0, 0), (156, 32), (12, y)), 24, align="Right")])
        s.obj("stat%d_back" % j, parent=card, components=[
            panel_comp(rect((0, 0), (380, 20), (184, y + 6)), "#33424d", blocks=False)])
        bars[label] = s.obj("stat%d_bar" % j, name=label + "Bar", parent=card, components=[
            comp("Image", rect=rect((0, 0), (380, 20), (184, y + 6)), color=ACCENT, fillAmount=1)])
    s.obj("info", name="InfoText", parent=card, components=[
        text_comp("", rect((0, 0), (552, 60), (14, 130)), 22, "#ffd34d", bold=True)])
    button(s, "prev", c, "", rect((0, 0.5), (80, 80), (24, -80)), [op("selection", "Previous")], name="PrevBtn",
           icon="left")
    button(s, "next", c, "", rect((1, 0.5), (80, 80), (-24, -80)), [op("selection", "Next")], name="NextBtn",
           icon="right")
    button(s, "playlevel", c, "Drive it", rect((0.5, 1), (260, 64), (0, -24)), [op("selection", "PlayLevel")],
           name="PlayLevel", size=32, icon="play")
    button(s, "back", c, "Back", rect((0, 1), (160, 56), (24, -24)), [op("selection", "BackBtn")], name="BackBtn",
           color="#9aa5ad", icon="back")
    loading_screen(s, c)
    players = []
    for i, (name, info, speed, handling, accel, level_required, _shape, _color) in enumerate(VEHICLES):
        players.append({"Name": name, "Info": info, "PlayerObject": "model%d" % i, "Speed": speed,
                        "Handling": handling, "Acceleration": accel, "Locked": False,
                        "LevelRequired": level_required})
    s.obj("selection", name="PlayerSelection", components=[comp(
        "ZEP_PlayerSelection", PreviousScene="MainMenu", NextScene="LevelSelection",
        Selection_UI={"LoadingScreen": "loading", "FillBar": "loading_bar", "Speed_Bar": "stat0_bar",
                      "Handling_Bar": "stat1_bar", "Acceleration_Bar": "stat2_bar", "InfoText": "info",
                      "PlayBtn": "playlevel", "NextBtn": "next", "PrevBtn": "prev"},
        Players=players, NameText="vehicle_name", SequenceID=0)])
    return s


LEVEL_NAMES = ["Parking practice", "Water the mud road", "Concrete delivery", "Roll the asphalt",
               "Paint the lines", "Street lamps"]


def lock_mark(s, oid, parent, level):
    """Covers a level button while its level is locked: a padlock in the corner,
    and a click on it answers (the level selection shows why, with a sound)."""
    mark = s.obj(oid, name="LockMark", parent=parent, active=False, components=[
        button_comp(stretch(), [op("levels", "LockedLevel", level)], color="#00000000")])
    # In the top corner, clear of the two-line label below it.
    lock = s.obj(oid + "_lock", name="Padlock", parent=mark,
                 components=[panel_comp(rect((1, 0), (30, 36), (-8, 8)), "#00000000", blocks=False)])
    # Shackle: two posts and a bar; then the body with its keyhole.
    for k, x in enumerate((6, 19)):
        s.obj("%s_post%d" % (oid, k), parent=lock, components=[
            comp("Image", rect=rect((0, 0), (5, 15), (x, 2), pivot=(0, 0)), color=LOCK_COLOR)])
    s.obj(oid + "_bar", parent=lock, components=[
        comp("Image", rect=rect((0, 0), (18, 5), (6, 0), pivot=(0, 0)), color=LOCK_COLOR)])
    s.obj(oid + "_body", parent=lock, components=[
        comp("Image", rect=rect((0, 0), (30, 21), (0, 15), pivot=(0, 0)), color=LOCK_COLOR)])
    s.obj(oid + "_hole", parent=lock, components=[
        comp("Image", rect=rect((0, 0), (4, 9), (13, 21), pivot=(0, 0)), color="#2a2f33")])
    return mark


LOCK_COLOR = "#e6e9ec"


def level_selection():
    s = Scene("LevelSelection")
    s.clip("locked", "click", 0.2)
    sender(s)
    # The site seen from higher up, drifting round slowly behind the job cards.
    site_backdrop(s, "site", [("paver", "#e0a526", 0.4, 10, 180), ("tanker", "#2e6fbf", -2, 34, 160)],
                  orbit_speed=2.0, camera=(0, 9, -18), pitch=22)
    c = canvas(s, backdrop=True)
    s.obj("title_band", name="TitleBand", parent=c, components=[
        panel_comp(rect((0.5, 0), (620, 84), (0, 30)), CARD, blocks=False)])
    title(s, c, "title", "Choose a job", y=27, size=56)
    buttons, marks = [], []
    for i, name in enumerate(LEVEL_NAMES):
        col, row = i % 3, i // 3
        # Columns spread with the window's width, so three fit side by side from 800 px up.
        b = button(s, "level%d" % (i + 1), c, "%d\n%s" % (i + 1, name),
                   rect((0.5 + (col - 1) * 0.31, 0.38 + row * 0.27), (240, 150), pivot=(0.5, 0.5)),
                   [op("levels", "PlayLevel", i + 1)], name="Level%dBtn" % (i + 1), size=22)
        buttons.append("level%d" % (i + 1))
        marks.append(lock_mark(s, "level%d_locked" % (i + 1), b, i + 1)["id"])
    notice = s.obj("locked_notice", name="LockedNotice", parent=c, active=False, components=[
        panel_comp(rect((0.5, 1), (620, 56), (0, -110)), CARD, blocks=False, order=20)])
    s.obj("locked_notice_text", name="LockedNoticeText", parent=notice,
          components=[text_comp("", stretch(), 24, "#ffd34d", bold=True)])
    s.obj("locked_sound", name="LockedSound", components=[comp("AudioSource", clip="locked")])
    button(s, "back", c, "Back", rect((0, 1), (200, 60), (30, -40)), [op("levels", "BackBtn")], name="BackBtn",
           color="#9aa5ad", icon="back")
    loading_screen(s, c)
    s.obj("levels", name="LevelSelection", components=[comp(
        "ZEP_LevelSelection", PreviousScene="PlayerSelection", NextScene="GamePlay", LoadingScreen="loading",
        FillBar="loading_bar", LevelButtons=buttons, Locked=True, SequenceID=0, LockMarks=marks,
        LockedNotice="locked_notice", LockedNoticeText="locked_notice_text", LockedSound="locked_sound")])
    return s


def main():
    for scene, file in [(splash(), "splash.json"), (consent(), "consent.json"), (main_menu(), "mainmenu.json"),
                        (level_selection(), "levelselection.json"), (player_selection(), "playerselection.json")]:
        scene.write(os.path.join(OUT, file))
    scene_list = {"scenes": [{"name": "Splash", "file": "splash.json"},
                             {"name": "Consent", "file": "consent.json"},
                             {"name": "MainMenu", "file": "mainmenu.json"},
                             {"name": "LevelSelection", "file": "levelselection.json"},
                             {"name": "PlayerSelection", "file": "playerselection.json"},
                             {"name": "GamePlay", "file": "gameplay.json"}]}
    with open(os.path.join(OUT, "scenes.json"), "w", encoding="utf-8") as f:
        f.write(dumps(scene_list))


if __name__ == "__main__":
    main()
