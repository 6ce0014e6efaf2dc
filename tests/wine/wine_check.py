#!/usr/bin/env python3
"""The Windows builds of the substitute host and module, run under Wine.

  wine_check.py prefix   --prefix DIR
  wine_check.py sessions --prefix DIR --bits 32|64 --native SIMHOST --windows SIMHOST.EXE
                         --module TraxTool.aip --out DIR SESSIONS_DIR...
  wine_check.py screens  --prefix DIR --bits 32|64 --windows SIMHOST.EXE --module TraxTool.aip
                         --out DIR --work DIR --about SESSION --error SESSION
  wine_check.py sweep    --prefix DIR --bits 32|64 --native SIMHOST --windows SIMHOST.EXE
                         --module TraxTool.aip --out DIR SESSIONS_DIR...
  wine_check.py hostile  --prefix DIR --bits 32|64 --windows SIMHOST.EXE --module TraxTool.aip
                         --generator HOSTILE_MODULE --base TraxTool.res --out DIR CASE...

`prefix` makes the throwaway Wine prefix the other commands share (wineboot,
once; a prefix made by the same Wine is reused). It serves both loaders:
32-bit programs run under /usr/lib/wine/wine, 64-bit ones under
/usr/lib/wine/wine64. `sessions` plays each session through the native
simhost and through simhost.exe with the given module under Wine and
requires the same report: cursor ids per move, drawn lines to the last bit,
box texts. `screens` shows the real About and error boxes on an Xvfb screen
and checks each screenshot for a box on the ground. `sweep` runs `--sweep`
over each session with the native simhost and with simhost.exe and the module
under Wine: both keep the failure rule and write the same transcript, byte
for byte. `hostile` has the native hostile_module (tests/hostile) write each
named hostile module file and runs simhost.exe on it, within the address
space of a Windows program of its kind: a module (.dll) as --module, a
resource file beside the real module as --resources. Each ends with the
status the generator names, and a refused one with "simhost: FILE: reason"
and no picture.

Exit status 77 (CTest's SKIP_RETURN_CODE) when something outside the project
is missing: Wine, a kernel that runs its 32-bit loader, a working wineboot,
an X server, ImageMagick, or the Windows build that `make module` makes.
Under CI that is a failure, with the same reason (tests/skipping.py).
"""

import argparse
import difflib
import errno
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from skipping import skip  # noqa: E402

# The loader for each kind of Windows program, and the Debian package that has it.
WINE = {32: Path("/usr/lib/wine/wine"), 64: Path("/usr/lib/wine/wine64")}
WINE_PACKAGE = {32: "wine32:i386", 64: "wine64"}
# One wineserver serves the prefix's 32-bit and 64-bit programs alike.
WINESERVER = Path("/usr/lib/wine/wineserver64")
READY = ".trax-prefix"  # inside the prefix: the Wine version that made it, and how
# Wine's font of window glyphs (Debian package fonts-wine). This Wine does not
# look in the folder it is installed to, so the prefix gets a copy; without it
# a caption's close button shows the letter that stands for the glyph.
GLYPH_FONT = Path("/usr/share/wine/fonts/marlett.ttf")
# Windows on an X display when there is one, else in memory (Wine's null
# driver), so that real boxes open without an X server too.
GRAPHICS = "x11,null"
# A check is judged by what the programs printed; its timeouts only stop a
# hang, so each lies far past what a machine busy beside a build needs, which
# under qemu is several times the quiet figure given beside it.
WINE_RUN_TIMEOUT = 600  # s for one run of simhost.exe (about 20 s under qemu on a quiet machine)
WINE_TOOL_TIMEOUT = 300  # s for wineserver's and Wine's quick commands (seconds each)


class Skip(Exception):
    """Something outside the project is missing; the reason is printed."""


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wine_env(prefix, display=None):
    env = dict(os.environ)
    env["WINEPREFIX"] = str(prefix)
    env["WINEDEBUG"] = "-all"
    # No runtime installers on the first start: they would wait for a click.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    # Where the kernel runs no 32-bit code and qemu-i386 runs the 32-bit
    # loader (scripts/ensure-win32), a 2 GiB address space, as 32-bit Windows
    # gives a program, spares Wine's start-up a scan of 4 GiB of pages (a
    # minute per program). Elsewhere nothing reads it.
    env["QEMU_RESERVED_VA"] = "0x81000000"
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if display is not None:
        env["DISPLAY"] = display
    return env


def windows_path(path):
    """Wine's drive Z: is the root of the Unix file system."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def start_wine(command, env, cwd=None):
    """Starts a Wine program with its output going to files, not pipes: the
    Wine services a program starts keep its handles open long after it
    ended, and a pipe would not reach its end until they go."""
    out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
    return process, out, err


def finish_wine(started, timeout):
    """Waits for a program of start_wine; its status and both outputs as text."""
    process, out, err = started
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise
    texts = []
    for f in (out, err):
        f.seek(0)
        texts.append(f.read().decode("utf-8", errors="replace"))
        f.close()
    return subprocess.CompletedProcess(process.args, process.returncode, texts[0], texts[1])


def run_wine(command, env, cwd=None, timeout=WINE_RUN_TIMEOUT):
    return finish_wine(start_wine(command, env, cwd), timeout)


def wine_version(bits):
    """The version the loader for `bits`-bit programs reports, or Skip with
    the reason it cannot run."""
    loader = WINE[bits]
    if not loader.exists():
        raise Skip(f"{loader} is missing (Debian package {WINE_PACKAGE[bits]}; `make test` installs it)")
    try:
        run = subprocess.run([str(loader), "--version"], env=wine_env("/nonexistent"), capture_output=True,
                             text=True, timeout=WINE_TOOL_TIMEOUT)
    except OSError as error:
        if error.errno == errno.ENOEXEC:
            raise Skip(f"this kernel does not run {bits}-bit programs such as {loader} ({error.strerror}); "
                       "scripts/ensure-win32, run as root by `make test`, has qemu-i386 run them")
        raise Skip(f"{loader} cannot start: {error}")
    if run.returncode != 0:
        raise Skip(f"{loader} --version failed: {run.stderr.strip()}")
    return run.stdout.strip()


def wait_for_wineserver(prefix, timeout=WINE_TOOL_TIMEOUT):
    """Waits until every Wine process of the prefix has ended."""
    if WINESERVER.exists():
        subprocess.run([str(WINESERVER), "-w"], env=wine_env(prefix), timeout=timeout)


def fresh_wineserver(prefix, display=None):
    """Ends what is left of earlier runs in the prefix (a wineserver that is
    about to exit stalls the next start), then starts the prefix's wineserver
    to stay 10 s after its last process, so that the runs that follow skip
    its start-up (2 s each)."""
    if not WINESERVER.exists():
        return
    env = wine_env(prefix, display)
    subprocess.run([str(WINESERVER), "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=WINE_TOOL_TIMEOUT)
    subprocess.run([str(WINESERVER), "-w"], env=env, timeout=WINE_TOOL_TIMEOUT)
    # Its own output nowhere: a daemon holding the test's output open would
    # keep CTest waiting until it exits.
    subprocess.run([str(WINESERVER), "-p10"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=WINE_TOOL_TIMEOUT)


def prefix_stamp():
    """What made the prefix: the 64-bit Wine, and the 32-bit one when it runs
    (wineboot then fills the prefix's 32-bit half too)."""
    try:
        loader32 = wine_version(32)
    except Skip:
        loader32 = "none"
    return f"{wine_version(64)}; 32-bit {loader32}; graphics {GRAPHICS}"


def check_prefix(prefix, bits):
    """The prefix that `prefix` made, ready for `bits`-bit programs, or Skip
    with the reason it is not."""
    wine_version(bits)
    marker = Path(prefix) / READY
    if not marker.exists():
        raise Skip(f"no Wine prefix at {prefix}: the wine_prefix test made none (see its output)")
    if marker.read_text().strip() != prefix_stamp():
        raise Skip(f"the Wine prefix at {prefix} was made by another Wine; the wine_prefix test renews it")


def add_glyph_font(prefix):
    if not GLYPH_FONT.exists():
        print(f"note: {GLYPH_FONT} is missing (Debian package fonts-wine): window glyphs show as letters")
        return
    fonts = Path(prefix) / "drive_c" / "windows" / "Fonts"
    fonts.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(GLYPH_FONT, fonts / GLYPH_FONT.name)


def make_prefix(args):
    stamp = prefix_stamp()
    prefix = Path(args.prefix)
    marker = prefix / READY
    if marker.exists() and marker.read_text().strip() == stamp:
        add_glyph_font(prefix)
        print(f"reusing the Wine prefix {prefix} ({stamp})")
        return 0
    if prefix.exists():
        shutil.rmtree(prefix)
    prefix.parent.mkdir(parents=True, exist_ok=True)
    started = time.monotonic()
    try:
        run = run_wine([str(WINE[64]), "wineboot", "--init"], wine_env(prefix), timeout=args.timeout)
        wait_for_wineserver(prefix, timeout=args.timeout)
        if run.returncode != 0 or not (prefix / "system.reg").exists():
            raise Skip(f"wineboot failed (status {run.returncode}): {run.stderr.strip()[-2000:]}")
        graphics = run_wine([str(WINE[64]), "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics", "/d",
                             GRAPHICS, "/f"], wine_env(prefix), timeout=args.timeout)
        wait_for_wineserver(prefix, timeout=args.timeout)
    except subprocess.TimeoutExpired:
        raise Skip(f"wineboot did not finish within {args.timeout} s")
    if graphics.returncode != 0:
        raise Skip(f"the prefix's display drivers could not be set: {graphics.stderr.strip()[-2000:]}")
    add_glyph_font(prefix)
    marker.write_text(stamp + "\n")
    print(f"made the Wine prefix {prefix} ({stamp}) in {time.monotonic() - started:.1f} s")
    return 0


def require_file(path, what):
    if not Path(path).exists():
        raise Skip(f"{path} is not built ({what}; `make module` builds it)")


def report_lines(text):
    return [line.rstrip("\r") for line in text.splitlines()]


def session_files(folders):
    """The *.session files of `folders`, which write files named by them."""
    sessions = []
    for folder in folders:
        found = sorted(Path(folder).glob("*.session"))
        if not found:
            fail(f"no sessions in {folder}")
        sessions += found
    names = [session.stem for session in sessions]
    if len(set(names)) != len(names):
        fail(f"two sessions of the same name would write the same files: {sorted(names)}")
    return sessions


def play_pair(native, windows, module, bits, prefix, session, out):
    """Plays `session` through the native simhost and through `windows` with
    `module` under the `bits`-bit Wine; writes both reports into `out`.
    Returns the native report's lines and what went wrong, or None."""
    name = session.stem
    # Both runs start in the session's folder and name it alike, so the
    # report's FILE:LINE places agree.
    run = subprocess.run([native, "--machine", "--svg", str((out / f"{name}.native.svg").resolve()), session.name],
                         cwd=session.parent, capture_output=True, text=True, timeout=120)
    started = time.monotonic()
    try:
        wine = run_wine([str(WINE[bits]), windows, "--module", windows_path(module), "--machine",
                         "--svg", windows_path(out / f"{name}.wine.svg"), session.name],
                        wine_env(prefix), cwd=session.parent)
    except subprocess.TimeoutExpired:
        return [], f"{session}: simhost.exe did not finish within {WINE_RUN_TIMEOUT} s under Wine"
    print(f"{session}: native status {run.returncode}, {bits}-bit Wine status {wine.returncode} "
          f"({time.monotonic() - started:.1f} s)")
    if run.returncode != 0:
        return [], f"{session}: the native simhost failed ({run.returncode}): {run.stderr.strip()}"
    if wine.returncode != 0:
        return [], f"{session}: simhost.exe failed under Wine ({wine.returncode}): {wine.stderr.strip()[-2000:]}"
    expected = report_lines(run.stdout)
    got = report_lines(wine.stdout)
    (out / f"{name}.native.txt").write_text("\n".join(expected) + "\n")
    (out / f"{name}.wine.txt").write_text("\n".join(got) + "\n")
    if got != expected:
        diff = "\n".join(difflib.unified_diff(expected, got, "native", "Wine", lineterm="", n=2))
        return expected, f"{session}: the reports differ\n{diff}"
    if not any(line.startswith("summary ") for line in expected):
        return expected, f"{session}: the report has no summary line"
    return expected, None


# What the sessions together must show, or an equal pair of reports would
# prove little: lines drawn, each of the three cursors, both boxes.
MUST_SHOW = (("a drawn line", "line ", ""), ("the plain cursor", "cursor ", " 16000"),
             ("the anchor cursor", "cursor ", " 16002"), ("the segment cursor", "cursor ", " 16001"),
             ("the About box", 'box "About Dialog"', ""), ("an error box", 'box "Error Dialog"', ""))


def start_pairs(args):
    """Checks what the native and Windows runs of `args` need and readies the
    prefix; returns the sessions and the folder their outputs go to."""
    check_prefix(args.prefix, args.bits)
    require_file(args.windows, "the Windows substitute host")
    require_file(args.module, f"the {args.bits}-bit Windows module")
    sessions = session_files(args.sessions)
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    fresh_wineserver(args.prefix)
    return sessions, out


def play_sessions(args):
    sessions, out = start_pairs(args)
    seen = []  # every report line of the native runs
    failures = []
    for session in sessions:
        expected, failure = play_pair(args.native, args.windows, args.module, args.bits, args.prefix, session, out)
        seen += expected
        if failure:
            failures.append(failure)
    for what, start, end in MUST_SHOW:
        if not failures and not any(line.startswith(start) and line.endswith(end) for line in seen):
            failures.append(f"no session showed {what}: the comparison would prove less than it claims")
    if failures:
        fail("\n".join(failures))
    print(f"{len(sessions)} sessions: the {args.bits}-bit Windows module under Wine reports exactly what the native "
          "one does")
    return 0


# --- Fault sweeps ---

SWEEP_TIMEOUT = 600  # s for one session's sweep under Wine (under qemu the About box's takes about 45 s)


def sweep_pair(args, session, out):
    """Sweeps `session` with the native simhost and with simhost.exe and the
    module under Wine; writes both transcripts into `out`. Returns what went
    wrong, or None."""
    name = session.stem
    run = subprocess.run([args.native, "--sweep", session.name], cwd=session.parent, capture_output=True,
                         timeout=SWEEP_TIMEOUT)
    started = time.monotonic()
    try:
        wine = run_wine([str(WINE[args.bits]), args.windows, "--module", windows_path(args.module), "--sweep",
                         session.name], wine_env(args.prefix), cwd=session.parent, timeout=SWEEP_TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"{session}: simhost.exe --sweep did not finish within {SWEEP_TIMEOUT} s under Wine"
    native = run.stdout.decode("utf-8", errors="replace")
    (out / f"{name}.native.txt").write_bytes(run.stdout)
    (out / f"{name}.wine.txt").write_bytes(wine.stdout.encode("utf-8"))
    lines = native.split("\n")
    print(f"{session}: {lines[0]}; native status {run.returncode}, {args.bits}-bit Wine status {wine.returncode} "
          f"({time.monotonic() - started:.1f} s)")
    if run.returncode != 0:
        return (f"{session}: the native sweep failed ({run.returncode}): "
                f"{run.stderr.decode(errors='replace').strip()}\n{native[-2000:]}")
    if wine.returncode != 0:
        return f"{session}: the sweep failed under Wine ({wine.returncode}): {wine.stderr.strip()[-2000:]}\n" \
               f"{wine.stdout[-2000:]}"
    if wine.stdout != native:
        got = wine.stdout.split("\n")
        diff = list(difflib.unified_diff(lines, got, "native", "Wine", lineterm="", n=1))
        ends = " (only in their line ends)" if wine.stdout.replace("\r\n", "\n") == native else ""
        return f"{session}: the transcripts differ{ends}\n" + "\n".join(diff[:60])
    return None


def sweep_sessions(args):
    sessions, out = start_pairs(args)
    failures = [failure for failure in (sweep_pair(args, session, out) for session in sessions) if failure]
    if failures:
        fail("\n".join(failures))
    print(f"{len(sessions)} sessions swept: every run of the {args.bits}-bit Windows module under Wine keeps the "
          "failure rule, and the transcripts are the native ones byte for byte")
    return 0


# --- Hostile module files ---

HOSTILE_TIMEOUT = 300  # s for one file under Wine (simhost.exe starts in about 20 s under qemu)


def hostile_run(args, case, out):
    """Writes hostile file `case` and runs simhost.exe on it; returns what went wrong, or None."""
    listed = subprocess.run([args.generator, "--list"], capture_output=True, text=True, timeout=60)
    names = dict(line.split("\t") for line in listed.stdout.splitlines())
    if case not in names:
        return f"{case}: no such hostile file (hostile_module --list: {sorted(names)})"
    path = out / f"{case}-{names[case]}"
    made = subprocess.run([args.generator, case, str(path), args.base], capture_output=True, text=True,
                          timeout=300)
    if made.returncode != 0:
        return f"{case}: hostile_module failed: {made.stderr.strip()}"
    status, expected = made.stdout.rstrip("\n").split("\t", 1)
    picture = out / f"{case}.svg"
    if picture.exists():
        picture.unlink()
    given = ["--module", windows_path(path)] if path.suffix == ".dll" else \
        ["--module", windows_path(args.module), "--resources", windows_path(path)]
    started = time.monotonic()
    try:
        wine = run_wine([str(WINE[args.bits]), args.windows, *given, "--svg", windows_path(picture)],
                        wine_env(args.prefix), cwd=out, timeout=HOSTILE_TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"{case}: simhost.exe did not finish within {HOSTILE_TIMEOUT} s under Wine"
    err = report_lines(wine.stderr)
    print(f"{case}: {args.bits}-bit Wine status {wine.returncode} ({time.monotonic() - started:.1f} s): "
          f"{err[0] if err else ''}")
    if wine.returncode != int(status):
        return f"{case}: status {wine.returncode}, not {status}:\n{wine.stderr.strip()[-2000:]}"
    if int(status) == 0:
        if expected not in wine.stdout:
            return f"{case}: the report does not say {expected!r}:\n{wine.stdout[-2000:]}"
        return None
    start = f"simhost: {windows_path(path)}: {expected}"
    if len(err) != 1 or not err[0].startswith(start):
        return f"{case}: the message is not one line starting {start!r}:\n{wine.stderr.strip()[-2000:]}"
    if picture.exists():
        return f"{case}: a refused file left {picture} behind"
    return None


def hostile_files(args):
    check_prefix(args.prefix, args.bits)
    require_file(args.windows, "the Windows substitute host")
    require_file(args.module, f"the {args.bits}-bit Windows module")
    require_file(args.generator, "the native hostile_module (the native build makes it)")
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    fresh_wineserver(args.prefix)
    failures = [failure for failure in (hostile_run(args, case, out) for case in args.cases) if failure]
    if failures:
        fail("\n".join(failures))
    print(f"{len(args.cases)} hostile files: the {args.bits}-bit simhost.exe ends each as the native one does")
    return 0


# --- Screenshots of the real boxes ---

SCREEN = (800, 600)


class Xvfb:
    """An X server of its own on a free display, for one test."""

    def __init__(self):
        if shutil.which("Xvfb") is None:
            raise Skip("Xvfb is missing (Debian package xvfb; `make test` installs it)")
        read_end, write_end = os.pipe()
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 1)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.stop()
            self.log.seek(0)
            raise Skip(f"Xvfb did not start: {self.log.read().decode(errors='replace')[-1000:]}")
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def capture(display, path):
    """The whole screen as (width, height, RGB bytes), through ImageMagick's import."""
    run = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", f"ppm:{path}"],
                         capture_output=True, timeout=60)
    if run.returncode != 0:
        return None
    data = Path(path).read_bytes()
    fields = []
    at = 0
    while len(fields) < 4:  # P6, width, height, maximum
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        return None
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at:at + width * height * 3]


def write_png(path, width, height, rgb):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def find_box(width, height, rgb):
    """The bounding box of what differs from the ground (the colour of the
    bottom right corner), its share of differing pixels and its colours."""
    ground = rgb[-3:]
    left, top, right, bottom = width, height, -1, -1
    for y in range(height):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        if row == ground * width:
            continue
        xs = [x for x in range(width) if row[x * 3:x * 3 + 3] != ground]
        left, right = min(left, xs[0]), max(right, xs[-1])
        top, bottom = min(top, y), y
    if right < 0:
        return None
    colours = set()
    differing = 0
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            pixel = rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]
            colours.add(pixel)
            differing += pixel != ground
    area = (right - left + 1) * (bottom - top + 1)
    return {"left": left, "top": top, "width": right - left + 1, "height": bottom - top + 1,
            "share": differing / area, "colours": len(colours)}


def big_enough(box):
    return box is not None and box["width"] >= 100 and box["height"] >= 50


def shoot_box(args, xvfb, session, name):
    """Plays `session` with its boxes held up; returns the failures seen."""
    out = Path(args.out)
    work = Path(args.work)
    env = wine_env(args.prefix, display=xvfb.display)
    # A desktop of its own, drawn by Wine (caption and frame included) on the X screen.
    # Wine's 64-bit explorer starts simhost.exe through the loader its kind needs.
    # The box stays up until this file exists: it is made once the picture is taken.
    pictured = work / f"{name}.pictured"
    pictured.unlink(missing_ok=True)
    command = [str(WINE[64]), "explorer", f"/desktop=TraxScreens,{SCREEN[0]}x{SCREEN[1]}",
               windows_path(args.windows), "--module", windows_path(args.module),
               "--ok-when", windows_path(pictured), "--machine",
               "--svg", windows_path(work / f"{name}.svg"), session.name]
    started = time.monotonic()
    started_wine = start_wine(command, env, cwd=session.parent)
    player = started_wine[0]
    shot = None
    ppm = work / f"{name}.ppm"
    try:
        # Wait for a box on the ground, and for two pictures of it in a row to
        # agree (it is painted), then let the host press OK.
        previous = None
        while time.monotonic() - started < WINE_RUN_TIMEOUT and player.poll() is None:
            screen = capture(xvfb.display, ppm)
            if screen is not None and big_enough(find_box(*screen)):
                if screen == previous:
                    shot = screen
                    break
                previous = screen
            time.sleep(0.3)
        pictured.touch()
        finished = finish_wine(started_wine, timeout=WINE_RUN_TIMEOUT)
        stdout, stderr = finished.stdout, finished.stderr
    except subprocess.TimeoutExpired:
        return [f"{session.name}: simhost.exe did not finish under Wine"]
    failures = []
    if shot is None:
        failures.append(f"{session.name}: no box appeared on the screen within "
                        f"{time.monotonic() - started:.0f} s (status {player.returncode}; {stderr.strip()[-1000:]})")
        return failures
    width, height, rgb = shot
    picture = out / f"{name}.png"
    write_png(picture, width, height, rgb)
    box = find_box(width, height, rgb)
    print(f"{session.name}: {picture} ({width} x {height}); the box: {box}")
    if player.returncode != 0:
        failures.append(f"{session.name}: simhost.exe ended with status {player.returncode}: {stderr.strip()[-1000:]}")
    if not any(line.startswith("box ") and " result 1" in line for line in report_lines(stdout)):
        failures.append(f"{session.name}: no box closed with OK in the report:\n{stdout}")
    if len(set(rgb[i:i + 3] for i in range(0, len(rgb), 3 * 97))) < 2:
        failures.append(f"{picture}: the screen is one colour")
    if not big_enough(box) or box["width"] >= width or box["height"] >= height:
        failures.append(f"{picture}: no box-sized area stands out from the ground: {box}")
    elif box["share"] < 0.5 or box["colours"] < 3:
        failures.append(f"{picture}: the box's area is mostly ground or flat ({box['colours']} colours, "
                        f"{box['share']:.0%} differs from the ground)")
    return failures


def take_screens(args):
    check_prefix(args.prefix, args.bits)
    require_file(args.windows, "the Windows substitute host")
    require_file(args.module, f"the {args.bits}-bit Windows module")
    if shutil.which("import") is None:
        raise Skip("ImageMagick's import is missing (Debian package imagemagick; `make test` installs it)")
    Path(args.out).mkdir(parents=True, exist_ok=True)
    Path(args.work).mkdir(parents=True, exist_ok=True)
    xvfb = Xvfb()
    failures = []
    try:
        # Not the desktop of earlier headless runs: this one is drawn on the X screen.
        fresh_wineserver(args.prefix, xvfb.display)
        for session, name in ((Path(args.about), "about-box"), (Path(args.error), "error-box")):
            failures += shoot_box(args, xvfb, session, name)
    finally:
        if WINESERVER.exists():
            subprocess.run([str(WINESERVER), "-k"], env=wine_env(args.prefix), timeout=WINE_TOOL_TIMEOUT)
        xvfb.stop()
    if failures:
        fail("\n".join(failures))
    print(f"the real About and error boxes, pictured in {args.out}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("prefix")
    p.add_argument("--prefix", required=True)
    # wineboot takes about a minute under qemu (45 s on 2 busy cores).
    p.add_argument("--timeout", type=int, default=900)
    s = sub.add_parser("sessions")
    c = sub.add_parser("screens")
    w = sub.add_parser("sweep")
    h = sub.add_parser("hostile")
    for command in (s, c, w, h):
        command.add_argument("--prefix", required=True)
        command.add_argument("--bits", type=int, choices=sorted(WINE), required=True,
                             help="which Wine loader runs simhost.exe")
        command.add_argument("--windows", required=True, help="simhost.exe")
        command.add_argument("--module", required=True, help="the TraxTool.aip it loads")
    for command in (s, w):
        command.add_argument("--native", required=True)
        command.add_argument("--out", required=True)
        command.add_argument("sessions", nargs="+", help="the folders whose *.session files are played")
    c.add_argument("--out", required=True, help="where the screenshots go")
    c.add_argument("--work", required=True, help="a folder for the runs' other files")
    c.add_argument("--about", required=True)
    c.add_argument("--error", required=True)
    h.add_argument("--generator", required=True, help="the native hostile_module")
    h.add_argument("--base", required=True, help="the module's resources the generator starts from (TraxTool.res)")
    h.add_argument("--out", required=True, help="where the files and the runs' pictures go")
    h.add_argument("cases", nargs="+", help="hostile_module's names of the files to try")
    args = parser.parse_args()
    # Every path absolute: the runs start in other folders, and Wine wants it so.
    for key in ("prefix", "native", "windows", "module", "out", "work", "about", "error", "generator", "base"):
        if getattr(args, key, None) is not None:
            setattr(args, key, str(Path(getattr(args, key)).resolve()))
    if getattr(args, "sessions", None) is not None:
        args.sessions = [str(Path(folder).resolve()) for folder in args.sessions]
    try:
        if args.command == "prefix":
            return make_prefix(args)
        if args.command == "screens":
            return take_screens(args)
        if args.command == "sweep":
            return sweep_sessions(args)
        if args.command == "hostile":
            return hostile_files(args)
        return play_sessions(args)
    except Skip as reason:
        return skip(reason)


if __name__ == "__main__":
    sys.exit(main())
