#!/usr/bin/env python3
"""INSTALL.txt as make_dist.py packs it, checked as release_dist checks the
archive's copy, before any archive is built; and that check on broken copies.

  check_install.py --version V --resources TraxTool.res

The resources stand in for the module: they carry the same texts, the fixed
version labels among them.
"""

import argparse
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests" / "release"), str(ROOT / "packaging")]
import check_dist  # noqa: E402
import make_dist  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--resources", required=True)
    args = parser.parse_args()
    resources = Path(args.resources).read_bytes()
    install = make_dist.contents(args.version, args.resources)["INSTALL.txt"]
    # (what, INSTALL.txt, a text every failure must hold; None: no failure)
    cases = [
        ("as make_dist.py packs it", install, None),
        ("with LF line ends", install.replace(b"\r\n", b"\n"), "CRLF"),
        ("with one LF line", install.replace(b"\r\n", b"\n", 1), "CRLF"),
        ("without its last line end", install[:-2], "CRLF"),
        ("naming another version", install + b"Trax 1.0.0.2\r\n", "'1.0.0.2'"),
        ("naming a fixed label outside quotes", install + b"Product version 10, 0, 1, 0\r\n", "'10, 0, 1, 0'"),
        ("quoting a label the module lacks", install + b'The About box says "v 11.0".\r\n', "'11.0'"),
        ("without its version", install.replace(args.version.encode(), b"@VERSION@"), "does not name version"),
    ]
    failed = False
    for index, (what, text, expected) in enumerate(cases):
        failures = check_dist.check_install(text, args.version, resources)
        if expected is None and failures:
            print(f"case {index}, INSTALL.txt {what}: " + "; ".join(failures))
            failed = True
        elif expected is not None and not any(expected in failure for failure in failures):
            print(f"case {index}, INSTALL.txt {what}: no failure naming {expected!r} ({failures})")
            failed = True
    if failed:
        return 1
    print(f"INSTALL.txt: CRLF lines, version {args.version} and the module's own labels only; "
          f"{len(cases) - 1} broken copies caught")
    return 0


if __name__ == "__main__":
    sys.exit(main())
