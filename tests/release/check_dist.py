#!/usr/bin/env python3
"""The release archive that `make dist` wrote, checked as a user gets it.

  check_dist.py --dist DIR --version V --module TraxTool.aip --windows simhost.exe
                --native SIMHOST --prefix WINEPREFIX --session FILE --work DIR

Unpacks DIR/TraxTool-V-win32.zip and requires: beside it, its digest in
sha256sum's format (TraxTool-V-win32.zip.sha256), which `sha256sum -c`
accepts; exactly the files a release holds; SHA256SUMS.txt right for every
other file; every text file in CRLF lines; every file what make_dist.py
packs now (the module the very bytes of the shipped one); the module's
version block's file and product versions V, as the archive's name says;
INSTALL.txt naming V and no other version but the fixed labels the module
carries; the archive packed again from its files and date byte for byte the
same; and the unpacked module playing SESSION under 32-bit Wine
(simhost.exe --module) with the native report.

Exit status 77 (CTest's SKIP_RETURN_CODE) when the archive or the module is
not built, or Wine cannot run the shipped pair (wine_check.py says why);
under CI, a failure with the same reason (tests/skipping.py).
"""

import argparse
import calendar
import hashlib
import re
import struct
import subprocess
import sys
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests"), str(ROOT / "tests" / "wine"), str(ROOT / "packaging")]
import make_dist  # noqa: E402
import wine_check  # noqa: E402
from skipping import skip  # noqa: E402

MODULE = "TraxTool.aip"
SUMS = "SHA256SUMS.txt"
FILES = {MODULE, "INSTALL.txt", "LICENSE.txt", SUMS}
FIXED_FILE_INFO = struct.pack("<I", 0xFEEF04BD)  # the version block's fixed part begins so
# Dotted numbers (1.0.0.1, 10.0) and four numbers with commas (10, 0, 1, 0).
VERSION_LIKE = re.compile(r"\d+(?:\.\d+)+|\d+(?:, ?\d+){3}")
QUOTED = re.compile(r'"([^"\r\n]+)"')
# What sha256sum writes for one file: lowercase digest, two spaces, the name, LF.
DIGEST_LINE = re.compile(r"([0-9a-f]{64})  ([^\r\n]+)\n")


def block_versions(image):
    """The file and product versions of a module's version block, as "a.b.c.d"."""
    at = image.find(FIXED_FILE_INFO)
    if at < 0:
        return None, None
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", image, at + 8)
    return tuple(f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
                 for ms, ls in ((file_ms, file_ls), (product_ms, product_ls)))


def check_sums(files):
    failures = []
    listed = {}
    for number, line in enumerate(files[SUMS].decode().splitlines(), 1):
        digest, _, name = line.partition("  ")
        if len(digest) != 64 or not name:
            failures.append(f"{SUMS} line {number} is not 'DIGEST  NAME': {line!r}")
            continue
        listed[name] = digest
    if set(listed) != FILES - {SUMS}:
        failures.append(f"{SUMS} lists {sorted(listed)}, not every other file of the archive")
    for name, digest in sorted(listed.items()):
        if name in files and hashlib.sha256(files[name]).hexdigest() != digest:
            failures.append(f"{SUMS}: {name} does not have the listed digest {digest}")
    return failures


def check_line_ends(files):
    """Every text file, that is every file but the module, in CRLF lines."""
    failures = []
    for name, data in sorted(files.items()):
        bare = data.replace(b"\r\n", b"")
        if name != MODULE and (b"\n" in bare or b"\r" in bare or not data.endswith(b"\r\n")):
            failures.append(f"{name} has a line that does not end in CRLF "
                            "(older Notepad shows such a file as one line)")
    return failures


def check_digest_file(archive, digest_file):
    """The archive's digest beside it, as sha256sum writes it and checks it."""
    if not digest_file.exists():
        return [f"{digest_file.name} is missing beside the archive"]
    text = digest_file.read_bytes().decode("utf-8", "replace")
    line = DIGEST_LINE.fullmatch(text)
    if not line or line.group(2) != archive.name:
        return [f"{digest_file.name} holds {text!r}, not sha256sum's one line 'DIGEST  {archive.name}' and LF"]
    if line.group(1) != hashlib.sha256(archive.read_bytes()).hexdigest():
        return [f"{digest_file.name} gives {line.group(1)}, which is not the archive's digest"]
    verify = subprocess.run(["sha256sum", "--check", "--strict", digest_file.name], cwd=archive.parent,
                            capture_output=True, text=True)
    if verify.returncode != 0:
        return [f"`sha256sum --check {digest_file.name}` fails: {(verify.stdout + verify.stderr).strip()}"]
    return []


def check_install(install, version, module):
    """INSTALL.txt naming the archive's version and no other: a version-like
    text it quotes must be one the module itself carries (its fixed labels),
    in UTF-16 as resources hold texts."""
    failures = []
    text = install.decode("utf-8")
    if f"Trax Tool {version} " not in text or "@VERSION@" in text:
        failures.append(f"INSTALL.txt does not name version {version}")
    unquoted = QUOTED.sub(lambda quoted: "" if quoted.group(1).encode("utf-16-le") in module else quoted.group(0), text)
    for named in sorted(set(VERSION_LIKE.findall(unquoted)) - {version}):
        failures.append(f"INSTALL.txt names the version {named!r}, which is neither the archive's {version} nor, "
                        "in quotes, a text the module carries")
    return failures


def check_texts(files, version):
    """What a user reads in the unpacked archive: the sums, the line ends, INSTALL.txt."""
    return check_sums(files) + check_line_ends(files) + check_install(files["INSTALL.txt"], version, files[MODULE])


def check_archive(args, archive, files):
    digest_file = Path(args.dist) / make_dist.digest_name(args.version)
    failures = check_digest_file(archive, digest_file) + check_texts(files, args.version)
    packed_now = make_dist.contents(args.version, args.module)
    for name in sorted(FILES):
        if files[name] != packed_now[name]:
            failures.append(f"the archive's {name} is not what make_dist.py packs from the shipped module and the "
                            "sources now (`make dist` packs it again)")
    versions = block_versions(files[MODULE])
    if versions != (args.version, args.version):
        failures.append(f"the module's version block says file and product version {versions}, "
                        f"the project and the archive's name {args.version}")
    with zipfile.ZipFile(archive) as opened:
        stamps = {info.date_time for info in opened.infolist()}
    if len(stamps) != 1:
        failures.append(f"the entries carry different dates: {sorted(stamps)}")
    elif make_dist.archive_bytes(files, calendar.timegm(stamps.pop() + (0, 0, 0))) != archive.read_bytes():
        failures.append("packed again from its own files and date, the archive comes out different")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("dist", "version", "module", "windows", "native", "prefix", "session", "work"):
        parser.add_argument(f"--{option}", required=True)
    args = parser.parse_args()
    archive = Path(args.dist) / make_dist.archive_name(args.version)
    if not archive.exists():
        return skip(f"{archive} is not built (`make dist` builds it)")
    if not Path(args.module).exists():
        return skip(f"{args.module} is not built (`make module` builds it)")
    with zipfile.ZipFile(archive) as opened:
        names = [info.filename for info in opened.infolist()]
        if set(names) != FILES or len(names) != len(FILES):
            wine_check.fail(f"{archive} holds {names}, not {sorted(FILES)}")
        files = {name: opened.read(name) for name in names}
    failures = check_archive(args, archive, files)
    if failures:
        wine_check.fail("\n".join(failures))
    print(f"{archive}: {sorted(FILES)}; its .sha256, sums, line ends, version {args.version} and packing check out")

    # The unpacked module, as a user would install it, under the 32-bit Wine.
    work = Path(args.work).resolve()
    unpacked = work / "unpacked"
    unpacked.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(archive) as opened:
        opened.extractall(unpacked)
    try:
        wine_check.check_prefix(args.prefix, 32)
        wine_check.require_file(args.windows, "the 32-bit Windows substitute host")
        wine_check.fresh_wineserver(args.prefix)
        _, failure = wine_check.play_pair(str(Path(args.native).resolve()), str(Path(args.windows).resolve()),
                                          unpacked / MODULE, 32, str(Path(args.prefix).resolve()),
                                          Path(args.session).resolve(), work)
    except wine_check.Skip as reason:
        return skip(reason)
    if failure:
        wine_check.fail(failure)
    print(f"the unpacked module plays {Path(args.session).name} under 32-bit Wine as the native one does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
