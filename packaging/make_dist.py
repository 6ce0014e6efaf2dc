#!/usr/bin/env python3
"""Packs the release archive of the shipped module.

  make_dist.py --version V --module TraxTool.aip --out DIR

writes DIR/TraxTool-V-win32.zip with TraxTool.aip, INSTALL.txt (this folder's,
naming the version, its CRLF line ends kept), LICENSE and SHA256SUMS. The same inputs give the same
bytes: entries in name order, stored uncompressed (no zlib version shows),
each dated SOURCE_DATE_EPOCH (else the last commit's time) with fixed
permissions.
"""

import argparse
import hashlib
import io
import os
import subprocess
import sys
import time
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
# The earliest time a zip entry can carry.
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


def archive_name(version):
    return f"TraxTool-{version}-win32.zip"


def source_date_epoch():
    """SOURCE_DATE_EPOCH, else the time of the checkout's last commit, else 1980."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        run = subprocess.run(["git", "-C", str(ROOT), "log", "-1", "--format=%ct"], capture_output=True, text=True)
        if run.returncode == 0 and run.stdout.strip().isdigit():
            return int(run.stdout.strip())
    except OSError:
        pass
    return ZIP_EPOCH


def contents(version, module):
    """The archive's files by name."""
    # Read as bytes: INSTALL.txt keeps its CRLF line ends, for every Notepad.
    install = (HERE / "INSTALL.txt").read_bytes().decode("utf-8").replace("@VERSION@", version)
    files = {
        "TraxTool.aip": Path(module).read_bytes(),
        "INSTALL.txt": install.encode("utf-8"),
        "LICENSE": (ROOT / "LICENSE").read_bytes(),
    }
    files["SHA256SUMS"] = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n"
                                  for name, data in sorted(files.items())).encode()
    return files


def archive_bytes(files, epoch):
    # A zip entry holds local time in two-second steps from 1980 on; the
    # date is written as UTC so that the machine's time zone does not show.
    stamp = time.gmtime(max(epoch, ZIP_EPOCH))[:6]
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_STORED
            info.create_system = 3  # Unix, so that the permissions below are read
            info.external_attr = 0o100644 << 16
            archive.writestr(info, files[name])
    return buffer.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    path = out / archive_name(args.version)
    data = archive_bytes(contents(args.version, args.module), source_date_epoch())
    # Written aside and renamed: a failed run leaves no half-written archive.
    partial = path.with_name(path.name + ".partial")
    partial.write_bytes(data)
    os.replace(partial, path)
    print(f"{path}: {len(data)} bytes, SHA-256 {hashlib.sha256(data).hexdigest()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
