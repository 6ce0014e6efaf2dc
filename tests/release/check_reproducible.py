#!/usr/bin/env python3
"""The shipped module, built again elsewhere, must come out byte for byte.

  check_reproducible.py --source DIR --module TraxTool.aip --work DIR

Copies the sources (without build/ and .git) into WORK/sources, configures a
fresh 32-bit Windows Release build in WORK/out with the i686 toolchain,
builds only the module and compares it with the one `make module` left. The
copy lies at another path and the build runs at another time, so a path or
a date that got into the module shows as a difference.

Exit status 77 (CTest's SKIP_RETURN_CODE) when the module is not built or
the cross compiler is missing; under CI, a failure with the same reason
(tests/skipping.py).
"""

import argparse
import shutil
import struct
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from skipping import skip  # noqa: E402

TOOLCHAIN = "cmake/toolchain-i686-w64-mingw32.cmake"
COMPILER = "i686-w64-mingw32-g++"


def sections(image):
    """(name, file offset, size) of each section of a PE image."""
    header = struct.unpack_from("<I", image, 0x3C)[0]
    count = struct.unpack_from("<H", image, header + 6)[0]
    optional_size = struct.unpack_from("<H", image, header + 20)[0]
    table = header + 24 + optional_size
    found = []
    for index in range(count):
        entry = table + 40 * index
        name = image[entry:entry + 8].rstrip(b"\0").decode(errors="replace")
        size, offset = struct.unpack_from("<II", image, entry + 16)
        found.append((name, offset, size))
    return found


def where(image, offset):
    found = sections(image)
    for name, start, size in found:
        if start <= offset < start + size:
            return f"section {name} +0x{offset - start:x}"
    return "the headers" if offset < min(start for _, start, size in found if size) else "past the sections"


def describe_difference(shipped, rebuilt):
    differing = [i for i in range(min(len(shipped), len(rebuilt))) if shipped[i] != rebuilt[i]]
    lines = [f"sizes {len(shipped)} and {len(rebuilt)}; {len(differing)} differing bytes in the common length"]
    for offset in differing[:8]:
        lines.append(f"  0x{offset:06x} ({where(shipped, offset)}): {shipped[offset]:02x} != {rebuilt[offset]:02x}")
    return "\n".join(lines)


def run(command, what, cwd=None):
    started = time.monotonic()
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    print(f"{what}: {time.monotonic() - started:.1f} s")
    if done.returncode != 0:
        print(f"FAIL: {what} failed ({done.returncode}):\n{done.stdout[-3000:]}\n{done.stderr[-3000:]}")
        sys.exit(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--module", required=True, help="the TraxTool.aip that `make module` built")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    source, module, work = (Path(p).resolve() for p in (args.source, args.module, args.work))
    if not module.exists():
        return skip(f"{module} is not built (`make module` builds it)")
    if shutil.which(COMPILER) is None:
        return skip(f"{COMPILER} is missing (Debian package g++-mingw-w64-i686; `make test` installs it)")
    if work.exists():
        shutil.rmtree(work)
    copy = work / "sources"
    out = work / "out"

    def leave_out(folder, names):
        return {"build", ".git"} & set(names) if Path(folder) == source else set()

    shutil.copytree(source, copy, ignore=leave_out, symlinks=True)
    run(["cmake", "-S", str(copy), "-B", str(out), f"-DCMAKE_TOOLCHAIN_FILE={copy / TOOLCHAIN}",
         "-DCMAKE_BUILD_TYPE=Release"], "configure")
    run(["cmake", "--build", str(out), "--target", "TraxTool", "-j", "2"], "build the module")
    shipped = module.read_bytes()
    rebuilt = (out / "TraxTool.aip").read_bytes()
    if rebuilt != shipped:
        print(f"FAIL: {out / 'TraxTool.aip'} differs from {module}:\n{describe_difference(shipped, rebuilt)}")
        return 1
    print(f"built again from {copy}: {len(rebuilt)} bytes, the same as {module}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
