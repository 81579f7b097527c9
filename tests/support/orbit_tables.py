#!/usr/bin/env python3
"""The shared part of each viewer's orbit table (NAME/orbit_table.txt, which the
orbit tests read, made by NAME/make_orbit_table.py): the camera after every
idle call of whole turns, formed with correctly rounded cosines and sines (Taylor
series in 80-digit decimal arithmetic) and with every other rounding done
here by hand: IEEE double arithmetic is Python's own, and single precision
comes from packing into a 4-byte float.

glibc's sin and cos, which the programs call, are faithful but not always
correctly rounded: where the exact value lies within 0.05 ulp of the midpoint
between two doubles, glibc may return the other one. At those angles alone
the table takes the neighbour glibc returns (Python's math module calls it),
and says how many there were; anywhere else a difference is an error here.

    python3 NAME/make_orbit_table.py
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


def hexfloat(x):
    """C's %a spelling, without the mantissa's trailing zeros."""
    mantissa, exponent = x.hex().split("p")
    return mantissa.rstrip("0").rstrip(".") + "p" + exponent


def write(path, maker, title, columns, sequences):
    TIES.clear()
    blocks = [(keys, list(rows)) for keys, rows in sequences]
    with open(path, "w") as out:
        out.write(f"# {title}\n")
        out.write(f"# Made by {maker}; one block a key sequence\n")
        out.write(f"# typed after the axis key, then: call {columns}\n")
        out.write(f"# Values of sin and cos taken from glibc at near-ties: {len(TIES)}\n")
        for keys, rows in blocks:
            out.write(f"keys {keys or '-'}\n")
            for call, values in rows:
                out.write(" ".join([str(call)] + [hexfloat(v) for v in values]) + "\n")
