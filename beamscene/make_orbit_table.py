#!/usr/bin/env python3
"""Writes beamscene/orbit_table.txt, the camera after each idle call that the
orbit tests read, from the shared rules in tests/support/orbit_tables.py.

    python3 beamscene/make_orbit_table.py
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from orbit_tables import WRAP, cos, sin, write  # noqa: E402


def rows(keys, calls):
    """Double precision: angle, c*20, s*20, and up.y where c*20 is the compared
    coordinate of the x and z orbits (1 if above 0, else -1)."""
    unit = 0.00872664625997139
    step = unit
    for k in keys:
        step = {"j": step - unit, "k": step + unit}[k]
    angle = 0.0
    for call in range(1, calls + 1):
        angle = angle + step
        if angle > WRAP:
            angle = angle - WRAP
        cr, sr = cos(angle) * 20.0, sin(angle) * 20.0
        yield call, [angle, cr, sr, 1.0 if cr > 0.0 else -1.0]


def main():
    # One whole turn at the first step (721 calls wrap once), and a turn
    # after speed keys.
    write(os.path.join(HERE, "orbit_table.txt"), "beamscene/make_orbit_table.py",
          "beamscene's camera after each idle call, in double precision",
          "angle c*20 s*20 up.y",
          [("", rows("", 721)), ("kk", rows("kk", 250))])


if __name__ == "__main__":
    main()
