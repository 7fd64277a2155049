#!/usr/bin/python3
"""The branded exe as readers other than our own see it.

  check_branded_exe.py OBJDUMP FOLDER [TITLE]

FOLDER holds branded.exe and icon.ico (tests/brand/MakeBrandedExes.cpp), its
title TITLE (by default the one tests/win32/BrandedExes.h gives).
binutils' objdump and pefile must read the exe without a warning, with the
sizes, the icon group and the version strings right; the header's checksum
must be the file's, as computed here, by pefile and by osslsigncode; then
osslsigncode signs it with a throw-away certificate and verifies the
signature, and the signed copy is left as FOLDER/signed.exe for the window
tests, which start it under Wine. Exits 1 naming every failure.
"""
import os
import struct
import subprocess
import sys
import tempfile

import pefile

TITLE = "Soci\u00e9t\u00e9 D\u00e9mo Setup"  # as in tests/win32/BrandedExes.h
BRAND_ID = 102
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def resources(pe, type_id):
    """{name id: data} of one resource type, each in its first language."""
    out = {}
    tree = pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []
    for t in tree:
        if t.id != type_id:
            continue
        for n in t.directory.entries:
            leaf = n.directory.entries[0].data.struct
            out[n.id] = pe.get_data(leaf.OffsetToData, leaf.Size)
    return out


def version_string(pe, key):
    """A value of the version information's string table, read from its UTF-16
    itself: pefile gives a character outside the Basic Multilingual Plane as
    the text of its two surrogates ("\\ud83c\\udfb5")."""
    data = resources(pe, pefile.RESOURCE_TYPE["RT_VERSION"]).get(1, b"")
    name = key.encode("utf-16-le") + b"\0\0"
    at = data.find(name)
    if at < 6 or at % 2:
        return None
    length = struct.unpack_from("<H", data, at - 4)[0]  # wValueLength, in characters
    value = (at + len(name) + 3) & ~3
    return data[value:value + 2 * length].decode("utf-16-le", "replace").rstrip("\0")


def ico_images(data):
    """{(width, bits per pixel): image bytes} of an ICO file."""
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = {}
    for i in range(count):
        w, _, _, _, _, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images[(w or 256, bpp)] = data[offset:offset + size]
    return images


def pe_checksum(data):
    """The PE checksum of a file's bytes: its 16-bit words summed with the carries
    folded back in, the checksum field itself left out, plus the file's length."""
    field = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64
    words = data[:field] + b"\0\0\0\0" + data[field + 4:] + b"\0" * (len(data) % 2)
    total = 0
    for (word,) in struct.iter_unpack("<H", words):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def check_checksum(path, header, what):
    """The header's checksum against three computations of it. pefile's is taken
    from a fast load: a full load decodes the version strings, and with a
    character outside the Basic Multilingual Plane in them it sums other bytes."""
    data = open(path, "rb").read()
    ours = pe_checksum(data)
    check(ours == header, f"{what}: the header's checksum {header:#x} is the file's ({ours:#x})")
    fast = pefile.PE(path, fast_load=True).generate_checksum()
    check(fast == header, f"{what}: pefile computes the same checksum ({fast:#x})")
    verify = subprocess.run(["osslsigncode", "verify", "-in", path], capture_output=True, text=True)
    said = verify.stdout + verify.stderr
    check("invalid PE checksum" not in said and f"PE checksum   : {header:08X}" in said,
          f"{what}: osslsigncode finds the checksum right")


def read_cleanly(path, what):
    pe = pefile.PE(path)
    check(pe.get_warnings() == [], f"{what}: pefile reads it without warnings {pe.get_warnings()}")
    check_checksum(path, pe.OPTIONAL_HEADER.CheckSum, what)
    opt = pe.OPTIONAL_HEADER
    size = os.path.getsize(path)
    last = max(pe.sections, key=lambda s: s.VirtualAddress)
    image = -(-(last.VirtualAddress + last.Misc_VirtualSize) // opt.SectionAlignment) * opt.SectionAlignment
    check(opt.SizeOfImage == image, f"{what}: SizeOfImage {opt.SizeOfImage:#x} covers the sections ({image:#x})")
    for s in pe.sections:
        name = s.Name.rstrip(b"\0").decode()
        check(s.SizeOfRawData % opt.FileAlignment == 0 and s.PointerToRawData % opt.FileAlignment == 0
              and s.PointerToRawData + s.SizeOfRawData <= size,
              f"{what}: section {name} aligned and inside the file")
    return pe


def main(objdump, folder, title=TITLE):
    exe = os.path.join(folder, "branded.exe")
    dump = subprocess.run([objdump, "-p", exe], capture_output=True, text=True)
    check(dump.returncode == 0 and "warning" not in (dump.stdout + dump.stderr).lower()
          and "Resource Directory [.rsrc]" in dump.stdout,
          "objdump -p reads it without warnings and finds the resources")
    check(f"Entry: ID: {BRAND_ID:#08x}" in dump.stdout, "objdump lists the brand resource")

    pe = read_cleanly(exe, "branded.exe")
    # The icon group: the brand's eight images, each the very image of icon.ico.
    groups = resources(pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
    icons = resources(pe, pefile.RESOURCE_TYPE["RT_ICON"])
    check(list(groups) == [1], f"one icon group, number 1 (found {list(groups)})")
    given = ico_images(open(os.path.join(folder, "icon.ico"), "rb").read())
    group = groups.get(1, b"\0" * 6)
    count = struct.unpack_from("<H", group, 4)[0]
    check(count == 8 and len(group) == 6 + 14 * count, f"the group lists eight images ({count})")
    for i in range(count):
        w, _, _, _, _, bpp, size, nid = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        data = icons.get(nid)
        check(data is not None and len(data) == size and data == given.get((w, bpp)),
              f"icon {w} x {w} at {bpp} bits is the brand's (RT_ICON {nid})")
    # The version strings.
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        for table in getattr(info, "StringTable", []):
            strings.update({k.decode("utf-8"): v.decode("utf-8") for k, v in table.entries.items()})
    for name in ("ProductName", "FileDescription"):
        value = version_string(pe, name)
        check(value == title, f"{name} is the title ({value!r})")
    check(strings.get("OriginalFilename") == "brenvale.exe", "the other version strings are kept")
    block = resources(pe, pefile.RESOURCE_TYPE["RT_RCDATA"]).get(BRAND_ID, b"")
    check(block.endswith(b"BRENVBRD"), "the brand resource holds the brand block")

    # Signed afterwards with an author's certificate: the signature holds.
    with tempfile.TemporaryDirectory() as tmp:
        key, cert = os.path.join(tmp, "key.pem"), os.path.join(tmp, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                        "-out", cert, "-days", "2", "-subj", "/CN=Brenvale test signer",
                        "-addext", "extendedKeyUsage=codeSigning"], check=True, capture_output=True)
        signed = os.path.join(folder, "signed.exe")
        if os.path.exists(signed):
            os.remove(signed)
        sign = subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "Brand test",
                               "-h", "sha256", "-in", exe, "-out", signed], capture_output=True, text=True)
        check(sign.returncode == 0, "osslsigncode signs it " + sign.stderr.strip())
        verify = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", signed],
                                capture_output=True, text=True)
        check(verify.returncode == 0 and "Signature verification: ok" in verify.stdout,
              "osslsigncode verifies the signature")
        # The signature covers the brand: a changed byte of it is caught.
        tampered = os.path.join(tmp, "tampered.exe")
        data = bytearray(open(signed, "rb").read())
        data[data.index(b"BRENVBRD") - 40] ^= 0x01
        open(tampered, "wb").write(data)
        bad = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", tampered],
                             capture_output=True, text=True)
        check(bad.returncode != 0, "a changed byte of the signed brand fails verification")
    if os.path.exists(signed):
        signed_pe = read_cleanly(signed, "signed.exe")
        security = signed_pe.OPTIONAL_HEADER.DATA_DIRECTORY[4]
        check(security.Size > 0, "signed.exe carries its certificate table")

    if failures:
        print(f"{len(failures)} failed")
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
