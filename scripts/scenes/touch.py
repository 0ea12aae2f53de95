"""The game-play HUD's driving controls for a finger: steering bottom-left, the
pedals (Forward, Brake, Reverse) bottom-right beside the camera button, and the
recovery button above the steering with the component that runs it, and the
steering assistance.

Laid out for a 1280 x 720 screen from the bottom corners, clear of the timer
(top centre), the objective text (top left), the pause and help buttons (top
right), the camera button (bottom right corner) and the task buttons (bottom
centre, x 370..910). The steering and brake buttons sit in "TouchControls",
which the program shows after a touch and hides once a key or a gamepad is
used; the input map knows them by their object names. Forward and Reverse stay
shown: the keys press their handlers too.
"""
from scenelib import button, comp, op, panel_comp, rect, stretch

PEDAL = "#f5a623"
STEER = "#5fb4e6"
BRAKE = "#e0564a"
# Recovery is not offered in a level's first seconds (s of game time).
RECOVERY_DELAY_S = 5.0


def touch_controls(s, canvas):
    """Builds the controls under `canvas` (the HUD's canvas id)."""
    # The pedals tell the tracks which way to scroll, as the keys do.
    button(s, "forward_btn", canvas, "Forward", rect((1, 1), (130, 150), (-20, -116)), name="ForwardBtn",
           color=PEDAL, on_press=[op("drive_controls", "ForwardDown")],
           on_release=[op("drive_controls", "ForwardUp")], icon="forward")
    button(s, "backward_btn", canvas, "Reverse", rect((1, 1), (110, 76), (-196, -20)), name="BackwardBtn",
           color="#9aa5ad", on_press=[op("drive_controls", "BackWardDown")],
           on_release=[op("drive_controls", "BackWardUp")], icon="reverse")

    group = s.obj("touch_controls", name="TouchControls", parent=canvas, active=False,
                  components=[panel_comp(stretch(), "#00000000", blocks=False)])
    button(s, "steer_left_btn", group, "", rect((0, 1), (130, 130), (20, -20)), name="SteerLeftBtn",
           color=STEER, icon="steer_left")
    button(s, "steer_right_btn", group, "", rect((0, 1), (130, 130), (170, -20)), name="SteerRightBtn",
           color=STEER, icon="steer_right")
    button(s, "brake_btn", group, "Brake", rect((1, 1), (130, 110), (-170, -116)), name="BrakeBtn",
           color=BRAKE, icon="brake")

    # Shown by the recovery component while it is offered; R and the gamepad's X click it.
    button(s, "recover_btn", canvas, "Recover", rect((0, 1), (130, 64), (20, -170)), name="RecoverBtn",
           color="#c9c2b2", size=24, active=False, on_click=[op("recovery", "Recover")], icon="recover")
    s.obj("recovery", name="VehicleRecovery", components=[
        comp("VehicleRecovery", recoverButton="recover_btn", offerAfter=RECOVERY_DELAY_S)])
    # Steering along the road for players who ask for it (the SteeringAssist preference).
    s.obj("steering_assist", name="SteeringAssist", components=[comp("SteeringAssist")])
