"""The six machines' visuals: each a small hierarchy of primitive shapes under the
vehicle's body object, whose origin stands on the ground with the front towards +z.
Sizes are in metres at scale 1 so that wheels stay round and roll at their radius.
Shared by the game-play scene and the vehicle selection."""

import math

from scenelib import comp

# Machines' paint is glossier than the site's props (0.5).
MACHINE_PAINT_SHINE = 0.7

# The lamp truck's crane: boom pivot on the turret (m), its rest pitch folded
# down over the bed (degrees), the outer boom's length and the cable at rest (m).
CRANE_PIVOT = (0, 1.45, 0)
CRANE_REST_PITCH = -25
CRANE_BOOM = 2.6
CRANE_REST_CABLE = 0.3

# Materials every machine uses besides its paint: (id, colour, emissive, shininess).
# Shininess sets the light's highlight: rubber is matte, glass and chrome polished.
MACHINE_MATERIALS = [
    ("glass", "#2c3e4f", False, 1.0),
    ("rubber", "#1b1b1d", False, 0.0),
    ("chrome", "#e4e8ee", False, 1.0),
    ("steel", "#7d858c", False, 0.8),
    ("dark_steel", "#41464c", False, 0.6),
    ("headlight", "#fff4c8", True, None),
    ("taillight", "#e0261c", True, None),
    ("beacon_lens", "#ffb000", True, None),
    ("yellow_paint", "#f2c400", False, MACHINE_PAINT_SHINE),
    ("white_paint", "#f7f7f4", False, MACHINE_PAINT_SHINE),
    ("tank", "#3d7ec9", False, 0.7),
]


# Working parts whose trigger the game-play scene wires (work_while_shown), by machine.
WORK_RIGS = {}


def working(o, moving_kmh=0, offset=(0, 0, 0), angles=(0, 0, 0), ease=0.5, shake=(0, 0)):
    """Makes `o` a working part: it moves by `offset` (m) and turns to `angles`
    (degrees) while its machine works, shaking by shake = (m, Hz); returns the
    component, whose whileShown a scene may set."""
    c = comp("WorkingPart", whileMovingKmH=moving_kmh, workOffset=list(offset), workAngles=list(angles),
             easeSeconds=ease, shakeMetres=shake[0], shakeHz=shake[1])
    o["components"].append(c)
    return c


def work_while_shown(machine, oid):
    """The machine's rig works while the scene object `oid` is shown."""
    WORK_RIGS[machine]["fields"]["whileShown"] = oid


def machine_materials(s):
    for mid, color, emissive, shininess in MACHINE_MATERIALS:
        s.material(mid, color, emissive=emissive, shininess=shininess)


def part(s, oid, name, parent, shape, material, position, scale, rotation=None, secondary=None, extra=None):
    fields = {"secondaryMaterial": secondary} if secondary else {}
    mesh = comp("MeshRenderer", shape=shape, material=material, **fields)
    return s.obj(oid, name=name, parent=parent, position=position, rotation=rotation, scale=scale,
                 components=[mesh] + (extra or []))


def wheel(s, oid, name, parent, x, z, radius, width, rim="chrome", arch=None, steers=False):
    """A tyre with a rim on its axle; `arch` (a material) adds a wheel arch over it.
    A steering wheel turns with the vehicle's applied steer angle."""
    w = part(s, oid, name, parent, "Wheel", rim, (x, radius, z), (width, 2 * radius, 2 * radius),
             secondary="rubber", extra=[comp("SteeredWheel")] if steers else None)
    if arch:
        part(s, oid + "_arch", "Arch", parent, "Box", arch, (x, 2 * radius + 0.06, z),
             (width + 0.1, 0.1, 2 * radius + 0.3))
        for dz in (-1, 1):
            part(s, oid + "_arch" + ("f" if dz > 0 else "r"), "Arch", parent, "Box", arch,
                 (x, 1.55 * radius + 0.06, z + dz * (radius + 0.12)), (width + 0.1, 0.9 * radius, 0.08))
    return w


def axle(s, prefix, parent, z, track, radius, width, front, arch, rim="chrome"):
    """Two wheels at `z`, `track` apart; front wheels are named to steer."""
    names = ("WheelFL", "WheelFR") if front else ("WheelRL", "WheelRR")
    for x, n in ((-track / 2, names[0]), (track / 2, names[1])):
        wheel(s, "%s_%s_%d" % (prefix, n.lower(), int(round(z * 10)) + 100), n, parent, x, z, radius, width,
              rim=rim, arch=arch, steers=front)


def cab(s, prefix, parent, paint, z_front, depth, width, y0, height, nose=None):
    """A cab facing +z: windscreen, side windows, roof, bumper, lights and mirrors.
    `nose` (z, y) puts grille, lights and bumper on a bonnet in front of the cab
    instead of on the cab's face (cab-over trucks)."""
    nose_z, nose_y = nose or (z_front, y0)
    zc = z_front - depth / 2
    part(s, prefix + "_cab", "Cab", parent, "Box", paint, (0, y0 + height / 2, zc), (width, height, depth))
    part(s, prefix + "_roof", "Roof", parent, "Box", paint, (0, y0 + height + 0.04, zc - 0.05),
         (width - 0.1, 0.08, depth - 0.05))
    glass_y = y0 + height * 0.68
    glass_h = height * 0.42
    part(s, prefix + "_windscreen", "Windscreen", parent, "Box", "glass", (0, glass_y, z_front + 0.01),
         (width - 0.22, glass_h, 0.04))
    part(s, prefix + "_rear_window", "RearWindow", parent, "Box", "glass", (0, glass_y, z_front - depth - 0.01),
         (width - 0.4, glass_h * 0.8, 0.04))
    for side, x in (("L", -1), ("R", 1)):
        part(s, prefix + "_window" + side, "SideWindow", parent, "Box", "glass",
             (x * (width / 2 + 0.01), glass_y, zc + depth * 0.1), (0.04, glass_h, depth * 0.62))
        # Mirror head on a short arm beside the windscreen pillar.
        part(s, prefix + "_mirror_arm" + side, "MirrorArm", parent, "Box", "dark_steel",
             (x * (width / 2 + 0.12), glass_y, z_front - 0.12), (0.24, 0.04, 0.04))
        part(s, prefix + "_mirror" + side, "Mirror", parent, "Box", "dark_steel",
             (x * (width / 2 + 0.25), glass_y - 0.02, z_front - 0.12), (0.06, 0.32, 0.18))
        part(s, prefix + "_headlight" + side, "Headlight", parent, "Box", "headlight",
             (x * (width / 2 - 0.25), nose_y + 0.28, nose_z + 0.02), (0.3, 0.16, 0.04))
    part(s, prefix + "_grille", "Grille", parent, "Box", "dark_steel", (0, nose_y + 0.28, nose_z + 0.015),
         (width * 0.36, 0.26, 0.03))
    part(s, prefix + "_bumper", "Bumper", parent, "Box", "chrome", (0, nose_y + 0.05, nose_z + 0.08),
         (width + 0.06, 0.2, 0.16))


def rear_end(s, prefix, parent, z_rear, width, y):
    """Rear bumper with tail lights."""
    part(s, prefix + "_rear_bumper", "RearBumper", parent, "Box", "dark_steel", (0, y, z_rear - 0.06),
         (width, 0.16, 0.12))
    for side, x in (("L", -1), ("R", 1)):
        part(s, prefix + "_taillight" + side, "TailLight", parent, "Box", "taillight",
             (x * (width / 2 - 0.18), y + 0.18, z_rear - 0.02), (0.26, 0.14, 0.04))


def chassis(s, prefix, parent, z0, z1, y, width=0.9):
    part(s, prefix + "_chassis", "Chassis", parent, "Box", "dark_steel", (0, y, (z0 + z1) / 2),
         (width, 0.22, z1 - z0))


def beacon(s, prefix, parent, position):
    part(s, prefix + "_beacon", "Beacon", parent, "Cylinder", "beacon_lens", position, (0.18, 0.14, 0.18))


# -- the machines -------------------------------------------------------------------

def pickup(s, body, paint):
    p = "pickup"
    chassis(s, p, body, -1.9, 1.9, 0.45)
    part(s, p + "_hull", "Hull", body, "Box", paint, (0, 0.75, 0), (1.84, 0.4, 4.0))
    part(s, p + "_bonnet", "Bonnet", body, "Box", paint, (0, 0.99, 1.45), (1.78, 0.1, 1.1))
    cab(s, p, body, paint, 0.9, 1.45, 1.76, 0.95, 0.8, nose=(2.0, 0.55))
    # Open load bed: side walls and tailgate.
    for side, x in (("L", -0.88), ("R", 0.88)):
        part(s, p + "_bed_wall" + side, "BedWall", body, "Box", paint, (x, 1.15, -1.15), (0.08, 0.4, 1.7))
    part(s, p + "_tailgate", "Tailgate", body, "Box", paint, (0, 1.15, -1.98), (1.84, 0.4, 0.06))
    part(s, p + "_bed_floor", "BedFloor", body, "Box", "dark_steel", (0, 0.96, -1.15), (1.68, 0.03, 1.66))
    rear_end(s, p, body, -2.0, 1.84, 0.45)
    axle(s, p, body, 1.3, 1.62, 0.4, 0.3, True, paint)
    axle(s, p, body, -1.3, 1.62, 0.4, 0.3, False, paint)


def tanker(s, body, paint):
    p = "tanker"
    chassis(s, p, body, -2.8, 2.2, 0.62)
    cab(s, p, body, paint, 2.8, 1.3, 2.1, 0.75, 1.55)
    # The water tank lies along the chassis, banded in steel.
    part(s, p + "_tank", "Tank", body, "Cylinder", "tank", (0, 1.62, -0.65), (1.7, 4.0, 1.7), rotation=(90, 0, 0))
    for i, z in enumerate((-2.4, -0.65, 1.1)):
        part(s, p + "_tank_band%d" % i, "TankBand", body, "Cylinder", "steel", (0, 1.62, z), (1.76, 0.08, 1.76),
             rotation=(90, 0, 0))
    part(s, p + "_manhole", "Manhole", body, "Cylinder", "steel", (0, 2.5, -0.3), (0.5, 0.1, 0.5))
    # Rear spray bar: a pipe across the back with its nozzles, let down and
    # tipped back while the sprinkler runs (work_while_shown wires it).
    rig = s.obj(p + "_spray_rig", name="SprayRig", parent=body, position=(0, 0.42, -2.95))
    WORK_RIGS["tanker"] = working(rig, offset=(0, -0.14, -0.1), angles=(-25, 0, 0))
    part(s, p + "_spray_bar", "SprayBar", rig, "Cylinder", "steel", (0, 0, 0), (0.1, 2.4, 0.1), rotation=(0, 0, 90))
    for i in range(5):
        part(s, p + "_spray_nozzle%d" % i, "SprayNozzle", rig, "Cylinder", "chrome",
             (-1.0 + 0.5 * i, -0.1, 0), (0.07, 0.14, 0.07))
    part(s, p + "_spray_feed", "SprayFeed", body, "Cylinder", "steel", (0, 0.7, -2.8), (0.08, 0.6, 0.08))
    rear_end(s, p, body, -2.85, 2.0, 0.62)
    beacon(s, p, body, (0, 2.42, 2.2))
    axle(s, p, body, 2.05, 1.86, 0.5, 0.34, True, paint)
    for z in (-1.3, -2.3):
        axle(s, p, body, z, 1.86, 0.5, 0.38, False, "dark_steel", rim="steel")


def paver(s, body, paint):
    p = "paver"
    # The tracks scroll on renderers of their own, so the hull keeps its paint.
    for side, x in (("L", -1.0), ("R", 1.0)):
        s.obj("paver_track" + side, name="Track" + side, parent=body, position=(x, 0.36, 0),
              scale=(0.42, 0.72, 3.6), components=[comp("MeshRenderer", shape="Box", material="tracks"),
                                                   comp("MoveTextureUV", x=0, y=0.6)])
        for end, z in (("f", 1.75), ("r", -1.75)):
            part(s, "paver_idler%s%s" % (side, end), "TrackWheel", body, "Cylinder", "dark_steel", (x, 0.36, z),
                 (0.72, 0.44, 0.72), rotation=(0, 0, 90))
    part(s, p + "_hull", "Hull", body, "Box", paint, (0, 1.0, 0.1), (1.6, 0.6, 3.0))
    part(s, p + "_engine", "EngineHood", body, "Box", paint, (0, 1.45, 0.55), (1.5, 0.3, 1.5))
    part(s, p + "_exhaust", "Exhaust", body, "Cylinder", "dark_steel", (0.55, 2.0, 0.9), (0.1, 0.9, 0.1))
    # Hopper at the front takes the hot mix: floor, flared wings and a low front lip.
    part(s, p + "_hopper", "Hopper", body, "Box", "dark_steel", (0, 0.75, 2.15), (2.3, 0.1, 1.1))
    for side, x in (("L", -1), ("R", 1)):
        part(s, p + "_hopper_wing" + side, "HopperWing", body, "Box", paint, (x * 1.25, 1.12, 2.15),
             (0.08, 0.8, 1.1), rotation=(0, 0, -x * 20))
    part(s, p + "_hopper_lip", "HopperLip", body, "Box", paint, (0, 0.95, 2.7), (2.5, 0.45, 0.08))
    part(s, p + "_hopper_mix", "HopperMix", body, "Box", "rubber", (0, 0.82, 2.15), (2.1, 0.06, 1.0))
    # Operator's platform under a canopy, facing the road ahead.
    part(s, p + "_deck", "Deck", body, "Box", "dark_steel", (0, 1.34, -1.2), (2.4, 0.08, 1.3))
    part(s, p + "_console", "Console", body, "Box", "dark_steel", (0, 1.65, -0.75), (0.7, 0.55, 0.3))
    part(s, p + "_seat", "Seat", body, "Box", "rubber", (0, 1.6, -1.3), (0.5, 0.45, 0.45))
    for i, (x, z) in enumerate(((-1.0, -0.6), (1.0, -0.6), (-1.0, -1.8), (1.0, -1.8))):
        part(s, p + "_post%d" % i, "CanopyPost", body, "Box", "dark_steel", (x, 2.1, z), (0.07, 1.5, 0.07))
    part(s, p + "_canopy", "Cab", body, "Box", paint, (0, 2.88, -1.2), (2.3, 0.08, 1.5))
    part(s, p + "_windscreen", "Windscreen", body, "Box", "glass", (0, 2.45, -0.58), (1.9, 0.7, 0.03))
    for side, x in (("L", -1), ("R", 1)):
        part(s, p + "_mirror" + side, "Mirror", body, "Box", "dark_steel", (x * 1.2, 2.4, -0.45), (0.06, 0.3, 0.18))
        part(s, p + "_headlight" + side, "Headlight", body, "Box", "headlight", (x * 1.0, 2.8, -0.44),
             (0.24, 0.14, 0.04))
        part(s, p + "_taillight" + side, "TailLight", body, "Box", "taillight", (x * 0.9, 1.2, -1.88),
             (0.22, 0.12, 0.04))
    part(s, p + "_bumper", "Bumper", body, "Box", "dark_steel", (0, 0.5, 2.75), (2.5, 0.16, 0.1))
    # Screed trails behind on its arms and lays the mat at full width.
    for side, x in (("L", -1.15), ("R", 1.15)):
        part(s, p + "_screed_arm" + side, "ScreedArm", body, "Box", "dark_steel", (x, 0.55, -1.95), (0.1, 0.16, 1.0))
    # It settles onto the mat and vibrates while the paver drives.
    screed = s.obj(p + "_screed_rig", name="ScreedRig", parent=body, position=(0, 0.3, -2.35))
    working(screed, moving_kmh=1, offset=(0, -0.06, 0), shake=(0.012, 14))
    part(s, p + "_screed", "Screed", screed, "Box", "steel", (0, 0, 0), (2.9, 0.5, 0.4))
    part(s, p + "_screed_plate", "ScreedPlate", screed, "Box", paint, (0, 0.32, 0), (2.9, 0.14, 0.44))
    part(s, p + "_auger", "Auger", body, "Cylinder", "steel", (0, 0.22, -1.95), (0.3, 2.7, 0.3), rotation=(0, 0, 90))
    beacon(s, p, body, (0, 3.0, -1.2))


def roller(s, body, paint):
    p = "roller"
    # Tandem drums: steel shells that roll with the ground covered.
    # They vibrate as they roll, to compact the surface.
    for name, z in (("DrumFront", 1.5), ("DrumRear", -1.5)):
        drum = part(s, "roller_" + name.lower(), name, body, "Wheel", paint, (0, 0.7, z), (1.95, 1.4, 1.4),
                    secondary="steel")
        working(drum, moving_kmh=1, shake=(0.015, 12))
        for side, x in (("L", -1), ("R", 1)):
            part(s, "roller_%s_yoke%s" % (name.lower(), side), "Yoke", body, "Box", paint,
                 (x * 1.05, 0.95, z), (0.1, 0.9, 1.2))
        part(s, "roller_%s_scraper" % name.lower(), "Scraper", body, "Box", "dark_steel",
             (0, 1.45, z), (2.1, 0.12, 1.2))
    part(s, p + "_frame", "Hull", body, "Box", paint, (0, 1.0, 0), (1.5, 0.7, 1.9))
    part(s, p + "_engine", "EngineHood", body, "Box", paint, (0, 1.6, -1.0), (1.6, 0.5, 1.4))
    part(s, p + "_grille", "Grille", body, "Box", "dark_steel", (0, 1.6, -1.71), (1.2, 0.3, 0.03))
    part(s, p + "_exhaust", "Exhaust", body, "Cylinder", "dark_steel", (0.6, 2.2, -1.3), (0.1, 0.8, 0.1))
    # Operator's cab sits high between the drums with glass all round.
    part(s, p + "_cab_floor", "Deck", body, "Box", "dark_steel", (0, 1.42, 0.3), (2.0, 0.1, 1.6))
    part(s, p + "_cab", "Cab", body, "Box", "glass", (0, 2.15, 0.3), (1.5, 1.3, 1.3))
    for i, (x, z) in enumerate(((-0.75, 0.95), (0.75, 0.95), (-0.75, -0.35), (0.75, -0.35))):
        part(s, p + "_pillar%d" % i, "CabPillar", body, "Box", paint, (x, 2.15, z), (0.08, 1.3, 0.08))
    part(s, p + "_roof", "Roof", body, "Box", paint, (0, 2.84, 0.3), (1.7, 0.1, 1.5))
    part(s, p + "_windscreen", "Windscreen", body, "Box", "glass", (0, 2.2, 0.96), (1.4, 1.0, 0.03))
    for side, x in (("L", -1), ("R", 1)):
        part(s, p + "_mirror" + side, "Mirror", body, "Box", "dark_steel", (x * 0.98, 2.4, 1.0), (0.06, 0.28, 0.16))
        part(s, p + "_headlight" + side, "Headlight", body, "Box", "headlight", (x * 0.55, 2.72, 1.06),
             (0.24, 0.14, 0.04))
        part(s, p + "_taillight" + side, "TailLight", body, "Box", "taillight", (x * 0.6, 1.6, -1.72),
             (0.2, 0.12, 0.04))
    part(s, p + "_bumper", "Bumper", body, "Box", "dark_steel", (0, 0.9, 2.35), (1.8, 0.14, 0.12))
    part(s, p + "_rear_bumper", "RearBumper", body, "Box", "dark_steel", (0, 0.9, -2.35), (1.8, 0.14, 0.12))
    beacon(s, p, body, (0, 2.96, 0.3))


def marking_truck(s, body, paint):
    p = "marking"
    chassis(s, p, body, -2.3, 2.1, 0.55)
    cab(s, p, body, paint, 2.3, 1.25, 1.95, 0.7, 1.35)
    part(s, p + "_bed", "Bed", body, "Box", "dark_steel", (0, 0.78, -0.85), (1.95, 0.12, 2.9))
    # Two paint tanks, white and yellow, and the compressor that feeds them.
    for i, (mat, z) in enumerate((("white_paint", -0.05), ("yellow_paint", -1.05))):
        part(s, p + "_paint_tank%d" % i, "PaintTank", body, "Cylinder", mat, (-0.35, 1.35, z), (0.8, 1.0, 0.8))
        part(s, p + "_paint_tank_lid%d" % i, "PaintTankLid", body, "Cylinder", "steel", (-0.35, 1.87, z),
             (0.5, 0.05, 0.5))
    part(s, p + "_compressor", "Compressor", body, "Box", "dark_steel", (0.5, 1.15, -0.55), (0.7, 0.65, 1.4))
    part(s, p + "_hose", "PaintHose", body, "Cylinder", "rubber", (-0.35, 0.9, -1.95), (0.06, 0.5, 0.06))
    # The nozzle carriage hangs off the back on a bar, just above the road.
    part(s, p + "_nozzle_bar", "NozzleBar", body, "Box", "yellow_paint", (0, 0.5, -2.45), (1.6, 0.1, 0.1))
    # The carriage drops its nozzle close to the road while the truck drives.
    carriage = part(s, p + "_nozzle_carriage", "NozzleCarriage", body, "Box", "steel", (0, 0.38, -2.55),
                    (0.35, 0.2, 0.3))
    working(carriage, moving_kmh=2, offset=(0, -0.1, 0))
    nozzle = part(s, p + "_nozzle", "Nozzle", body, "Cylinder", "chrome", (0, 0.2, -2.55), (0.1, 0.2, 0.1))
    working(nozzle, moving_kmh=2, offset=(0, -0.1, 0))
    rear_end(s, p, body, -2.3, 1.95, 0.55)
    beacon(s, p, body, (0, 2.12, 1.7))
    part(s, p + "_arrow_board", "ArrowBoard", body, "Box", "beacon_lens", (0.5, 1.75, -1.6), (0.6, 0.5, 0.05))
    axle(s, p, body, 1.55, 1.7, 0.45, 0.32, True, paint)
    axle(s, p, body, -1.4, 1.7, 0.45, 0.36, False, "dark_steel", rim="steel")


def lamp_truck(s, body, paint):
    p = "lamp"
    chassis(s, p, body, -2.5, 2.2, 0.6)
    cab(s, p, body, paint, 2.5, 1.3, 2.0, 0.75, 1.4)
    part(s, p + "_bed", "Bed", body, "Box", "dark_steel", (0, 0.82, -1.1), (2.0, 0.12, 2.8))
    for side, x in (("L", -0.98), ("R", 0.98)):
        part(s, p + "_bed_rail" + side, "BedRail", body, "Box", paint, (x, 1.0, -1.1), (0.06, 0.28, 2.8))
    # Crane behind the cab: a slewing turret, a telescopic boom folded back
    # over the bed at rest, and a cable and hook that LampCrane hangs below the
    # boom's tip; it carries each lamp to its place while a lamp is placed.
    crane = s.obj(p + "_crane", name="Crane", parent=body, position=(0, 0.9, 0.85))
    part(s, p + "_crane_turret", "CraneTurret", crane, "Cylinder", "yellow_paint", (0, 0.3, 0), (0.7, 0.6, 0.7))
    part(s, p + "_crane_column", "CraneColumn", crane, "Box", "yellow_paint", (0, 1.0, 0), (0.35, 1.0, 0.35))
    boom = s.obj(p + "_crane_boom_pivot", name="CraneBoomPivot", parent=crane, position=CRANE_PIVOT,
                 rotation=(CRANE_REST_PITCH, 0, 0))
    part(s, p + "_crane_boom", "CraneBoom", boom, "Box", "yellow_paint", (0, 0, -CRANE_BOOM / 2),
         (0.24, 0.24, CRANE_BOOM))
    part(s, p + "_crane_boom_ext", "CraneBoomExtension", boom, "Box", "steel",
         (0, 0, -0.55 * CRANE_BOOM), (0.17, 0.17, 0.9 * CRANE_BOOM))
    tip_y = CRANE_PIVOT[1] + math.sin(math.radians(CRANE_REST_PITCH)) * CRANE_BOOM
    tip_z = -math.cos(math.radians(CRANE_REST_PITCH)) * CRANE_BOOM
    end_y = tip_y - CRANE_REST_CABLE
    part(s, p + "_crane_cable", "CraneCable", crane, "Box", "dark_steel", (0, end_y + CRANE_REST_CABLE / 2, tip_z),
         (0.03, CRANE_REST_CABLE, 0.03))
    part(s, p + "_crane_hook", "CraneHook", crane, "Box", "steel", (0, end_y - 0.08, tip_z), (0.14, 0.16, 0.1))
    # The lamp on the hook while it is carried; placed and sized by LampCrane.
    hanging = part(s, p + "_crane_lamp", "HangingLamp", crane, "StreetLamp", "steel", (0, end_y - 9.0, tip_z),
                   (1.4, 1.4, 1.4))
    hanging["active"] = False
    crane["components"].append(comp("LampCrane", boomPivot=boom["id"], boomExtension=p + "_crane_boom_ext",
                                    cable=p + "_crane_cable", hook=p + "_crane_hook", hangingLamp=hanging["id"],
                                    boomLength=CRANE_BOOM, restCable=CRANE_REST_CABLE))
    for side, x in (("L", -1), ("R", 1)):
        part(s, p + "_outrigger" + side, "Outrigger", body, "Box", "yellow_paint", (x * 1.05, 0.6, 0.85),
             (0.2, 0.2, 0.3))
    rear_end(s, p, body, -2.5, 2.0, 0.6)
    beacon(s, p, body, (0, 2.22, 1.9))
    axle(s, p, body, 1.65, 1.76, 0.47, 0.32, True, paint)
    axle(s, p, body, -1.5, 1.76, 0.47, 0.38, False, "dark_steel", rim="steel")



# The concrete mixer's drum: its axis rises towards the rear by this much
# (degrees), and it turns at this rate (degrees per second) to keep the load mixed.
MIXER_DRUM_TILT = 15
MIXER_DRUM_SPIN = 60
MIXER_DRUM_CENTRE = (0, 2.2, -0.8)


def mixer_mouth(along):
    """A point on the drum's axis `along` metres towards the rear from its centre (body frame)."""
    t = math.radians(MIXER_DRUM_TILT)
    x, y, z = MIXER_DRUM_CENTRE
    return (x, round(y + along * math.sin(t), 3), round(z - along * math.cos(t), 3))


def concrete_mixer(s, p, body, paint):
    """A truck mixer facing +z: cab over the front axle, two rear axles, a drum
    turning on its tilted axis, a hopper over the drum's mouth and, under it,
    the discharge pivot "Chute" (the caller gives it its moving parts)."""
    chassis(s, p, body, -3.3, 3.0, 0.62, width=1.0)
    cab(s, p, body, paint, 3.45, 1.5, 2.3, 0.85, 1.5)
    part(s, p + "_deck", "Deck", body, "Box", "dark_steel", (0, 1.12, -0.8), (2.0, 0.12, 4.6))
    axle(s, p, body, 2.55, 2.0, 0.52, 0.36, True, paint)
    for z in (-1.2, -2.45):
        axle(s, p, body, z, 2.0, 0.52, 0.4, False, "dark_steel", rim="steel")
    rear_end(s, p, body, -3.3, 2.2, 0.62)
    beacon(s, p, body, (0, 2.43, 2.7))
    # Drum: the tilted axis holds the turning drum, whose stripes show it turn.
    axis = s.obj(p + "_drum_axis", name="DrumAxis", parent=body, position=MIXER_DRUM_CENTRE,
                 rotation=(MIXER_DRUM_TILT - 90, 0, 0))
    drum = s.obj(p + "_drum", name="Drum", parent=axis, components=[
        comp("ObjectRotator", RotateAxis="Y", RotarSpeed=MIXER_DRUM_SPIN)])
    part(s, p + "_drum_shell", "DrumShell", drum, "Cylinder", "white_paint", (0, 0, 0), (2.2, 2.8, 2.2))
    part(s, p + "_drum_cone_front", "DrumCone", drum, "Cylinder", "white_paint", (0, -1.65, 0), (1.7, 0.5, 1.7))
    part(s, p + "_drum_cone_rear", "DrumCone", drum, "Cylinder", "white_paint", (0, 1.7, 0), (1.6, 0.6, 1.6))
    part(s, p + "_drum_mouth", "DrumMouth", drum, "Cylinder", "dark_steel", (0, 2.1, 0), (0.9, 0.3, 0.9))
    for i in range(4):
        a = math.radians(90 * i + 20)
        part(s, p + "_drum_stripe%d" % i, "DrumStripe", drum, "Box", paint,
             (round(1.11 * math.sin(a), 3), 0, round(1.11 * math.cos(a), 3)), (0.55, 2.7, 0.04),
             rotation=(0, round(90 * i + 20, 1), 12))
    part(s, p + "_drum_pedestal", "DrumPedestal", body, "Box", "dark_steel", (0, 1.55, 0.95), (1.2, 0.9, 0.3))
    part(s, p + "_drum_stand", "DrumStand", body, "Box", "dark_steel", (0, 1.75, -2.65), (1.5, 1.2, 0.25))
    part(s, p + "_water_tank", "WaterTank", body, "Cylinder", "tank", (0.75, 1.75, 1.45), (0.55, 1.0, 0.55))
    part(s, p + "_ladder", "Ladder", body, "Box", "steel", (-0.85, 2.1, -3.1), (0.35, 2.0, 0.05),
         rotation=(-10, 0, 0))
    hx, hy, hz = mixer_mouth(2.6)
    part(s, p + "_hopper", "Hopper", body, "Box", paint, (hx, hy + 0.45, hz), (1.0, 0.5, 0.8), rotation=(-20, 0, 0))

MACHINES = {
    "pickup": pickup,
    "tanker": tanker,
    "paver": paver,
    "roller": roller,
    "marking": marking_truck,
    "lamp_truck": lamp_truck,
}
