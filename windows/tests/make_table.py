#!/usr/bin/env python3
"""Writes the table the Windows tests compare against: every row of texts.tsv with the code
string that the Linux pdf417enc writes for it (line ends as "|"), in UTF-8 for the C++ client and
in UTF-16 for the script test.

usage: make_table.py PDF417ENC TEXTS OUT_UTF8 OUT_UTF16
"""
import subprocess
import sys
from decimal import ROUND_HALF_EVEN, Decimal


def main():
    encoder, texts, out8, out16 = sys.argv[1:5]
    rows = []
    with open(texts, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            label, text, level, columns = line.split("\t")
            # The component reads a level given as text in the automation way: to the nearest
            # integer, a tie to the even one.
            encoder_level = int(Decimal(level).quantize(Decimal(1), rounding=ROUND_HALF_EVEN))
            code = subprocess.run(
                [encoder, "--codepage", "1251", "--level", str(encoder_level), "--columns", columns,
                 "--", text], check=True, capture_output=True).stdout.decode("ascii")
            if not code.endswith("\r\n"):
                sys.exit(f"make_table: no code string for {label}")
            rows.append("\t".join([label, text, level, columns, code.replace("\r\n", "|")]))
    body = "\n".join(rows) + "\n"
    with open(out8, "w", encoding="utf-8", newline="\n") as f:
        f.write(body)
    with open(out16, "w", encoding="utf-16", newline="\r\n") as f:
        f.write(body)


if __name__ == "__main__":
    main()
