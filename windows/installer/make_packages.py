#!/usr/bin/env python3
"""Builds the Windows packages of glyphcoder from the cross build:

  glyphcoder-VERSION-x64.msi   64-bit Windows: the 64-bit DLL and pdf417enc.exe, the 32-bit DLL
                               for 32-bit clients (in the 32-bit program folder and registry
                               view), the font, the README, the guide and the examples;
  glyphcoder-VERSION-x86.msi   32-bit Windows: the 32-bit DLL and pdf417enc.exe and the rest;
  glyphcoder-VERSION-windows.zip  the same files, for those who register the DLL by hand.

The packages register the component through their own Registry table, with the keys and values
that the DLL's DllRegisterServer writes machine-wide (class, programmatic identifier, type
library and the interfaces the type library registration adds), so that installing runs no code
of the DLL. The font goes into the Fonts folder through the Font table, which wixl does not
write: it is added to the built package with msibuild.

usage: make_packages.py --root SRC --win32 DIR --win64 DIR --font TTF --version X.Y.Z --out DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path
from xml.sax.saxutils import quoteattr

PRODUCT = "glyphcoder"
MANUFACTURER = "Barlog"
# A newer package of the same bitness replaces an older one: the upgrade codes never change.
UPGRADE_CODE = {"x64": "62DFDCA9-11DE-4133-9EA3-01E5017C6A72",
                "x86": "59A9A195-5F69-4A4D-A338-8B53731359CE"}
# One GUID for each set of resources at one place. The font is the same resource in both
# packages (installed both, it is counted, not removed with the first); the 32-bit DLL is not,
# since the x86 package's one also writes the type library's single values.
COMPONENT_GUID = {
    "Dll64": "5904B7E9-C27A-4352-95B6-8F1B4DDBC3CF",
    "Dll32": "D6F36C7D-2CF8-47D5-8CD7-59314B08D7E1",
    "Dll32Only": "75C75951-F9F3-4DB5-B0E9-A86CCF63A23F",
    "Tool64": "375FF5E6-4FEC-4106-B430-C0D05542E3EF",
    "Tool32": "E1D97C99-C05D-4179-8F1B-AF49C2AAAF38",
    "Docs64": "1656D141-DE3D-4614-A057-8F29AD0E691D",
    "Docs32": "77D494B0-43FD-450D-A368-9C486021055F",
    "Examples64": "AF9F4737-C264-4D01-AB09-C9898DE53BA3",
    "Examples32": "DE82A913-60B7-4D20-A3A7-414C90B8F9DB",
    "Font": "0934D6C6-43AA-49DB-86CB-41A977FF0D76",
}

CLSID = "{43659730-405A-4D14-B63F-67D850B57B13}"
LIBID = "{95E1D8CF-3C56-4118-9B0D-22C1ED4B1113}"
PROGID = "AddIn.PDF417"
# The interfaces the type library registration writes: the dual one is marshalled by the
# automation marshaller, the dispatch-only one as plain IDispatch.
INTERFACES = [("{1DC25F6C-BD61-428E-BE82-5FDC23EDBE63}", "_PDF417",
               "{00020424-0000-0000-C000-000000000046}"),
              ("{C2433C53-8173-4696-94CB-F17ACEA7FD58}", "__PDF417",
               "{00020420-0000-0000-C000-000000000046}")]
TYPELIB_LCID = "409"
FONT_FILE = "CodePDF417.ttf"
FONT_TITLE = "Code PDF417 (TrueType)"


def registration(dll_file_id, folder_id, syskind, library_values=True):
    """(key under HKLM, value name or None, value) of one DLL, in DllRegisterServer's order.

    The type library's key is one for both registry views (Windows 7 and later share
    Classes\\TypeLib): each DLL has its own subkey there (win32, win64), but the library's name,
    flags and help folder are single values, written by one DLL only (library_values), so that
    the 64-bit DLL's folder is not overwritten by the 32-bit one's."""
    cls = "Software\\Classes\\CLSID\\" + CLSID
    lib = "Software\\Classes\\TypeLib\\" + LIBID + "\\1.0"
    path = "[#%s]" % dll_file_id
    rows = [(lib + "\\" + TYPELIB_LCID + "\\" + syskind, None, path)]
    if library_values:
        # FLAGS: the library's flags as registering it writes them (8: it has a disk image).
        rows = [(lib, None, "AddIn")] + rows + [(lib + "\\FLAGS", None, "8"),
                                               (lib + "\\HELPDIR", None, "[%s]" % folder_id)]
    for iid, name, proxy in INTERFACES:
        key = "Software\\Classes\\Interface\\" + iid
        rows += [(key, None, name),
                 (key + "\\ProxyStubClsid", None, proxy),
                 (key + "\\ProxyStubClsid32", None, proxy),
                 (key + "\\TypeLib", None, LIBID),
                 (key + "\\TypeLib", "Version", "1.0")]
    rows += [
        (cls, None, "PDF417"),
        (cls + "\\InprocServer32", None, path),
        (cls + "\\InprocServer32", "ThreadingModel", "Apartment"),
        (cls + "\\ProgID", None, PROGID),
        (cls + "\\Version", None, "1.0"),
        (cls + "\\TypeLib", None, LIBID),
        ("Software\\Classes\\" + PROGID, None, "PDF417"),
        ("Software\\Classes\\" + PROGID + "\\CLSID", None, CLSID),
    ]
    return rows


def registry_xml(rows, indent):
    out = []
    for key, name, value in rows:
        attrs = 'Root="HKLM" Key=%s' % quoteattr(key)
        if name:
            attrs += " Name=%s" % quoteattr(name)
        out.append('%s<RegistryValue %s Type="string" Value=%s/>' % (indent, attrs, quoteattr(value)))
    return "\n".join(out)


def component(cid, win64, files, registry="", indent="        "):
    lines = ['%s<Component Id="%s" Guid="%s" Win64="%s">' %
             (indent, cid, COMPONENT_GUID[cid], "yes" if win64 else "no")]
    for i, (fid, name, source) in enumerate(files):
        key = ' KeyPath="yes"' if i == 0 else ""
        lines.append('%s  <File Id="%s" Name=%s Source=%s%s/>' %
                     (indent, fid, quoteattr(name), quoteattr(str(source)), key))
    if registry:
        lines.append(registry)
    lines.append("%s</Component>" % indent)
    return "\n".join(lines)


def wxs(arch, version, src):
    """The package source of one bitness; src maps what is installed to its file on this disk."""
    x64 = arch == "x64"
    suffix = "64" if x64 else "32"
    program_files = "ProgramFiles64Folder" if x64 else "ProgramFilesFolder"
    main_dir = "INSTALLDIR"
    comps = []
    main = []
    if x64:
        main.append(component("Dll64", True, [("glyphcoder64.dll", "glyphcoder.dll", src["dll64"])],
                              registry_xml(registration("glyphcoder64.dll", main_dir, "win64"),
                                           "            "), "          "))
        main.append(component("Tool64", True, [("pdf417enc64.exe", "pdf417enc.exe", src["tool64"])],
                              indent="          "))
    else:
        main.append(component("Tool32", False, [("pdf417enc32.exe", "pdf417enc.exe", src["tool32"])],
                              indent="          "))
    main.append(component("Docs" + suffix, x64,
                          [("readme" + suffix, "README.md", src["readme"]),
                           ("guide" + suffix, "windows.md", src["guide"])], indent="          "))
    examples = component("Examples" + suffix, x64,
                         [("ex%s_%d" % (suffix, i), p.name, p) for i, p in enumerate(src["examples"])],
                         indent="            ")
    # The 32-bit DLL: in the x86 package it is the component's DLL in its own program folder; in
    # the x64 package it sits in the 32-bit program folder and registers in the 32-bit view.
    dll32 = component("Dll32" if x64 else "Dll32Only", False, [("glyphcoder32.dll", "glyphcoder.dll", src["dll32"])],
                      registry_xml(registration("glyphcoder32.dll",
                                                "INSTALLDIR32" if x64 else main_dir, "win32",
                                                library_values=not x64),
                                   "            "), "          ")
    if not x64:
        main.insert(0, dll32)
    font = component("Font", False, [("CodePDF417.ttf", FONT_FILE, src["font"])], indent="        ")
    dirs = ['      <Directory Id="%s">' % program_files,
            '        <Directory Id="%s" Name="glyphcoder">' % main_dir,
            "\n".join(main),
            '          <Directory Id="EXAMPLES" Name="examples">',
            examples,
            "          </Directory>",
            "        </Directory>",
            "      </Directory>"]
    if x64:
        dirs += ['      <Directory Id="ProgramFilesFolder">',
                 '        <Directory Id="INSTALLDIR32" Name="glyphcoder">',
                 dll32,
                 "        </Directory>",
                 "      </Directory>"]
    dirs += ['      <Directory Id="FontsFolder">', font, "      </Directory>"]
    refs = ["Dll64", "Tool64"] if x64 else ["Tool32"]
    refs += ["Dll32" if x64 else "Dll32Only", "Docs" + suffix, "Examples" + suffix, "Font"]
    return """<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="{name}" Language="1033" Version="{version}" Manufacturer="{manufacturer}"
           UpgradeCode="{upgrade}">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"
             Description="{name} {version}: PDF417 component for the font Code PDF417"/>
    <MajorUpgrade DowngradeErrorMessage="A newer version of {name} is already installed."/>
    <Media Id="1" Cabinet="glyphcoder.cab" EmbedCab="yes"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
{dirs}
    </Directory>
    <Feature Id="Complete" Level="1">
{refs}
    </Feature>
  </Product>
</Wix>
""".format(name=PRODUCT, version=version, manufacturer=MANUFACTURER, upgrade=UPGRADE_CODE[arch],
           dirs="\n".join(dirs),
           refs="\n".join('      <ComponentRef Id="%s"/>' % r for r in refs))


def add_font_table(msi):
    """The Font table and its two actions, which wixl leaves out: the installer then copies the
    font, registers it under its title and tells running programs, and undoes that on removal."""
    queries = [
        "CREATE TABLE `Font` (`File_` CHAR(72) NOT NULL, `FontTitle` CHAR(128) PRIMARY KEY `File_`)",
        "INSERT INTO `Font` (`File_`, `FontTitle`) VALUES ('CodePDF417.ttf', '%s')" % FONT_TITLE,
        "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('UnregisterFonts', 2500)",
        "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RegisterFonts', 5300)",
    ]
    for q in queries:
        subprocess.run(["msibuild", str(msi), "-q", q], check=True)


def build_zip(path, version, src):
    """Same files, fixed order and times, so that the same build gives the same archive."""
    top = "glyphcoder-%s/" % version
    entries = [("win64/glyphcoder.dll", src["dll64"]), ("win64/pdf417enc.exe", src["tool64"]),
               ("win32/glyphcoder.dll", src["dll32"]), ("win32/pdf417enc.exe", src["tool32"]),
               (FONT_FILE, src["font"]), ("README.md", src["readme"]), ("windows.md", src["guide"])]
    entries += [("examples/" + p.name, p) for p in src["examples"]]
    tmp = path.with_name(path.name + ".part")
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for name, source in entries:
            info = zipfile.ZipInfo(top + name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, Path(source).read_bytes())
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", required=True, type=Path)
    ap.add_argument("--win32", required=True, type=Path)
    ap.add_argument("--win64", required=True, type=Path)
    ap.add_argument("--font", required=True, type=Path)
    ap.add_argument("--version", required=True)
    ap.add_argument("--out", required=True, type=Path)
    a = ap.parse_args()
    examples = sorted(p for p in (a.root / "examples").iterdir()
                      if p.is_file() and not p.name.startswith("."))
    src = {"dll64": a.win64 / "glyphcoder.dll", "tool64": a.win64 / "pdf417enc.exe",
           "dll32": a.win32 / "glyphcoder.dll", "tool32": a.win32 / "pdf417enc.exe",
           "font": a.font, "readme": a.root / "README.md", "guide": a.root / "docs" / "windows.md",
           "examples": examples}
    for key, p in src.items():
        for f in p if isinstance(p, list) else [p]:
            if not Path(f).is_file():
                sys.exit("make_packages: %s missing (%s)" % (f, key))
    a.out.mkdir(parents=True, exist_ok=True)
    # wixl takes sources by relative path only: the files are staged beside the package source.
    stage = a.out / "stage"
    shutil.rmtree(stage, ignore_errors=True)
    staged = {}
    for key, p in src.items():
        if isinstance(p, list):
            (stage / key).mkdir(parents=True)
            for f in p:
                shutil.copyfile(f, stage / key / f.name)
            staged[key] = [Path("stage", key, f.name) for f in p]
        else:
            (stage / key).mkdir(parents=True)
            shutil.copyfile(p, stage / key / Path(p).name)
            staged[key] = Path("stage", key, Path(p).name)
    for arch in ("x64", "x86"):
        source = a.out / ("glyphcoder-%s.wxs" % arch)
        source.write_text(wxs(arch, a.version, staged), encoding="utf-8")
        msi = a.out / ("glyphcoder-%s-%s.msi" % (a.version, arch))
        part = "glyphcoder-%s-%s.msi.part" % (a.version, arch)
        subprocess.run(["wixl", "-a", arch, "-o", part, source.name], check=True, cwd=a.out)
        add_font_table(a.out / part)
        os.replace(a.out / part, msi)
        print("make_packages: %s" % msi)
    shutil.rmtree(stage)
    archive = a.out / ("glyphcoder-%s-windows.zip" % a.version)
    build_zip(archive, a.version, src)
    print("make_packages: %s" % archive)


if __name__ == "__main__":
    main()
