#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Recovery of real camera and phone files from card images, side by side with
other recovery tools run as black boxes.

    real_cards.py SAMPLES_DIR BUILD_DIR [WORK_DIR [CARD...]] [--tool NAME=COMMAND]...

SAMPLES_DIR holds the files in one folder per type (jpg/, heic/, cr2/, ...).
The script builds five card images from them:

  deleted      FAT32, every file copied on, every other one deleted
  formatted    the same card after a quick format (a new file system over it)
  exfat        exFAT, the files in the cluster heap without directory entries
  fragmented   FAT32, half the files copied on, every other of those deleted,
               then the rest copied on, filling the holes and going on after
               the last file, so that they are stored in parts; all deleted
  mbr          a whole card: an MBR partition table and a FAT32 volume in its
               first partition, every other file deleted

and counts, per card and per type, how many of the files still whole on the
card each tool gives back byte for byte: rsq-cli with the types Auto and JPG,
and each other tool given with --tool: its name for the table, then its command
line, where {image} stands for the card image and {out} for an empty folder that
receives what it recovers (the command runs in that folder). It prints a table
per card (with the number of files each tool wrote that are no file of the card)
and the JPEG files another tool gave back that rsq-cli did not. Takes some minutes; WORK_DIR (default a temporary folder) is
kept when given. Naming cards measures only those.
"""

import hashlib
import os
import random
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time

CARD_BYTES = 320 << 20
SECTOR = 512


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def samples(folder):
    files = []
    for kind in sorted(os.listdir(folder)):
        sub = os.path.join(folder, kind)
        if not os.path.isdir(sub):
            continue
        for name in sorted(os.listdir(sub)):
            files.append((kind, os.path.join(sub, name)))
    random.Random(26).shuffle(files)
    return files


def card_name(i, path):
    ext = os.path.splitext(path)[1].upper() or ".BIN"
    return "F%04d%s" % (i, ext)


def blank(image):
    with open(image, "wb") as f:
        f.truncate(CARD_BYTES)


def fat32(image, offset_sectors=0):
    blank(image)
    target = image
    cmd = ["mkfs.vfat", "-F", "32", "-s", "8", "-n", "CARD"]
    if offset_sectors:
        cmd += ["--offset", str(offset_sectors)]
        cmd += [image, str((CARD_BYTES // SECTOR - offset_sectors) // 2)]
        target = "%s@@%d" % (image, offset_sectors * SECTOR)
    else:
        cmd += [image]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["mmd", "-i", target, "::/DCIM"], check=True)
    return target


def copy_on(target, files):
    for i, (_, path) in files:
        subprocess.run(["mcopy", "-i", target, path, "::/DCIM/" + card_name(i, path)], check=True)


def delete(target, files):
    for i, (_, path) in files:
        subprocess.run(["mdel", "-i", target, "::/DCIM/" + card_name(i, path)], check=True)


def write_mbr(image, start, sectors):
    with open(image, "r+b") as f:
        f.seek(446)
        f.write(struct.pack("<B3sB3sII", 0x00, b"\x00\x02\x00", 0x0C, b"\xfe\xff\xff", start, sectors))
        f.seek(510)
        f.write(b"\x55\xaa")


def build_cards(work, files):
    """Returns {card: (image, [(kind, path) still whole on it])}."""
    numbered = list(enumerate(files))
    cards = {}

    image = os.path.join(work, "deleted.img")
    target = fat32(image)
    copy_on(target, numbered)
    delete(target, numbered[::2])
    cards["deleted"] = (image, files)

    formatted = os.path.join(work, "formatted.img")
    shutil.copyfile(image, formatted)
    subprocess.run(["mkfs.vfat", "-F", "32", "-s", "8", "-n", "CARD", formatted], check=True,
                   stdout=subprocess.DEVNULL)
    cards["formatted"] = (formatted, files)

    image = os.path.join(work, "exfat.img")
    blank(image)
    subprocess.run(["mkfs.exfat", "-c", "32K", image], check=True, stdout=subprocess.DEVNULL)
    with open(image, "r+b") as f:
        head = f.read(512)
        heap = struct.unpack_from("<I", head, 88)[0] * SECTOR
        cluster = SECTOR << head[109]
        at = heap + 64 * cluster
        for _, path in files:
            data = open(path, "rb").read()
            f.seek(at)
            f.write(data)
            at += (len(data) + cluster - 1) // cluster * cluster + cluster
    cards["exfat"] = (image, files)

    image = os.path.join(work, "fragmented.img")
    target = fat32(image)
    first, later = numbered[: len(numbered) // 2], numbered[len(numbered) // 2:]
    copy_on(target, first)
    overwritten = first[1::2]
    delete(target, overwritten)
    # The hint where free clusters begin points past the last file; a camera
    # that allocates from the start fills the holes first.
    with open(image, "r+b") as f:
        fsinfo = struct.unpack_from("<H", f.read(512), 48)[0]
        f.seek(fsinfo * SECTOR + 492)
        f.write(struct.pack("<I", 2))
    copy_on(target, later)
    split = 0
    for i, (_, path) in later:
        chain = subprocess.run(["mshowfat", "-i", target, "::/DCIM/" + card_name(i, path)],
                               capture_output=True, text=True).stdout
        split += chain.count("<") > 1
    print("fragmented card: %d of %d files copied on last lie in parts" % (split, len(later)))
    delete(target, [f for f in first if f not in overwritten] + later)
    gone = {i for i, _ in overwritten}
    cards["fragmented"] = (image, [f for i, f in numbered if i not in gone])

    image = os.path.join(work, "mbr.img")
    start = 2048
    target = fat32(image, start)
    write_mbr(image, start, (CARD_BYTES // SECTOR - start))
    copy_on(target, numbered)
    delete(target, numbered[::2])
    cards["mbr"] = (image, files)
    return cards


def digests(folder, known):
    """The digests of the files a tool wrote, and how many of its files are no
    file of the card at all (neither a sample nor a part of one kept whole)."""
    found, strangers = set(), 0
    for root, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                d = hashlib.sha256(f.read()).hexdigest()
            found.add(d)
            strangers += d not in known
    return found, strangers


def rsq(bin_dir, kind):
    def recover(image, out):
        os.makedirs(out)
        subprocess.run([os.path.join(bin_dir, "rsq-cli"), "scan", image, "--dest", os.path.join(out, "rec"),
                        "--type", kind, "--yes"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return recover


def other_tool(command):
    """A command line with {image} and {out} in it; {out} is an empty folder."""
    def recover(image, out):
        os.makedirs(out)
        argv = [arg.replace("{image}", image).replace("{out}", out) for arg in shlex.split(command)]
        run(argv, cwd=out)
    return recover


def main():
    args, others = [], []
    argv = sys.argv[1:]
    while argv:
        arg = argv.pop(0)
        if arg == "--tool" and argv and "=" in argv[0]:
            name, command = argv.pop(0).split("=", 1)
            others.append((name, other_tool(command)))
        else:
            args.append(arg)
    if len(args) < 2:
        print(__doc__)
        return 1
    samples_dir, build = args[0], args[1]
    bin_dir = os.path.join(build, "bin")
    work = args[2] if len(args) > 2 else tempfile.mkdtemp(prefix="rsq-real-cards-")
    os.makedirs(work, exist_ok=True)
    os.environ["MTOOLS_SKIP_CHECK"] = "1"
    os.environ["PATH"] += ":/usr/sbin:/sbin"
    files = samples(samples_dir)
    digest = {path: hashlib.sha256(open(path, "rb").read()).hexdigest() for _, path in files}
    known = set(digest.values())
    tools = [("rsq Auto", rsq(bin_dir, "Auto")), ("rsq JPG", rsq(bin_dir, "JPG"))]
    tools += others
    cards = build_cards(work, files)
    if len(args) > 3:
        cards = {card: cards[card] for card in args[3:]}
    totals = {}
    for card, (image, present) in cards.items():
        kinds = sorted({kind for kind, _ in present})
        got = {}
        strangers = {}
        seconds = {}
        for name, recover in tools:
            out = os.path.join(work, card + "-" + name.replace(" ", "-"))
            shutil.rmtree(out, ignore_errors=True)
            began = time.monotonic()
            recover(image, out)
            seconds[name] = time.monotonic() - began
            got[name], strangers[name] = digests(out, known)
        print("\n== %s (%s)" % (card, os.path.basename(image)))
        print("%-6s %5s " % ("type", "whole") + " ".join("%12s" % name for name, _ in tools))
        for kind in kinds + ["all"]:
            mine = [p for k, p in present if kind in (k, "all")]
            row = []
            for name, _ in tools:
                n = sum(1 for p in mine if digest[p] in got[name])
                row.append(n)
                totals.setdefault((name, kind), 0)
                totals[(name, kind)] += n
            totals.setdefault(("whole", kind), 0)
            totals[("whole", kind)] += len(mine)
            print("%-6s %5d " % (kind, len(mine)) + " ".join("%12d" % n for n in row))
        print("%-12s " % "not on card" + " ".join("%12d" % strangers[name] for name, _ in tools))
        for name, _ in tools:
            totals[(name, "not on card")] = totals.get((name, "not on card"), 0) + strangers[name]
        print("%-12s " % "seconds" + " ".join("%12.1f" % seconds[name] for name, _ in tools))
        for name, _ in tools[2:]:
            for k, p in present:
                if k == "jpg" and digest[p] in got[name] and not (
                        digest[p] in got["rsq Auto"] and digest[p] in got["rsq JPG"]):
                    print("  %s gives back %s, rsq Auto %s, rsq JPG %s" % (
                        name, os.path.basename(p), digest[p] in got["rsq Auto"], digest[p] in got["rsq JPG"]))
    print("\n== all cards")
    kinds = sorted({k for k, _ in files}) + ["all"]
    print("%-6s %5s " % ("type", "whole") + " ".join("%12s" % name for name, _ in tools))
    for kind in kinds + ["not on card"]:
        print("%-6s %5d " % (kind, totals.get(("whole", kind), 0)) +
              " ".join("%12d" % totals.get((name, kind), 0) for name, _ in tools))
    return 0


if __name__ == "__main__":
    sys.exit(main())
