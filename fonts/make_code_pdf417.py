#!/usr/bin/env python3
"""Builds the TrueType font "Code PDF417" from the module meaning of each character.

usage: make_code_pdf417.py OUTPUT.ttf

Every character of a code string stands for a fixed run of PDF417 modules (bar or space):

  "+"        the start pattern without its last module  (16 modules: 8,1,1,1,1,1,1,2)
  "*"        one space then one bar                      (2 modules)
  letters    five modules, the letter's value 0..31 read as bits, leftmost = 16, bar = 1
             ("A".."F" = 0..5, "a".."z" = 6..31)
  "-"        the stop pattern without its first module  (17 modules: 6,1,1,3,1,1,1,2,1)

Geometry. The program draws 18 pt at 96 dpi, i.e. 24 px per em. With 3072 units per em a module
of 256 units is exactly 2 px, so every bar edge falls on a pixel edge: no grey seams, and the
picture does not depend on a decoder's binarizer. The character cell is the em (ascent 2560 +
descent 512 = 20 + 4 px, whole pixels, a conventional baseline at 5/6 of the cell) and every bar
fills the whole cell from the descent line to the ascent line, so that lines drawn a few pixels
apart overlap into continuous bars. No side bearings, no hinting instructions.

The "++" ligature. The program puts "+" in front of each line, which already begins with "+*":
two start patterns in a row make decoders anchor on the first and read the second as the row
indicator. "++" therefore becomes one glyph of the same advance (32 modules): 16 space modules,
a quiet zone, followed by the start pattern. Registered under both ccmp and liga so that any
shaper with default features applies it.
"""

import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable

FAMILY = "Code PDF417"
UNITS_PER_EM = 3072
MODULE = 256
ASCENT = 2560
DESCENT = 512
VERSION = "1.000"
FIXED_TIME = 3597523200  # seconds from 1904-01-01 to 2018-01-01

START_WITHOUT_LAST = (8, 1, 1, 1, 1, 1, 1, 2)
STOP_WITHOUT_FIRST = (6, 1, 1, 3, 1, 1, 1, 2, 1)


def widths_to_modules(widths):
    """Alternating bar/space widths, starting with a bar, to a list of 1/0 modules."""
    modules = []
    for i, w in enumerate(widths):
        modules += [1 if i % 2 == 0 else 0] * w
    return modules


def letter_value(ch):
    if "A" <= ch <= "F":
        return ord(ch) - ord("A")
    return ord(ch) - ord("a") + 6


def letter_modules(ch):
    v = letter_value(ch)
    return [(v >> (4 - bit)) & 1 for bit in range(5)]


def draw_modules(modules):
    """A glyph whose bars are rectangles spanning the whole cell, adjacent bar modules merged."""
    pen = TTGlyphPen(None)
    i = 0
    while i < len(modules):
        if modules[i]:
            j = i
            while j < len(modules) and modules[j]:
                j += 1
            left, right = i * MODULE, j * MODULE
            # Clockwise outline: the TrueType convention for filled contours.
            pen.moveTo((left, -DESCENT))
            pen.lineTo((left, ASCENT))
            pen.lineTo((right, ASCENT))
            pen.lineTo((right, -DESCENT))
            pen.closePath()
            i = j
        else:
            i += 1
    return pen.glyph(), len(modules) * MODULE


def glyph_table():
    """(glyph name, code point or None, modules) for every glyph besides .notdef and space."""
    table = [
        ("plus", ord("+"), widths_to_modules(START_WITHOUT_LAST)),
        ("asterisk", ord("*"), [0, 1]),
        ("hyphen", ord("-"), widths_to_modules(STOP_WITHOUT_FIRST)),
    ]
    for ch in "ABCDEF" + "abcdefghijklmnopqrstuvwxyz":
        table.append((ch, ord(ch), letter_modules(ch)))
    table.append(("plus_plus", None, [0] * 16 + widths_to_modules(START_WITHOUT_LAST)))
    return table


def build(path):
    table = glyph_table()
    assert len(widths_to_modules(START_WITHOUT_LAST)) == 16
    assert len(widths_to_modules(STOP_WITHOUT_FIRST)) == 17

    order = [".notdef", "space"] + [name for name, _, _ in table]
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    cmap = {ord(" "): "space"}
    cmap.update({cp: name for name, cp, _ in table if cp is not None})
    fb.setupCharacterMap(cmap)

    glyphs = {}
    metrics = {}
    # .notdef and space draw nothing: a stray box would read as bars. Five modules wide, like a letter.
    empty = TTGlyphPen(None).glyph()
    for name in (".notdef", "space"):
        glyphs[name] = empty
        metrics[name] = (5 * MODULE, 0)
    for name, _, modules in table:
        glyph, advance = draw_modules(modules)
        glyphs[name] = glyph
        # The origin is the left edge of the first module. A glyph that begins with space modules
        # has its outline start later, and TrueType wants the side bearing to equal that xMin
        # (rasterizers place the outline by the difference), so the bearing is the leading space.
        metrics[name] = (advance, modules.index(1) * MODULE if 1 in modules else 0)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    fb.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{FAMILY} Regular {VERSION}",
        "fullName": FAMILY,
        "psName": "CodePDF417",
        "version": f"Version {VERSION}",
        "typographicFamily": FAMILY,
        "typographicSubfamily": "Regular",
        "description": "PDF417 modules drawn from code-string characters; one module is "
                       "256 units at 3072 units per em.",
    })
    fb.setupOS2(
        sTypoAscender=ASCENT,
        sTypoDescender=-DESCENT,
        sTypoLineGap=0,
        usWinAscent=ASCENT,
        usWinDescent=DESCENT,
        # REGULAR (bit 6) and USE_TYPO_METRICS (bit 7): the typo metrics are the cell.
        fsSelection=(1 << 6) | (1 << 7),
        achVendID="NONE",
        usWeightClass=400,
        usWidthClass=5,
        sxHeight=ASCENT,
        sCapHeight=ASCENT,
        version=4,
        # Installable embedding: the font may be embedded in printed documents (PDF reports).
        fsType=0,
        ulUnicodeRange1=1,  # Basic Latin
        ulCodePageRange1=1,  # Latin 1
    )
    fb.setupPost(isFixedPitch=0, underlinePosition=-DESCENT, underlineThickness=MODULE)
    # Fixed time stamps (2018-01-01): the same bytes on every build.
    fb.setupHead(unitsPerEm=UNITS_PER_EM, fontRevision=float(VERSION),
                 created=FIXED_TIME, modified=FIXED_TIME)

    features = """
languagesystem DFLT dflt;
languagesystem latn dflt;
feature ccmp { sub plus plus by plus_plus; } ccmp;
feature liga { sub plus plus by plus_plus; } liga;
"""
    addOpenTypeFeaturesFromString(fb.font, features)
    # Outlines sit on whole pixels at the size the program uses; tell rasterizers to smooth, not
    # to grid-fit, at every size.
    gasp = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0x0002 | 0x0008}
    fb.font["gasp"] = gasp
    fb.font.recalcTimestamp = False
    fb.save(path)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    build(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
