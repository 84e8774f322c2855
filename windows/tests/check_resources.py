#!/usr/bin/env python3
"""Checks glyphcoder.dll from Linux, by reading the PE file itself: the machine it is built for,
its exports, the type library (resource TYPELIB 1), the interface identity resources, string 100
and the version information with its exact strings.

usage: check_resources.py DLL [DLL ...]    exit status 0 when every check passes
"""
import struct
import sys
import uuid

EXPORTS = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}
VERSION_STRINGS = {
    "FileDescription": "Внешняя компонента для 1С:Предприятия версии 7.7 или 8",
    "FileVersion": "0.00.0001",
    "ProductVersion": "0.00.0001",
    "InternalName": "glyphcoder",
    "OriginalFilename": "glyphcoder.dll",
    "OLESelfRegister": "",
}
IID_PDF417 = uuid.UUID("{1DC25F6C-BD61-428E-BE82-5FDC23EDBE63}")
SRCIID_PDF417 = uuid.UUID("{C2433C53-8173-4696-94CB-F17ACEA7FD58}")
LIBID_ADDIN = uuid.UUID("{95E1D8CF-3C56-4118-9B0D-22C1ED4B1113}")
RT_STRING, RT_VERSION = 6, 16
VFT_DLL, VOS__WINDOWS32 = 2, 4


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, nsections, _, _, _, opt_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        dirs = opt + (96 if magic == 0x10B else 112)
        self.directories = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(16)]
        self.sections = []
        for i in range(nsections):
            s = opt + opt_size + 40 * i
            vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((va, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError(f"RVA {rva:#x} outside every section")

    def cstring(self, rva):
        o = self.offset(rva)
        return self.data[o:self.data.index(b"\0", o)].decode("ascii")

    def exports(self):
        rva, size = self.directories[0]
        if not size:
            return set()
        o = self.offset(rva)
        nnames, _, names_rva = struct.unpack_from("<III", self.data, o + 24)[0], 0, struct.unpack_from("<I", self.data, o + 32)[0]
        return {self.cstring(struct.unpack_from("<I", self.data, self.offset(names_rva) + 4 * i)[0])
                for i in range(nnames)}

    def resources(self):
        """{(type, name, language): bytes}; type and name are ints or strings."""
        rva, size = self.directories[2]
        if not size:
            return {}
        base = self.offset(rva)
        out = {}

        def entry_id(value):
            if value & 0x80000000:
                o = base + (value & 0x7FFFFFFF)
                n = struct.unpack_from("<H", self.data, o)[0]
                return self.data[o + 2:o + 2 + 2 * n].decode("utf-16-le")
            return value

        def walk(offset, path):
            named, ids = struct.unpack_from("<HH", self.data, base + offset + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + offset + 16 + 8 * i)
                key = path + (entry_id(name),)
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, key)
                else:
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + target)
                    o = self.offset(data_rva)
                    out[key] = self.data[o:o + data_size]

        walk(0, ())
        return out


def parse_version_block(blob, offset=0):
    """One VS_VERSIONINFO-style node: (key, value bytes, value type, children, end offset)."""
    length, value_length, value_type = struct.unpack_from("<HHH", blob, offset)
    end = offset + length
    p = offset + 6
    key_end = p
    while blob[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = blob[p:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if value_type == 1 else value_length
    value = blob[p:p + value_size]
    p = (p + value_size + 3) & ~3
    children = []
    while p < end:
        child = parse_version_block(blob, p)
        children.append(child)
        p = (child[4] + 3) & ~3
    return key, value, value_type, children, end


def check(path):
    failures = []

    def expect(ok, what):
        if not ok:
            failures.append(what)

    with open(path, "rb") as f:
        pe = Pe(f.read())
    expect(pe.machine in (0x14C, 0x8664), f"machine {pe.machine:#x} is i386 or x86-64")
    expect(pe.exports() == EXPORTS, f"exports {sorted(pe.exports())} are exactly {sorted(EXPORTS)}")

    res = pe.resources()
    by_type_name = {(t, n): d for (t, n, _), d in res.items()}
    tlb = by_type_name.get(("TYPELIB", 1))
    expect(tlb is not None, "resource TYPELIB 1 present")
    if tlb is not None:
        # An MSFT type library whose header names the library's GUID (through the GUID table).
        expect(tlb[:4] == b"MSFT", "TYPELIB 1 is an MSFT type library")
        expect(LIBID_ADDIN.bytes_le in tlb, "TYPELIB 1 holds the LIBID of AddIn")
        expect("_PDF417".encode() in tlb and b"ILanguageExtender_CallAsFunc" in tlb,
               "TYPELIB 1 describes _PDF417 and its members")
    for name, iid in (("_IID_PDF417", IID_PDF417), ("_SRCIID_PDF417", SRCIID_PDF417)):
        expect(by_type_name.get((name, 1)) == struct.pack("<I", 16) + iid.bytes_le,
               f"resource {name} 1: the size 16 and the IID")
    strings = by_type_name.get((RT_STRING, 100 // 16 + 1))
    if strings is not None:
        p, found = 0, None
        for i in range(16):
            n = struct.unpack_from("<H", strings, p)[0]
            if i == 100 % 16:
                found = strings[p + 2:p + 2 + 2 * n].decode("utf-16-le")
            p += 2 + 2 * n
        expect(found == "PDF417", f"string 100 is PDF417, not {found!r}")
    else:
        expect(False, "string table with string 100 present")

    version = by_type_name.get((RT_VERSION, 1))
    expect(version is not None, "version resource present")
    if version is not None:
        key, fixed, _, children, _ = parse_version_block(version)
        expect(key == "VS_VERSION_INFO", "version resource is VS_VERSION_INFO")
        sig, _, file_ms, file_ls, prod_ms, prod_ls, _, _, file_os, file_type = struct.unpack_from(
            "<IIIIIIIIII", fixed)
        expect(sig == 0xFEEF04BD, "fixed file information present")
        expect((file_ms, file_ls, prod_ms, prod_ls) == (0, 1, 0, 1), "file and product version 0.0.0.1")
        expect(file_type == VFT_DLL, "file type: dynamic-link library")
        expect(file_os == VOS__WINDOWS32, "file OS: 32-bit Windows")
        tables = {c[0]: c for c in children}
        string_info = tables.get("StringFileInfo")
        blocks = {c[0]: c for c in string_info[3]} if string_info else {}
        expect(list(blocks) == ["040904B0"], f"one string block 040904B0, found {list(blocks)}")
        if "040904B0" in blocks:
            values = {c[0]: c[1].decode("utf-16-le").rstrip("\0") for c in blocks["040904B0"][3]}
            for k, v in VERSION_STRINGS.items():
                expect(values.get(k) == v, f"version string {k} = {v!r}, found {values.get(k)!r}")
        var_info = tables.get("VarFileInfo")
        translation = var_info[3][0][1] if var_info and var_info[3] else b""
        expect(translation == struct.pack("<HH", 0x0409, 1200), "translation 0x0409, code page 1200")
    return failures


def main():
    status = 0
    for path in sys.argv[1:]:
        failures = check(path)
        for f in failures:
            print(f"{path}: FAIL: {f}")
        if failures:
            status = 1
        else:
            print(f"{path}: resources ok")
    return status if len(sys.argv) > 1 else 64


if __name__ == "__main__":
    sys.exit(main())
