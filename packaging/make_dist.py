#!/usr/bin/env python3
"""Packs the release archive of the shipped module.

  make_dist.py --version V --module TraxTool.aip --out DIR

writes DIR/TraxTool-V-win32.zip with TraxTool.aip, INSTALL.txt (this folder's,
naming the version), LICENSE.txt and SHA256SUMS.txt, and beside it
DIR/TraxTool-V-win32.zip.sha256, the archive's own digest in sha256sum's
format. Every text file in the archive has CRLF line ends and a .txt name,
so that any Notepad opens it and shows its lines. The same inputs give the
same bytes: entries in name order, stored uncompressed (no zlib version
shows), each dated SOURCE_DATE_EPOCH (else the last commit's time) with
fixed permissions.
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


def digest_name(version):
    """The file beside the archive that holds its digest."""
    return archive_name(version) + ".sha256"


def digest_line(data, name):
    """One line of sha256sum's output: the digest, two spaces, the name."""
    return f"{hashlib.sha256(data).hexdigest()}  {name}\n"


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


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
    # INSTALL.txt is read as bytes and packed as it is: the sources keep its
    # CRLF line ends, and the release test catches a bare LF in them.
    install = (HERE / "INSTALL.txt").read_bytes().decode("utf-8").replace("@VERSION@", version)
    files = {
        "TraxTool.aip": Path(module).read_bytes(),
        "INSTALL.txt": install.encode("utf-8"),
        "LICENSE.txt": crlf((ROOT / "LICENSE").read_text(encoding="utf-8")).encode("utf-8"),
    }
    sums = "".join(digest_line(data, name) for name, data in sorted(files.items()))
    files["SHA256SUMS.txt"] = crlf(sums).encode()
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


def write_whole(path, data):
    """Written aside and renamed: a failed run leaves no half-written file."""
    partial = path.with_name(path.name + ".partial")
    partial.write_bytes(data)
    os.replace(partial, path)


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
    digest = out / digest_name(args.version)
    # The old digest goes first, so that a run that fails midway never leaves
    # an archive beside a digest that is not its own.
    digest.unlink(missing_ok=True)
    write_whole(path, data)
    write_whole(digest, digest_line(data, path.name).encode())
    print(f"{path}: {len(data)} bytes, SHA-256 {hashlib.sha256(data).hexdigest()} (also in {digest.name})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
