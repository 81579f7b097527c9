#!/usr/bin/env python3
"""Writes blockscene/orbit_table.txt, the camera after each idle call that the
orbit tests read, from the shared rules in tests/support/orbit_tables.py.

    python3 blockscene/make_orbit_table.py
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from orbit_tables import WRAP, cos, f32, sin, write  # noqa: E402


def rows(keys, calls):
    """Single precision: angle, then float(c*30 + 0), float(s*30 + 0) and
    float(c*30 + 10), where c and s are the float-rounded double cos and sin."""
    step = f32(0.008726646)
    for k in keys:
        step = {"j": f32(step * 2.0), "k": f32(step * 0.5)}[k]
    angle = f32(0.0)
    for call in range(1, calls + 1):
        angle = f32(angle + step)
        if angle > WRAP:
            angle = f32(angle - WRAP)
        c, s = f32(cos(angle)), f32(sin(angle))
        yield call, [angle, f32(c * 30.0 + 0.0), f32(s * 30.0 + 0.0), f32(c * 30.0 + 10.0)]


def main():
    # One whole turn at the first step (721 calls wrap once), and a turn
    # after speed keys.
    write(os.path.join(HERE, "orbit_table.txt"), "blockscene/make_orbit_table.py",
          "blockscene's camera after each idle call, in single precision",
          "angle c*30 s*30 c*30+10",
          [("", rows("", 721)), ("jj", rows("jj", 190))])


if __name__ == "__main__":
    main()
