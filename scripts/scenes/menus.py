#!/usr/bin/env python3
"""Writes the menu scenes and the scene list: python3 scripts/scenes/menus.py"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scenelib import (Scene, dumps, button, comp, hide, op, panel_comp, rect, show, stretch, text_comp)

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "scenes")

BG = "#1f3b4d"
ACCENT = "#f5a623"
CARD = "#0d1b24e0"


def canvas(s, oid="canvas"):
    return s.obj(oid, name="Canvas", components=[comp("Canvas"), panel_comp(stretch(), BG, blocks=False)])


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


def main_menu():
    s = Scene("MainMenu")
    s.clip("menu_music", "music_menu", 9.6, loop=True)
    s.sprite("coin", "coin")
    s.sprite("gem", "gem")
    s.sprite("bullets", "bullets")
    sender(s)
    s.obj("music", name="MenuMusic", components=[comp("AudioSource", clip="menu_music", loop=True, playOnAwake=True)])
    c = canvas(s)
    title(s, c, "title", "ROADWORKS", y=60, size=80)
    s.obj("menu", name="MainMenuController", components=[comp(
        "ZEP_MainMenu", NextScene="PlayerSelection", HelpScreen="help", ExitDialogue="exit", SequenceID=0)])
    col = [(0, 210), (0, 310), (0, 394), (0, 478)]
    button(s, "play", c, "PLAY", rect((0.5, 0), (360, 76), col[0]), [op("menu", "PlayBtn")], name="PlayBtn", size=36)
    button(s, "store_btn", c, "Store", rect((0.5, 0), (360, 64), col[1]), [show("store")], name="StoreBtn",
           extra=[comp("CustomClickEvent")])
    button(s, "help_btn", c, "How to play", rect((0.5, 0), (360, 64), col[2]), [show("help")], name="HelpBtn",
           extra=[comp("CustomClickEvent")])
    button(s, "exit_btn", c, "Exit", rect((0.5, 0), (360, 64), col[3]), [show("exit")], name="ExitBtn",
           color="#9aa5ad", extra=[comp("CustomClickEvent")])
    button(s, "reset_btn", c, "Reset progress", rect((1, 1), (240, 48), (-20, -20)), [show("reset_confirm")],
           name="ResetBtn", color="#3d5a6c", text_color="#ffffff", size=22)

    confirm = s.obj("reset_confirm", name="ResetConfirm", parent=c, active=False,
                    components=[panel_comp(stretch(), "#000000b0", blocks=True, order=40)])
    card = s.obj("reset_card", parent=confirm, components=[panel_comp(rect((0.5, 0.5), (640, 260)), CARD)])
    s.obj("reset_text", parent=card, components=[text_comp("Start again from level 1?\nYour coins go too.",
                                                            rect((0.5, 0), (600, 100), (0, 30)), 30)])
    button(s, "reset_yes", card, "Reset", rect((0.5, 1), (220, 60), (-130, -30)),
           [op("menu", "ResetSaveData"), hide("reset_confirm")], name="ResetYesBtn")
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
    button(s, "help_close", card, "Got it", rect((0.5, 1), (240, 60), (0, -30)), [hide("help")], name="HelpCloseBtn")

    exit_panel = s.obj("exit", name="ExitDialogue", parent=c, active=False,
                       components=[panel_comp(stretch(), "#000000c0", blocks=True, order=50)])
    card = s.obj("exit_card", parent=exit_panel, components=[panel_comp(rect((0.5, 0.5), (620, 260)), CARD)])
    s.obj("exit_text", parent=card, components=[text_comp("Leave the building site?",
                                                          rect((0.5, 0), (580, 60), (0, 50)), 34)])
    button(s, "exit_yes", card, "Quit", rect((0.5, 1), (220, 60), (-130, -30)), [op("menu", "Exit")],
           name="QuitBtn")
    button(s, "exit_no", card, "Stay", rect((0.5, 1), (220, 60), (130, -30)), [hide("exit")],
           name="StayBtn", color="#9aa5ad")

    # The store: coin items, the balance and its close button.
    store = s.obj("store", name="Store", parent=c, active=False,
                  components=[panel_comp(stretch(), "#000000c0", blocks=True, order=60)])
    card = s.obj("store_card", parent=store, components=[panel_comp(rect((0.5, 0.5), (1000, 560)), CARD)])
    s.obj("store_title", parent=card, components=[text_comp("Store", rect((0.5, 0), (600, 60), (0, 20)), 48,
                                                            ACCENT, bold=True)])
    s.obj("coins", name="CoinsText", parent=card, components=[text_comp("0", rect((1, 0), (240, 50), (-40, 26)),
                                                                        34, "#ffd34d", "Right", True)])
    s.obj("coins_label", parent=card, components=[text_comp("Coins:", rect((1, 0), (200, 50), (-250, 26)), 30,
                                                            align="Right")])
    items = [("Bullets pack", "Bullets", 50, 10, "bullets"), ("Gold paint", "Paint", 120, 1, "coin"),
             ("Turbo engine", "Turbo", 300, 1, "gem")]
    virtual_items = []
    for i, (name, key, price, amount, icon) in enumerate(items):
        x = (i - 1) * 310
        b = s.obj("item%d" % i, name="Item%d" % i, parent=card,
                  components=[comp("Button", rect=rect((0.5, 0.5), (280, 300), (x, 20)), color="#2c4453")])
        s.obj("item%d_icon" % i, name="Icon", parent=b,
              components=[comp("Image", rect=rect((0.5, 0), (120, 120), (0, 30)))])
        s.obj("item%d_name" % i, name="Name", parent=b,
              components=[text_comp("", rect((0.5, 0), (260, 50), (0, 170)), 28, bold=True)])
        s.obj("item%d_price" % i, name="Price", parent=b,
              components=[text_comp("", rect((0.5, 0), (260, 50), (0, 230)), 30, "#ffd34d", bold=True)])
        virtual_items.append({"Name": name, "ItemKey": key, "Price": price, "AmountToGive": amount,
                              "Icon": icon, "ItemButton": "item%d" % i})
    store["components"].append(comp("ZEP_StoreManager", VirtualItems=virtual_items, Coins="coins"))
    button(s, "store_close", card, "Close", rect((0.5, 1), (240, 60), (0, -24)), [op("store", "CloseStore")],
           name="StoreCloseBtn")
    return s


VEHICLES = [
    # name, info, speed, handling, acceleration, level required, shape, colour
    ("Pickup", "", 70, 80, 75, 1, "Vehicle", "#e94f37"),
    ("Water tanker", "Finish level 1 to unlock the water tanker.", 45, 55, 40, 2, "Vehicle", "#3f88c5"),
    ("Concrete truck", "Finish level 2 to unlock the concrete truck.", 40, 45, 35, 3, "ConcreteTruck", "#f6ae2d"),
    ("Road roller", "Finish level 3 to unlock the road roller.", 25, 40, 30, 4, "Roller", "#f26419"),
    ("Line painter", "Finish level 4 to unlock the line painter.", 55, 65, 50, 5, "Vehicle", "#ffffff"),
    ("Lamp truck", "Finish level 5 to unlock the lamp truck.", 50, 50, 45, 6, "Vehicle", "#44af69"),
]


def player_selection():
    s = Scene("PlayerSelection")
    s.material("ground", "#56794a", "Grass", tiling=[8, 8])
    s.obj("camera", name="Main Camera", position=(0, 3.2, -8), rotation=(14, 0, 0),
          components=[comp("Camera", fieldOfView=50)])
    s.obj("floor", name="Floor", scale=(40, 1, 40), components=[comp("MeshRenderer", shape="Plane", material="ground")])
    models = []
    for i, (name, _info, *_rest, shape, color) in enumerate(VEHICLES):
        mid = s.material("paint%d" % i, color)
        m = s.obj("model%d" % i, name=name, active=(i == 0), position=(0, 0, 0), rotation=(0, 210, 0),
                  components=[comp("MeshRenderer", shape=shape, material=mid),
                                                     comp("RotatableObject", angleY=25)])
        models.append(m)
    c = s.obj("canvas", name="Canvas", components=[comp("Canvas")])
    title(s, c, "title", "Choose your vehicle", y=30, size=52)
    bars = {}
    for j, label in enumerate(["Speed", "Handling", "Acceleration"]):
        y = -210 + j * 56
        s.obj("stat%d_label" % j, parent=c, components=[text_comp(label, rect((1, 1), (220, 40), (-300, y)), 26,
                                                                  align="Right")])
        s.obj("stat%d_back" % j, parent=c, components=[panel_comp(rect((1, 1), (260, 22), (-24, y)), "#33424d",
                                                                  blocks=False)])
        bars[label] = s.obj("stat%d_bar" % j, name=label + "Bar", parent=c, components=[
            comp("Image", rect=rect((1, 1), (260, 22), (-24, y)), color=ACCENT, fillAmount=1)])
    s.obj("info", name="InfoText", parent=c, components=[text_comp("", rect((0.5, 1), (900, 50), (0, -150)), 30,
                                                                   "#ffd34d", bold=True)])
    button(s, "prev", c, "<", rect((0, 0.5), (90, 90), (40, 0)), [op("selection", "Previous")], name="PrevBtn",
           size=48)
    button(s, "next", c, ">", rect((1, 0.5), (90, 90), (-40, 0)), [op("selection", "Next")], name="NextBtn",
           size=48)
    button(s, "playlevel", c, "Drive it", rect((0.5, 1), (320, 76), (0, -40)), [op("selection", "PlayLevel")],
           name="PlayLevel", size=34)
    button(s, "back", c, "Back", rect((0, 1), (200, 60), (30, -40)), [op("selection", "BackBtn")], name="BackBtn",
           color="#9aa5ad")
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
        Players=players, SequenceID=0)])
    return s


LEVEL_NAMES = ["Parking practice", "Water the mud road", "Concrete delivery", "Roll the asphalt",
               "Paint the lines", "Street lamps"]


def level_selection():
    s = Scene("LevelSelection")
    sender(s)
    c = canvas(s)
    title(s, c, "title", "Choose a job", y=40, size=56)
    buttons = []
    for i, name in enumerate(LEVEL_NAMES):
        col, row = i % 3, i // 3
        b = button(s, "level%d" % (i + 1), c, "%d\n%s" % (i + 1, name),
                   rect((0.5, 0.5), (330, 150), ((col - 1) * 360, -70 + row * 180)),
                   [op("levels", "PlayLevel", i + 1)], name="Level%dBtn" % (i + 1), size=28)
        buttons.append("level%d" % (i + 1))
    button(s, "back", c, "Back", rect((0, 1), (200, 60), (30, -40)), [op("levels", "BackBtn")], name="BackBtn",
           color="#9aa5ad")
    loading_screen(s, c)
    s.obj("levels", name="LevelSelection", components=[comp(
        "ZEP_LevelSelection", PreviousScene="PlayerSelection", NextScene="GamePlay", LoadingScreen="loading",
        FillBar="loading_bar", LevelButtons=buttons, Locked=True, SequenceID=0)])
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
