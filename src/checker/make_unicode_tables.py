#!/usr/bin/env python3
"""Writes UnicodeTables.inc beside this script: the character classes that
Spoken.cpp uses to tell how a screen reader hears a caption, from the Unicode
database of the Python that runs it (its version goes into the file).

    python3 src/checker/make_unicode_tables.py
"""
import os
import sys
import unicodedata

MAX = 0x110000


def ranges(pred):
    out, start = [], None
    for cp in range(MAX):
        if pred(cp):
            if start is None:
                start = cp
        elif start is not None:
            out.append((start, cp - 1))
            start = None
    if start is not None:
        out.append((start, MAX - 1))
    return out


def category(cp):
    return unicodedata.category(chr(cp))


def folded(cp):
    # Simple folding: one character to one; a character that folds to
    # several (German sharp s to "ss") keeps its lower case, or itself.
    for f in (chr(cp).casefold(), chr(cp).lower()):
        if len(f) == 1:
            return ord(f)
    return cp


def fold_runs():
    # Runs of characters that fold by the same distance, every one or every
    # other code point (the Latin Extended pairs alternate upper and lower).
    runs = []
    for cp in range(MAX):
        delta = folded(cp) - cp
        if delta == 0:
            continue
        if runs:
            first, last, d, stride = runs[-1]
            step = cp - last
            if d == delta and step in (1, 2) and (stride == 0 or stride == step):
                runs[-1] = [first, cp, d, step]
                continue
        runs.append([cp, cp, delta, 0])
    return [(f, l, d, s or 1) for f, l, d, s in runs]


def table(name, rows, fmt):
    lines = ["constexpr %s = {" % name]
    row = ""
    for r in rows:
        item = fmt(r) + ", "
        if len(row) + len(item) > 96:
            lines.append("    " + row.rstrip())
            row = ""
        row += item
    if row:
        lines.append("    " + row.rstrip())
    lines.append("};")
    return "\n".join(lines)


def main():
    content = ranges(lambda cp: category(cp)[0] in "LN")
    space = ranges(lambda cp: chr(cp).isspace() or category(cp) in ("Cc", "Zs", "Zl", "Zp"))
    invisible = ranges(lambda cp: category(cp) == "Cf")
    runs = fold_runs()
    hexr = lambda r: "{0x%X, 0x%X}" % r
    text = "\n\n".join([
        "// Written by make_unicode_tables.py from Unicode %s; do not edit.\n"
        "// Included by Spoken.cpp alone." % unicodedata.unidata_version,
        "// Letters and digits: general categories L and N.\n"
        + table("CodeRange kContent[%d]" % len(content), content, hexr),
        "// Blanks between words: white space, line and paragraph separators, controls.\n"
        + table("CodeRange kSpace[%d]" % len(space), space, hexr),
        "// Invisible within a word: format characters (zero-width space, soft\n"
        "// hyphen, joiners, direction marks).\n"
        + table("CodeRange kInvisible[%d]" % len(invisible), invisible, hexr),
        "// Simple case folding, in runs: every `stride`-th code point from `first`\n"
        "// to `last` folds to itself plus `delta`.\n"
        + table("FoldRun kFold[%d]" % len(runs), runs,
                lambda r: "{0x%X, 0x%X, %d, %d}" % r),
    ]) + "\n"
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "UnicodeTables.inc")
    with open(out, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    print("%s: %d letter and digit ranges, %d space and %d invisible ranges, %d folding runs"
          % (out, len(content), len(space), len(invisible), len(runs)), file=sys.stderr)


if __name__ == "__main__":
    main()
