#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How upright tiltor-cli leaves the verticals of real buildings.

Builds a set of building scenes from freely licensed photographs that Debian packages ship
(opencv-doc: Apache-2.0 AND BSD-3-Clause, see /usr/share/doc/opencv-doc/copyright;
palapeli-data: the castle by Eric Pouhier under the GFDL, see the .desktop file beside the
picture; lifeograph: the street under the GPL-3+, see /usr/share/doc/lifeograph/copyright), each as taken and narrowed at
the top by 4 % and 8 % of its width (a camera tilted upwards), corrects every picture with
tiltor-cli with and without --no-refine, and measures the residual tilt: the median
absolute angle from vertical of the long, nearly vertical segments that OpenCV's line
segment detector finds in the corrected picture. It is measured twice, with "long" meaning
at least 5 % and at least 8 % of the picture's height: on pictures of a few hundred pixels,
a segment of 5 % of the height is 20 to 50 px long, and the detector's end points alone
make its angle uncertain by about a degree. Half of the scenes serve for tuning, the other
half for the report.

With --floor, the script also searches, for each refined picture, the extra rotation (up to
0.8° either way) and extra keystone (up to 4 % of narrowing either way) that give the
segments found in it the least residual, and prints that least residual: the best any
correction of the same kind (rotation and keystone) could score on the measure, found with
the measure's own segments. Where it is above a target, no such correction meets it.

With --framed (or --only-framed, which skips everything else), the script also corrects
every scene with blank corners: with a white and a black frame as a scan has, keystoned by
4 % and 8 % with the corners left white or black instead of cut off, and corrected twice (the
refined result of the 8 % picture, saved untrimmed, corrected again). Each is measured,
with the scenes without corners beside them, by a measure that the fill cannot mislead:
the median absolute angle from vertical of the segments at least 5 % of the height long
and within 15 degrees of vertical, over the whole picture but for a 3-px band along the
edge of every uniform fill that reaches the picture's border. It prints whether the
refinement ever leaves a picture more than 0.05 degrees worse than the estimate alone.

Usage: /usr/bin/python3 straightness.py [BUILD_DIR] [--keep DIR] [--half tune|report] [--no-timing] [--floor]
                                        [--framed | --only-framed]
Needs python3-opencv, opencv-doc, palapeli-data and lifeograph (scripts/install-deps.sh --bench).
"""
import json
import resource
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np

OPENCV = "/usr/share/doc/opencv-doc/examples"
PUZZLES = "/usr/share/palapeli/collection"
# (name, file, half): "tune" scenes were used to choose the refinement's constants,
# "report" scenes only to measure it. Every scene is at least 400 px high: the two smaller
# building photographs of opencv-doc (reg/home.png, 256 x 256, and data/home.jpg,
# 512 x 384) give a handful of segments of 13 to 40 px, whose angles say more about the
# detector than about the correction. The bridge of the puzzle collection is left out too:
# the faces of its towers lean inwards as built, so they are no verticals to measure.
SCENES = [
    ("hotel", f"{OPENCV}/data/building.jpg", "tune"),
    ("beguinage-a", f"{OPENCV}/data/leuvenA.jpg", "tune"),
    ("pub", f"{OPENCV}/text/scenetext06.jpg", "tune"),
    ("street", "/usr/share/net.sourceforge.Lifeograph/backgrounds/street.jpg", "tune"),
    ("beguinage-b", f"{OPENCV}/data/leuvenB.jpg", "report"),
    ("arcade", f"{OPENCV}/text/scenetext03.jpg", "report"),
    ("yard", f"{OPENCV}/text/scenetext04.jpg", "report"),
    ("castle", f"{PUZZLES}/castle-maintenon.jpg", "report"),
]
# Narrowing of the top row, as a fraction of the width.
KEYSTONES = [0.0, 0.04, 0.08]
# Segments count when at least this fraction of the picture's height long (two measures) ...
LEAST_SEGMENT_FRACTIONS = (0.05, 0.08)
# ... and within this many degrees of vertical.
NEARLY_VERTICAL_DEGREES = 10.0
# The corrected picture's edges, where the renderer fills the corners, are left out.
SIDE_MARGIN = 0.08
TOP_BOTTOM_MARGIN = 0.03


def keystoned(picture, narrowing):
    """The picture with its top row narrowed by `narrowing` of the width, cropped to the
    columns that stay filled in every row."""
    if narrowing == 0:
        return picture
    h, w = picture.shape[:2]
    inset = narrowing * w / 2
    source = np.float32([[0, 0], [w, 0], [w, h], [0, h]])
    target = np.float32([[inset, 0], [w - inset, 0], [w, h], [0, h]])
    warped = cv2.warpPerspective(picture, cv2.getPerspectiveTransform(source, target), (w, h),
                                 flags=cv2.INTER_CUBIC, borderMode=cv2.BORDER_REPLICATE)
    left = int(np.ceil(inset))
    return warped[:, left:w - left]


def nearly_vertical_segments(picture):
    """The nearly vertical LSD segments inside the margins, as rows (x1, y1, x2, y2) in
    pixels from the picture's centre, their lengths, and the picture's height."""
    h, w = picture.shape[:2]
    dx, dy = int(w * SIDE_MARGIN), int(h * TOP_BOTTOM_MARGIN)
    gray = cv2.cvtColor(picture[dy:h - dy, dx:w - dx], cv2.COLOR_BGR2GRAY)
    lines = cv2.createLineSegmentDetector().detect(gray)[0]
    if lines is None:
        return np.zeros((0, 4)), np.zeros(0), h
    ends = lines[:, 0, :].astype(np.float64)
    ends[:, [0, 2]] += dx - w / 2
    ends[:, [1, 3]] += dy - h / 2
    kept = angles_from_vertical(ends) <= NEARLY_VERTICAL_DEGREES
    ends = ends[kept]
    return ends, np.hypot(ends[:, 2] - ends[:, 0], ends[:, 3] - ends[:, 1]), h


def angles_from_vertical(ends):
    return np.degrees(np.arctan2(np.abs(ends[:, 2] - ends[:, 0]), np.abs(ends[:, 3] - ends[:, 1])))


def residual_degrees(picture):
    """For each length of LEAST_SEGMENT_FRACTIONS: the median absolute angle from vertical
    of the nearly vertical LSD segments at least that long (None when there are none), and
    how many there are."""
    ends, lengths, h = nearly_vertical_segments(picture)
    measures = []
    for fraction in LEAST_SEGMENT_FRACTIONS:
        angles = angles_from_vertical(ends[lengths >= fraction * h])
        measures.append((float(np.median(angles)) if len(angles) else None, len(angles)))
    return measures


# The settings file's lines in order (value, then its comment), the defaults but for
# the sixth, "trim pictures", off: the corrected picture keeps its blank corners.
UNTRIMMED_SETTINGS = "\n".join(f"{value}\t{comment}" for value, comment in [
    (30, "red"), (59, "green"), (11, "blue"), (10, "number of orientation segments"), (1, "preprocessing"),
    (0, "trim pictures"), (1, "bicubic resampling"), (0, "minimum line length (0: automatic selection)"),
    (3, "minimum line contrast"), (0, "minimum region size (should be 2 x minimum line length)"),
    (0, "type of neighborhood"), (100, "JPEG quality"), (1, "type of result"), (1, "sharpen "),
    (1, "amount of correction"), (1.3, "sharpen parameter"), (1.5, "minimum gradient magnitude"),
    (0.6, "minimum region support"), (0.5, "maximum tangential deviation"), (1, "correct rotations"),
    (1, "rely on EXIF orientation tag"), (0.0, "distortion parameter"), (28, "default focal length"),
    ("", "suffix added to the filename"), (0, "show grid"), (1, "use EXIF date"),
    (0, "parameter for horizontal resolution")]) + "\n"


def correct(cli, picture, folder, refine, trim=True):
    settings = os.path.join(folder, "empty.ini" if trim else "untrimmed.ini")
    with open(settings, "w") as f:
        f.write("" if trim else UNTRIMMED_SETTINGS)
    out = os.path.join(folder, ("refined" if refine else "estimated") + ("" if trim else "-untrimmed"))
    shutil.rmtree(out, ignore_errors=True)  # the program keeps existing files; a rerun with --keep must not
    command = [cli, "--json", "--types", "jpg", "--suffix", "", "--jobs", "1", "--settings", settings, "--out", out]
    if not refine:
        command.append("--no-refine")
    start = time.perf_counter()
    done = subprocess.run(command + [picture], capture_output=True, text=True)
    seconds = time.perf_counter() - start
    record = json.loads(done.stdout.strip().splitlines()[-1]) if done.stdout.strip() else {}
    if not record.get("outputs"):
        return None, record, seconds
    return cv2.imread(record["outputs"][0]), record, seconds


def cpu_seconds(command):
    """Processor time (user and system) that one run of the command takes."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, capture_output=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def time_refinement(cli, work, runs=3):
    """What the refinement adds to a 12 MP picture: the least processor time of `runs`
    corrections with and without it (processor time, so that other work on the machine
    counts as little as possible)."""
    # A mosaic of the scenes, each keystoned by 4 %, 4 across and 3 down: a 12 MP picture
    # with as many lines as a detailed photograph of a building has.
    tiles = []
    for i in range(12):
        photo = cv2.imread(SCENES[i % len(SCENES)][1])
        tiles.append(cv2.resize(keystoned(photo, 0.04), (1060, 944), interpolation=cv2.INTER_CUBIC))
    mosaic = np.vstack([np.hstack(tiles[row * 4:row * 4 + 4]) for row in range(3)])
    picture = os.path.join(work, "twelve-megapixels.jpg")
    cv2.imwrite(picture, mosaic, [cv2.IMWRITE_JPEG_QUALITY, 95])
    settings = os.path.join(work, "empty.ini")
    open(settings, "w").close()
    base = [cli, "--types", "jpg", "--jobs", "1", "--settings", settings, "--out", os.path.join(work, "timing"),
            "--suffix", "_t", picture]
    plain = min(cpu_seconds(base + ["--no-refine"]) for _ in range(runs))
    refined = min(cpu_seconds(base) for _ in range(runs))
    lines = json.loads(subprocess.run(base + ["--json"], capture_output=True, text=True).stdout)["lines"]["usable"]
    print(f"12 MP mosaic (4240 x 2832), processor time of the whole run: without refinement {plain:.2f} s, "
          f"with {refined:.2f} s, added {refined - plain:+.2f} s ({(refined - plain) / refined * 100:+.1f} %), {lines} usable lines")


def corrected_further(ends, height, degrees, keystone):
    """Segment ends (from the picture's centre) turned by `degrees` and then keystoned so
    that the top row widens by about `keystone` of its width against the bottom row."""
    turn = np.radians(degrees)
    cos, sin = np.cos(turn), np.sin(turn)
    moved = np.empty_like(ends)
    for x, y in ((0, 1), (2, 3)):
        turned_x = cos * ends[:, x] - sin * ends[:, y]
        turned_y = sin * ends[:, x] + cos * ends[:, y]
        scale = 1 + keystone * turned_y / height
        moved[:, x], moved[:, y] = turned_x / scale, turned_y / scale
    return moved


def least_residuals(picture):
    """For each measure: the least median of the segments' angles from vertical over extra
    rotations and keystones, with the rotation and keystone that give it. The segments are
    those found in the picture as it is, so that the search moves lines and does not pick
    among them."""
    ends, lengths, height = nearly_vertical_segments(picture)
    least = []
    for fraction in LEAST_SEGMENT_FRACTIONS:
        long_ends = ends[lengths >= fraction * height]
        best = (None, 0.0, 0.0)
        if len(long_ends):
            for degrees in np.arange(-0.8, 0.8001, 0.02):
                for keystone in np.arange(-0.04, 0.04001, 0.002):
                    value = float(np.median(angles_from_vertical(
                        corrected_further(long_ends, height, degrees, keystone))))
                    if best[0] is None or value < best[0]:
                        best = (value, float(degrees), float(keystone))
        least.append(best)
    return least


def print_floor(rows, work):
    """The least residual of every refined picture under any extra rotation and keystone."""
    print("least residual of the refined picture's segments under any extra rotation and keystone "
          "(the best a correction of this kind can score)")
    print(f"{'scene':<13}{'half':<8}{'top':>5}  "
          + "  ".join(f"{f'{f * 100:.0f} %':>29}" for f in LEAST_SEGMENT_FRACTIONS))
    floors = {}
    for row in rows:
        picture = cv2.imread(os.path.join(work, f"{row['scene']}-{int(row['narrowing'] * 100)}", "refined",
                                          f"{row['scene']}.jpg"))
        if picture is None:
            continue
        least = least_residuals(picture)
        for i, (value, _, _) in enumerate(least):
            if value is not None:
                floors.setdefault((row["half"], i), []).append(value)
        cells = [f"{v:6.3f} at {d:+.2f}° {k * 100:+.1f} %" if v is not None else f"{'-':>29}" for v, d, k in least]
        print(f"{row['scene']:<13}{row['half']:<8}{int(row['narrowing'] * 100):>4}%  " + "  ".join(cells))
    for (half, i), values in sorted(floors.items()):
        print(f"{half:<7} least at {LEAST_SEGMENT_FRACTIONS[i] * 100:.0f} %: median {statistics.median(values):.3f}"
              f"  worst {max(values):.3f}")


# ----- pictures with blank corners ---------------------------------------------------------

# The frame of a scan, as a fraction of the picture's width and height on every side.
FRAME_FRACTION = 0.05
# The fill measure: segments at least this fraction of the height long ...
FILL_MEASURE_FRACTION = 0.05
# ... within this many degrees of vertical ...
FILL_MEASURE_DEGREES = 15.0
# ... and outside this band (pixels) along the edge of a fill.
FILL_BAND = 3
# A fill is a flat area (3 x 3 range of gray levels at most this) reaching the border ...
FLAT_RANGE = 3
# ... and covering at least this fraction of the picture.
LEAST_FILL_FRACTION = 0.001
# The refinement may leave a picture at most this many degrees worse than the estimate.
ALLOWED_LOSS = 0.05
WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def framed(picture, colour):
    h, w = picture.shape[:2]
    dy, dx = int(h * FRAME_FRACTION), int(w * FRAME_FRACTION)
    return cv2.copyMakeBorder(picture, dy, dy, dx, dx, cv2.BORDER_CONSTANT, value=colour)


def with_corners(picture, narrowing, colour):
    """The picture with its top row narrowed by `narrowing` of the width, the corners
    left in `colour`."""
    h, w = picture.shape[:2]
    inset = narrowing * w / 2
    source = np.float32([[0, 0], [w, 0], [w, h], [0, h]])
    target = np.float32([[inset, 0], [w - inset, 0], [w, h], [0, h]])
    return cv2.warpPerspective(picture, cv2.getPerspectiveTransform(source, target), (w, h),
                               flags=cv2.INTER_CUBIC, borderMode=cv2.BORDER_CONSTANT, borderValue=colour)


def fill_mask(gray):
    """The flat areas that reach the picture's border and are large enough to be a fill."""
    kernel = np.ones((3, 3), np.uint8)
    flat = (cv2.dilate(gray, kernel) - cv2.erode(gray, kernel) <= FLAT_RANGE).astype(np.uint8)
    count, labels, stats, _ = cv2.connectedComponentsWithStats(flat, connectivity=8)
    h, w = gray.shape
    border = np.unique(np.concatenate([labels[0], labels[-1], labels[:, 0], labels[:, -1]]))
    keep = [label for label in border if label != 0 and stats[label, cv2.CC_STAT_AREA] >= LEAST_FILL_FRACTION * h * w]
    return np.isin(labels, keep).astype(np.uint8)


def fill_aware_residual(picture):
    """The median absolute angle from vertical of the long, nearly vertical segments that
    lie off the band along a fill's edge, and how many there are."""
    gray = cv2.cvtColor(picture, cv2.COLOR_BGR2GRAY)
    h = gray.shape[0]
    band = cv2.dilate(fill_mask(gray), np.ones((2 * FILL_BAND + 1, 2 * FILL_BAND + 1), np.uint8))
    lines = cv2.createLineSegmentDetector().detect(gray)[0]
    if lines is None:
        return None, 0
    ends = lines[:, 0, :].astype(np.float64)
    lengths = np.hypot(ends[:, 2] - ends[:, 0], ends[:, 3] - ends[:, 1])
    kept = (angles_from_vertical(ends) <= FILL_MEASURE_DEGREES) & (lengths >= FILL_MEASURE_FRACTION * h)
    angles = []
    for (x1, y1, x2, y2), angle in zip(ends[kept], angles_from_vertical(ends[kept])):
        along = np.linspace(0, 1, 16)
        xs = np.clip(np.rint(x1 + (x2 - x1) * along).astype(int), 0, gray.shape[1] - 1)
        ys = np.clip(np.rint(y1 + (y2 - y1) * along).astype(int), 0, h - 1)
        if band[ys, xs].mean() < 0.5:
            angles.append(angle)
    return (float(np.median(angles)) if angles else None), len(angles)


def framed_variants(photo):
    """(name, picture) of a scene without corners and with them; "corrected twice" is made
    later from the corrected 8 % picture."""
    yield "no corners", photo
    yield "no corners, top -8 %", keystoned(photo, 0.08)
    yield "white frame", framed(photo, WHITE)
    yield "black frame", framed(photo, BLACK)
    yield "white corners -4 %", with_corners(photo, 0.04, WHITE)
    yield "white corners -8 %", with_corners(photo, 0.08, WHITE)
    yield "black corners -8 %", with_corners(photo, 0.08, BLACK)


def measure_both(cli, picture, folder):
    """The fill-aware residual of the picture corrected without and with the refinement,
    and the refined picture."""
    estimated, _, _ = correct(cli, picture, folder, refine=False)
    refined, _, _ = correct(cli, picture, folder, refine=True)
    return ([fill_aware_residual(c)[0] if c is not None else None for c in (estimated, refined)],
            refined, os.path.join(folder, "refined"))


def print_framed(cli, work, only):
    print(f"residual tilt in degrees by the fill-aware measure (segments >= {FILL_MEASURE_FRACTION * 100:.0f} % "
          f"of the height, within {FILL_MEASURE_DEGREES:.0f} deg of vertical, off a {FILL_BAND}-px band along "
          f"every fill); refinement off and on")
    print(f"{'scene':<13}{'picture':<24}{'taken':>7}  {'estim.':>7}  {'refined':>7}  {'ref.-est.':>9}")
    worst = {}
    losses = []
    for name, file, half in SCENES:
        if only and half != only:
            continue
        photo = cv2.imread(file)
        for variant, picture in framed_variants(photo):
            folder = os.path.join(work, "framed", name, variant.replace(" ", "_").replace("%", "pc"))
            os.makedirs(folder, exist_ok=True)
            path = os.path.join(folder, f"{name}.jpg")
            cv2.imwrite(path, picture, [cv2.IMWRITE_JPEG_QUALITY, 95])
            rows = [(variant, cv2.imread(path), *measure_both(cli, path, folder))]
            if variant == "white corners -8 %" and rows[0][3] is not None:
                # The refined result, saved untrimmed with the renderer's white corners,
                # corrected once more.
                again = os.path.join(folder, "again")
                os.makedirs(again, exist_ok=True)
                twice = os.path.join(again, f"{name}.jpg")
                untrimmed, _, _ = correct(cli, path, folder, refine=True, trim=False)
                if untrimmed is None:
                    sys.exit(f"{name}: the untrimmed correction failed")
                shutil.copy(os.path.join(folder, "refined-untrimmed", f"{name}.jpg"), twice)
                rows.append(("corrected twice", cv2.imread(twice), *measure_both(cli, twice, again)))
            for label, taken, (estimated, refined), _, _ in rows:
                before = fill_aware_residual(taken)[0]
                loss = refined - estimated if refined is not None and estimated is not None else None
                cells = "  ".join(f"{v:7.3f}" if v is not None else f"{'-':>7}" for v in (before, estimated, refined))
                mark = "  WORSE" if loss is not None and loss > ALLOWED_LOSS else ""
                print(f"{name:<13}{label:<24}{cells}  {loss if loss is not None else float('nan'):+9.3f}{mark}")
                kind = "without corners" if label.startswith("no corners") else "with corners"
                for column, value in (("estimated", estimated), ("refined", refined)):
                    if value is not None:
                        worst.setdefault((kind, column), []).append(value)
                if loss is not None:
                    losses.append((loss, name, label))
    for (kind, column), values in sorted(worst.items()):
        print(f"{kind:<16} {column:<10} median {statistics.median(values):.3f}  worst {max(values):.3f}"
              f"  ({len(values)} pictures)")
    if losses:
        loss, name, label = max(losses)
        verdict = "never" if loss <= ALLOWED_LOSS else "SOMETIMES"
        print(f"the refinement {verdict} leaves a picture more than {ALLOWED_LOSS} deg worse than the estimate "
              f"(largest change {loss:+.3f} deg: {name}, {label})")


def main():
    args = sys.argv[1:]
    keep = None
    if "--keep" in args:
        keep = args[args.index("--keep") + 1]
        del args[args.index("--keep"):args.index("--keep") + 2]
    only = None
    if "--half" in args:
        only = args[args.index("--half") + 1]
        del args[args.index("--half"):args.index("--half") + 2]
    args = [a for a in args if a not in ("--no-timing", "--floor", "--framed", "--only-framed")]
    build = args[0] if args else "build"
    cli = os.path.join(build, "bin", "tiltor-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"{cli} is missing: build the target tiltor-cli first")
    work = keep or tempfile.mkdtemp(prefix="straightness-")
    if "--only-framed" in sys.argv:
        print_framed(cli, work, only)
        if not keep:
            shutil.rmtree(work, ignore_errors=True)
        return
    rows = []
    for name, file, half in SCENES:
        if only and half != only:
            continue
        photo = cv2.imread(file)
        if photo is None:
            sys.exit(f"{file} is missing: install opencv-doc, palapeli-data and lifeograph")
        for narrowing in KEYSTONES:
            folder = os.path.join(work, f"{name}-{int(narrowing * 100)}")
            os.makedirs(folder, exist_ok=True)
            picture = os.path.join(folder, f"{name}.png")
            scene = keystoned(photo, narrowing)
            cv2.imwrite(picture, scene)
            estimated, _, _ = correct(cli, picture, folder, refine=False)
            refined, record, _ = correct(cli, picture, folder, refine=True)
            measured = {"before": residual_degrees(scene)}
            for column, corrected in (("estimated", estimated), ("refined", refined)):
                measured[column] = residual_degrees(corrected) if corrected is not None else None
            rows.append({
                "scene": name, "half": half, "narrowing": narrowing, "measured": measured,
                "lineEstimate": record.get("lineEstimate"), "refinedEstimate": record.get("refinedEstimate"),
            })

    def text(value):
        return "   -  " if value is None else f"{value:6.3f}"

    def residual(row, column, measure):
        found = row["measured"][column]
        return found[measure][0] if found else None

    for measure, fraction in enumerate(LEAST_SEGMENT_FRACTIONS):
        print(f"residual tilt in degrees (median |angle from vertical| of nearly vertical LSD segments "
              f"at least {fraction * 100:.0f} % of the height long)")
        print(f"{'scene':<13}{'half':<8}{'top':>5}  {'taken':>6}  {'estim.':>6}  {'refined':>7}  segments")
        for row in rows:
            refined = row["measured"]["refined"]
            print(f"{row['scene']:<13}{row['half']:<8}{int(row['narrowing'] * 100):>4}%  "
                  f"{text(residual(row, 'before', measure))}  {text(residual(row, 'estimated', measure))}  "
                  f"{text(residual(row, 'refined', measure)):>7}  {refined[measure][1] if refined else 0:>5}")
        for half in ("tune", "report"):
            for column in ("estimated", "refined"):
                values = [residual(r, column, measure) for r in rows if r["half"] == half]
                values = [v for v in values if v is not None]
                if values:
                    print(f"{half:<7} {column:<10} median {statistics.median(values):.3f}  worst {max(values):.3f}"
                          f"  ({len(values)} pictures)")

    # The keystone a narrowing adds is known: a top narrowed by n needs a keystone larger by
    # -ln(1 - n) than the picture as taken, and the rotation stays. The error of that
    # difference does not depend on the detector's precision.
    print("keystone added by the narrowing, error against the known -ln(1 - n); rotation change in degrees")
    print(f"{'scene':<13}{'half':<8}{'top':>5}  {'estim.':>7}  {'refined':>7}   {'rot.est':>7}  {'rot.ref':>7}")
    errors = {}
    for row in rows:
        if row["narrowing"] == 0:
            continue
        base = next(r for r in rows if r["scene"] == row["scene"] and r["narrowing"] == 0)
        truth = -np.log(1 - row["narrowing"])
        cells = []
        for key, column in (("lineEstimate", "estimated"), ("refinedEstimate", "refined")):
            if row[key] and base[key]:
                error = row[key]["keystone"] - base[key]["keystone"] - truth
                turn = np.degrees(row[key]["rotation"] - base[key]["rotation"])
                errors.setdefault((row["half"], column), []).append(abs(error))
                cells.append((error, turn))
            else:
                cells.append((None, None))
        print(f"{row['scene']:<13}{row['half']:<8}{int(row['narrowing'] * 100):>4}%  "
              + "  ".join(text(c[0]) + " " for c in cells) + "  " + "  ".join(text(c[1]) + " " for c in cells))
    for (half, column), values in sorted(errors.items()):
        print(f"{half:<7} {column:<10} keystone error: mean {statistics.mean(values):.4f}  worst {max(values):.4f}")
    if "--floor" in sys.argv:
        print_floor(rows, work)
    if "--framed" in sys.argv:
        print_framed(cli, work, only)
    if "--no-timing" not in sys.argv:
        time_refinement(cli, work)
    if not keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
