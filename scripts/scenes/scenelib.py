"""Building blocks for the scene files in assets/scenes/.

Scenes are plain JSON read by the engine (src/engine/scene_data.h); these helpers
keep the generators short and the ids unique. Standard library only.
"""
import importlib.machinery
import json
import os
import re
import types


def load_site():
    """scripts/scenes/site.py as a fresh module, loaded from its file: Python's
    own "site" module already holds the name."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "site.py")
    module = types.ModuleType("roadworks_site")
    module.__file__ = path
    importlib.machinery.SourceFileLoader("roadworks_site", path).exec_module(module)
    return module


class Scene:
    def __init__(self, name):
        self.name = name
        self.objects = []  # root objects
        self.assets = {"materials": {}, "clips": {}, "sprites": {}}
        self._ids = set()

    # -- assets ---------------------------------------------------------------
    def material(self, mid, color, texture=None, tiling=None, emissive=False, shininess=None):
        m = {"color": color}
        if shininess is not None:
            m["shininess"] = shininess
        if texture:
            m["texture"] = texture
        if tiling:
            m["tiling"] = tiling
        if emissive:
            m["emissive"] = True
        self.assets["materials"][mid] = m
        return mid

    def clip(self, cid, sound, length=1.0, loop=False):
        self.assets["clips"][cid] = {"sound": sound, "length": length, "loop": loop}
        return cid

    def sprite(self, sid, image, color=None):
        s = {"image": image}
        if color:
            s["color"] = color
        self.assets["sprites"][sid] = s
        return sid

    # -- objects --------------------------------------------------------------
    def obj(self, oid, name=None, parent=None, tag=None, layer=None, active=True,
            position=None, rotation=None, scale=None, components=None):
        if oid in self._ids:
            raise ValueError("id used twice: " + oid)
        self._ids.add(oid)
        o = {"id": oid, "name": name if name is not None else oid}
        if tag:
            o["tag"] = tag
        if layer:
            o["layer"] = layer
        if not active:
            o["active"] = False
        if position:
            o["position"] = list(position)
        if rotation:
            o["rotation"] = list(rotation)
        if scale:
            o["scale"] = list(scale)
        o["components"] = components or []
        if parent is None:
            self.objects.append(o)
        else:
            parent.setdefault("children", []).append(o)
        return o

    def to_json(self):
        assets = {k: v for k, v in self.assets.items() if v}
        doc = {"name": self.name}
        if assets:
            doc["assets"] = assets
        doc["objects"] = self.objects
        return doc

    def write(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(dumps(self.to_json()))


_NUMBERS = re.compile(r"\[\s*(-?[0-9.e+-]+(?:,\s*-?[0-9.e+-]+)*)\s*\]")


def dumps(doc):
    """JSON with one line per key, but short number lists kept on one line."""
    text = json.dumps(doc, indent=1, ensure_ascii=False)
    return _NUMBERS.sub(lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text) + "\n"


def comp(cls, enabled=True, **fields):
    c = {"class": cls}
    if not enabled:
        c["enabled"] = False
    if fields:
        c["fields"] = fields
    return c


# -- UI -----------------------------------------------------------------------

def rect(anchor=(0.5, 0.5), size=(100, 40), pos=(0, 0), pivot=None, anchor_max=None):
    """A rect anchored at `anchor` (0..1, y down) with a pixel size and offset."""
    r = {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor), "size": list(size),
         "position": list(pos)}
    r["pivot"] = list(pivot or anchor)
    return r


def stretch(margin=0):
    """A rect filling its parent, less `margin` pixels on every side."""
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "size": [-2 * margin, -2 * margin], "position": [0, 0]}


def text_comp(text, r, size=28, color="#ffffff", align="Center", bold=False):
    return comp("Text", rect=r, text=text, fontSize=size, color=color, alignment=align, bold=bold)


def panel_comp(r, color="#000000a0", blocks=True, order=0):
    f = {"rect": r, "color": color, "raycastTarget": blocks}
    if order:
        f["order"] = order
    return {"class": "Panel", "fields": f}


def button_comp(r, on_click=None, color="#f5a623", interactable=True, on_press=None, on_release=None):
    f = {"rect": r, "color": color, "interactable": interactable}
    if on_click:
        f["onClick"] = on_click
    if on_press:
        f["onPress"] = on_press
    if on_release:
        f["onRelease"] = on_release
    return {"class": "Button", "fields": f}


def op(target, operation, arg=None):
    l = {"target": target, "op": operation}
    if arg is not None:
        l["arg"] = arg
    return l


def show(target):
    return {"target": target, "show": True}


def hide(target):
    return {"target": target, "hide": True}


def icon_comp(name, r, color="#1b1b1b"):
    """A vector icon by name (engine/ui/icons.h) in the largest square of `r`."""
    return comp("Icon", rect=r, icon=name, color=color)


def button(scene, oid, parent, label, r, on_click=None, color="#f5a623", text_color="#1b1b1b",
           size=26, name=None, active=True, extra=None, on_press=None, on_release=None, interactable=True,
           icon=None):
    """A button object with a centred label child and, with `icon`, an icon child.

    With an icon, a label is kept beside it on a wide button and below it on a
    squarer one; an empty label leaves the icon alone in the middle."""
    b = scene.obj(oid, name=name, parent=parent, active=active,
                  components=[button_comp(r, on_click, color, interactable, on_press, on_release)] + (extra or []))
    label_rect = stretch()
    if icon:
        w, h = r["size"]
        if not label:
            icon_rect = stretch(max(6, round(h * 0.18)))
        elif w >= 2.1 * h:
            pad = round(h * 0.2)
            side = h - 2 * pad
            icon_rect = rect((0, 0.5), (side, side), (pad + 6, 0))
            inset = side + pad + 6
            label_rect = {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                          "size": [-inset, 0], "position": [inset / 2, 0]}
        else:
            side = round(h * 0.5)
            icon_rect = rect((0.5, 0), (side, side), (0, round(h * 0.1)))
            label_rect = {"anchorMin": [0, 0.6], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                          "size": [0, -round(h * 0.06)], "position": [0, -round(h * 0.03)]}
            size = min(size, round(h * 0.26))
        scene.obj(oid + "_icon", name=oid + "Icon", parent=b, components=[icon_comp(icon, icon_rect, text_color)])
    if label or not icon:
        scene.obj(oid + "_label", name=oid + "Label", parent=b,
                  components=[text_comp(label, label_rect, size, text_color, bold=True)])
    return b
