#!/usr/bin/env python3
"""Writes what the Linux side knows about the skin archive, for the Windows smoke test to compare.

    expectations.py <skin.7z> <7z program> <data folder>

The folder gets a copy of the archive (served over HTTP and read through file:// URLs) and
expected.json: its size and MD5, every file with its size as 7-Zip lists it, and the root element
of the main layout.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

LAYOUT = "mainWnd.xml"


def listed_files(seven_zip, archive):
    listing = subprocess.run([seven_zip, "l", "-slt", "-ba", archive], check=True,
                             capture_output=True, text=True).stdout
    files = {}
    for block in listing.split("\n\n"):
        entry = dict(line.split(" = ", 1) for line in block.splitlines() if " = " in line)
        if "Path" in entry and not entry.get("Attributes", "").startswith("D"):
            files[entry["Path"]] = int(entry["Size"])
    return files


def main():
    archive, seven_zip, folder = sys.argv[1:4]
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(archive, os.path.join(folder, "skin.7z"))
    with open(archive, "rb") as f:
        data = f.read()
    layout = subprocess.run([seven_zip, "x", "-so", archive, LAYOUT], check=True, capture_output=True).stdout
    root = ET.fromstring(layout)
    expected = {
        "size": len(data),
        "md5": hashlib.md5(data).hexdigest(),
        "files": listed_files(seven_zip, archive),
        "layout": {"name": LAYOUT, "root": root.tag, "size": root.get("size")},
    }
    if not expected["files"]:
        sys.exit("expectations.py: 7z listed no files")
    with open(os.path.join(folder, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    main()
