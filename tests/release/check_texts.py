#!/usr/bin/env python3
"""The archive's texts as make_dist.py packs them, and the digest file it
writes beside the archive, checked as release_dist checks a built release,
before any module is built; and those checks on broken copies.

  check_texts.py --version V --resources TraxTool.res --work DIR

The resources stand in for the module: they carry the same texts, the fixed
version labels among them. The archive packed from them goes to DIR, with
each case's digest file beside it.
"""

import argparse
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests" / "release"), str(ROOT / "packaging")]
import check_dist  # noqa: E402
import make_dist  # noqa: E402


# A case's digest file that is right for the case's own archive.
RIGHT = object()


def lf(data):
    return data.replace(b"\r\n", b"\n")


def replaced(files, name, data):
    return {**files, name: data}


def cases(files, version, archive_name):
    """(what, the archive's files, its digest file's text (RIGHT, or None for
    none), a text some failure must hold; None: no failure)"""
    install = files["INSTALL.txt"]
    digest = make_dist.digest_line(make_dist.archive_bytes(files, make_dist.ZIP_EPOCH), archive_name)
    other = "0" * 64 + f"  {archive_name}\n"
    return [
        ("as make_dist.py packs them", files, RIGHT, None),
        ("INSTALL.txt with LF line ends", replaced(files, "INSTALL.txt", lf(install)), RIGHT, "INSTALL.txt has a line"),
        ("INSTALL.txt with one LF line", replaced(files, "INSTALL.txt", install.replace(b"\r\n", b"\n", 1)), RIGHT,
         "INSTALL.txt has a line"),
        ("INSTALL.txt without its last line end", replaced(files, "INSTALL.txt", install[:-2]), RIGHT,
         "INSTALL.txt has a line"),
        ("LICENSE.txt with LF line ends", replaced(files, "LICENSE.txt", lf(files["LICENSE.txt"])), RIGHT,
         "LICENSE.txt has a line"),
        ("SHA256SUMS.txt with LF line ends", replaced(files, "SHA256SUMS.txt", lf(files["SHA256SUMS.txt"])), RIGHT,
         "SHA256SUMS.txt has a line"),
        ("LICENSE.txt changed after its sum was taken", replaced(files, "LICENSE.txt", files["LICENSE.txt"] + b"x\r\n"),
         RIGHT, "LICENSE.txt does not have the listed digest"),
        ("INSTALL.txt naming another version", replaced(files, "INSTALL.txt", install + b"Trax 1.0.0.2\r\n"), RIGHT,
         "'1.0.0.2'"),
        ("INSTALL.txt naming a fixed label outside quotes",
         replaced(files, "INSTALL.txt", install + b"Product version 10, 0, 1, 0\r\n"), RIGHT, "'10, 0, 1, 0'"),
        ("INSTALL.txt quoting a label the module lacks",
         replaced(files, "INSTALL.txt", install + b'The About box says "v 11.0".\r\n'), RIGHT, "'11.0'"),
        ("INSTALL.txt without its version",
         replaced(files, "INSTALL.txt", install.replace(version.encode(), b"@VERSION@")), RIGHT,
         "does not name version"),
        ("no digest file", files, None, "missing beside the archive"),
        ("a digest file of another archive's digest", files, other, "not the archive's digest"),
        ("a digest file in capitals", files, digest.upper().replace(archive_name.upper(), archive_name),
         "sha256sum's"),
        ("a digest file with one space", files, digest.replace("  ", " "), "sha256sum's"),
        ("a digest file with CRLF", files, digest.replace("\n", "\r\n"), "sha256sum's"),
        ("a digest file without its line end", files, digest[:-1], "sha256sum's"),
        ("a digest file naming another file", files, digest.replace(archive_name, "TraxTool.zip"), "sha256sum's"),
    ]


def failures_of(files, digest, version, work):
    archive = work / make_dist.archive_name(version)
    digest_file = work / make_dist.digest_name(version)
    data = make_dist.archive_bytes(files, make_dist.ZIP_EPOCH)
    archive.write_bytes(data)
    digest_file.unlink(missing_ok=True)
    if digest is RIGHT:
        digest = make_dist.digest_line(data, archive.name)
    if digest is not None:
        digest_file.write_bytes(digest.encode())
    return check_dist.check_digest_file(archive, digest_file) + check_dist.check_texts(files, version)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--resources", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    files = make_dist.contents(args.version, args.resources)
    failed = False
    table = cases(files, args.version, make_dist.archive_name(args.version))
    for index, (what, case_files, digest, expected) in enumerate(table):
        failures = failures_of(case_files, digest, args.version, work)
        if expected is None and failures:
            print(f"case {index}, {what}: " + "; ".join(failures))
            failed = True
        elif expected is not None and not any(expected in failure for failure in failures):
            print(f"case {index}, {what}: no failure naming {expected!r} ({failures})")
            failed = True
    if failed:
        return 1
    print(f"{sorted(files)} and the digest file: CRLF lines, sums, version {args.version} and the module's own "
          "labels only, sha256sum's format; every broken copy caught")
    return 0


if __name__ == "__main__":
    sys.exit(main())
