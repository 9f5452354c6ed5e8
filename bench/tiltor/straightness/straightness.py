#!/usr/bin/python3
"""How upright tiltor-cli leaves the verticals of real buildings.

Builds a set of building scenes from photographs that Debian's opencv-doc package ships
(licence of the package's data: Apache-2.0 AND BSD-3-Clause, see
/usr/share/doc/opencv-doc/copyright), each as taken and narrowed at the top by 4 % and 8 %
of its width (a camera tilted upwards), corrects every picture with tiltor-cli with and
without --no-refine, and measures the residual tilt: the median absolute angle from
vertical of the long, nearly vertical segments that OpenCV's line segment detector finds
in the corrected picture. Half of the scenes serve for tuning, the other half for the report.

Usage: /usr/bin/python3 straightness.py [BUILD_DIR] [--keep DIR] [--half tune|report] [--no-timing]
Needs python3-opencv and opencv-doc (scripts/install-deps.sh --bench).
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

SAMPLES = "/usr/share/doc/opencv-doc/examples"
# (name, file, half): "tune" scenes were used to choose the refinement's constants,
# "report" scenes only to measure it.
SCENES = [
    ("hotel", "data/building.jpg", "tune"),
    ("beguinage-a", "data/leuvenA.jpg", "tune"),
    ("pub", "text/scenetext06.jpg", "tune"),
    ("brick-house", "reg/home.png", "tune"),
    ("beguinage-b", "data/leuvenB.jpg", "report"),
    ("palace", "data/home.jpg", "report"),
    ("arcade", "text/scenetext03.jpg", "report"),
    ("yard", "text/scenetext04.jpg", "report"),
]
# Narrowing of the top row, as a fraction of the width.
KEYSTONES = [0.0, 0.04, 0.08]
# Segments count when at least this fraction of the picture's height long ...
LEAST_SEGMENT_FRACTION = 0.05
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


def residual_degrees(picture):
    """Median absolute angle from vertical of the long, nearly vertical LSD segments; None
    when there are none."""
    h, w = picture.shape[:2]
    dx, dy = int(w * SIDE_MARGIN), int(h * TOP_BOTTOM_MARGIN)
    gray = cv2.cvtColor(picture[dy:h - dy, dx:w - dx], cv2.COLOR_BGR2GRAY)
    lines = cv2.createLineSegmentDetector().detect(gray)[0]
    if lines is None:
        return None, 0
    least = LEAST_SEGMENT_FRACTION * h
    angles = []
    for x1, y1, x2, y2 in lines[:, 0, :]:
        length = np.hypot(x2 - x1, y2 - y1)
        if length < least:
            continue
        angle = np.degrees(np.arctan2(abs(x2 - x1), abs(y2 - y1)))
        if angle <= NEARLY_VERTICAL_DEGREES:
            angles.append(angle)
    if not angles:
        return None, 0
    return float(np.median(angles)), len(angles)


def correct(cli, picture, folder, refine):
    settings = os.path.join(folder, "empty.ini")
    open(settings, "w").close()
    out = os.path.join(folder, "refined" if refine else "estimated")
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
        photo = cv2.imread(os.path.join(SAMPLES, SCENES[i % len(SCENES)][1]))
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
    args = [a for a in args if a != "--no-timing"]
    build = args[0] if args else "build"
    cli = os.path.join(build, "bin", "tiltor-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"{cli} is missing: build the target tiltor-cli first")
    work = keep or tempfile.mkdtemp(prefix="straightness-")
    rows = []
    for name, file, half in SCENES:
        if only and half != only:
            continue
        path = os.path.join(SAMPLES, file)
        photo = cv2.imread(path)
        if photo is None:
            sys.exit(f"{path} is missing: install opencv-doc")
        for narrowing in KEYSTONES:
            folder = os.path.join(work, f"{name}-{int(narrowing * 100)}")
            os.makedirs(folder, exist_ok=True)
            picture = os.path.join(folder, f"{name}.png")
            scene = keystoned(photo, narrowing)
            cv2.imwrite(picture, scene)
            before, _ = residual_degrees(scene)
            estimated, _, _ = correct(cli, picture, folder, refine=False)
            refined, record, _ = correct(cli, picture, folder, refine=True)
            rows.append({
                "scene": name, "half": half, "narrowing": narrowing, "before": before,
                "estimated": residual_degrees(estimated)[0] if estimated is not None else None,
                "refined": residual_degrees(refined)[0] if refined is not None else None,
                "segments": residual_degrees(refined)[1] if refined is not None else 0,
                "lineEstimate": record.get("lineEstimate"), "refinedEstimate": record.get("refinedEstimate"),
            })

    def text(value):
        return "   -  " if value is None else f"{value:6.3f}"

    print("residual tilt in degrees (median |angle from vertical| of long, nearly vertical LSD segments)")
    print(f"{'scene':<13}{'half':<8}{'top':>5}  {'taken':>6}  {'estim.':>6}  {'refined':>7}  segments")
    for row in rows:
        print(f"{row['scene']:<13}{row['half']:<8}{int(row['narrowing'] * 100):>4}%  {text(row['before'])}  "
              f"{text(row['estimated'])}  {text(row['refined']):>7}  {row['segments']:>5}")
    for half in ("tune", "report"):
        for column in ("estimated", "refined"):
            values = [r[column] for r in rows if r["half"] == half and r[column] is not None]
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
    if "--no-timing" not in sys.argv:
        time_refinement(cli, work)
    if not keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
