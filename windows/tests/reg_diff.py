#!/usr/bin/env python3
"""Compares two exports of one registry branch (reg export, UTF-16) taken before an install and
after its removal. Every key and value must be as before, with two exceptions that Windows
Installer makes on any machine and that no package can avoid:
  - its own bookkeeping containers (Installer\\Products, ...\\UserData\\...), created empty at
    its first use and kept;
  - a key that was empty before: removing the last value of a key removes the key.
Keys that Wine keeps about the machine it runs on (its list of network adapters, written whenever a
program first asks for it) are left out: they follow the host, not the package.
Prints what differs; exit status 1 when anything does.

usage: reg_diff.py BEFORE.reg AFTER.reg
"""
import sys

BOOKKEEPING = ("HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer",
               "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer")


MACHINE_STATE = tuple(
    "HKEY_LOCAL_MACHINE\\Software\\%sMicrosoft\\Windows NT\\CurrentVersion\\NetworkCards" % view
    for view in ("", "Wow6432Node\\"))


def read(path):
    """key -> list of its value lines (a value continued over lines is one entry)."""
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("utf-16") if data[:2] in (b"\xff\xfe", b"\xfe\xff") else data.decode("utf-8")
    keys = {}
    current = None
    pending = ""
    for line in text.splitlines():
        if pending:
            pending += line.strip()
            if not line.endswith("\\"):
                keys[current].append(pending)
                pending = ""
            continue
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
            keys.setdefault(current, [])
        elif current is not None and line and (line[0] in '"@'):
            if line.endswith("\\"):
                pending = line[:-1]
            else:
                keys[current].append(line)
    return keys


def main():
    before, after = ({k: v for k, v in read(p).items() if not k.startswith(MACHINE_STATE)}
                     for p in sys.argv[1:3])
    differences = []
    for key, values in after.items():
        if key not in before:
            if not values and key.startswith(BOOKKEEPING):
                continue
            differences.append("added: [%s] %s" % (key, "; ".join(values)))
        elif sorted(values) != sorted(before[key]):
            differences.append("changed: [%s] before %s, after %s" %
                               (key, "; ".join(before[key]), "; ".join(values)))
    for key, values in before.items():
        if key in after:
            continue
        if values:
            differences.append("removed: [%s] %s" % (key, "; ".join(values)))
    for d in differences[:20]:
        print(d)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
