#!/usr/bin/env python3
"""Writes the orbit tables the orbit tests read: the camera after every idle
call of whole turns, formed with correctly rounded cosines and sines (Taylor
series in 80-digit decimal arithmetic) and with every other rounding done
here by hand: IEEE double arithmetic is Python's own, and single precision
comes from packing into a 4-byte float.

glibc's sin and cos, which the programs call, are faithful but not always
correctly rounded: where the exact value lies within 0.05 ulp of the midpoint
between two doubles, glibc may return the other one. At those angles alone
the table takes the neighbour glibc returns (Python's math module calls it),
and says how many there were; anywhere else a difference is an error here.

    python3 tests/data/make_orbit_tables.py tests/data
"""

import decimal
import fractions
import math
import struct
import sys

TIES = []  # (function, angle) where the table follows glibc's rounding

WRAP = 6.2831853071794  # a double, slightly below 2 pi


def f32(x):
    """x rounded to the nearest single-precision value."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def taylor(x, first):
    """sum of (-1)^k x^(2k+first) / (2k+first)! in 80 digits, as a Decimal."""
    with decimal.localcontext() as ctx:
        ctx.prec = 80
        x = decimal.Decimal(x)  # exact: every double is a finite decimal
        term = x if first == 1 else decimal.Decimal(1)
        total = term
        n = first
        while abs(term) > decimal.Decimal(10) ** -75:
            term = -term * x * x / ((n + 1) * (n + 2))
            n += 2
            total += term
        return total


def rounded(name, x, exact):
    """The double nearest to the exact value (Python's int division rounds
    correctly), or glibc's neighbour of it where the exact value is all but
    halfway between the two."""
    q = fractions.Fraction(exact)
    nearest = q.numerator / q.denominator
    library = getattr(math, name)(x)
    if library == nearest:
        return nearest
    other = math.nextafter(nearest, library)
    position = (q - fractions.Fraction(nearest)) / (fractions.Fraction(other) - fractions.Fraction(nearest))
    if other != library or position < 0.45:
        sys.exit(f"{name}({x.hex()}): glibc gives {library.hex()}, the exact value rounds to "
                 f"{nearest.hex()} and lies {float(position):.3f} ulp towards {other.hex()}")
    TIES.append((name, x))
    return library


def cos(x):
    return rounded("cos", x, taylor(x, 0))


def sin(x):
    return rounded("sin", x, taylor(x, 1))


def blockscene_rows(keys, calls):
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


def beamscene_rows(keys, calls):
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


def hexfloat(x):
    """C's %a spelling, without the mantissa's trailing zeros."""
    mantissa, exponent = x.hex().split("p")
    return mantissa.rstrip("0").rstrip(".") + "p" + exponent


def write(path, title, columns, sequences):
    TIES.clear()
    blocks = [(keys, list(rows)) for keys, rows in sequences]
    with open(path, "w") as out:
        out.write(f"# {title}\n")
        out.write("# Made by tests/data/make_orbit_tables.py; one block a key sequence\n")
        out.write(f"# typed after the axis key, then: call {columns}\n")
        out.write(f"# Values of sin and cos taken from glibc at near-ties: {len(TIES)}\n")
        for keys, rows in blocks:
            out.write(f"keys {keys or '-'}\n")
            for call, values in rows:
                out.write(" ".join([str(call)] + [hexfloat(v) for v in values]) + "\n")


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else "."
    # One whole turn at the first step (721 calls wrap once), and a turn
    # after speed keys.
    write(f"{directory}/blockscene_orbit.txt",
          "blockscene's camera after each idle call, in single precision",
          "angle c*30 s*30 c*30+10",
          [("", blockscene_rows("", 721)), ("jj", blockscene_rows("jj", 190))])
    write(f"{directory}/beamscene_orbit.txt",
          "beamscene's camera after each idle call, in double precision",
          "angle c*20 s*20 up.y",
          [("", beamscene_rows("", 721)), ("kk", beamscene_rows("kk", 250))])


if __name__ == "__main__":
    main()
