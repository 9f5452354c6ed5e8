#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Serves IMAGE as MOUNT/card.img, read-only, through FUSE; a read touching one of the
bad sectors (512 bytes each) waits DELAY seconds and fails with EIO, as a failing card
does. Runs in the foreground until unmounted (fusermount -u MOUNT). With STATS, writes
there at unmount: "reads R failed F bad B" and then each bad sector that was read
alone more than once, with its count.
Usage: failing_source.py IMAGE MOUNT FIRST-LAST[,FIRST-LAST...] DELAY [STATS]"""
import errno, os, stat, sys, time
from fusepy import FUSE, FuseOSError, Operations  # Debian python3-fusepy

image, mount, runs, delay = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
stats_path = sys.argv[5] if len(sys.argv) > 5 else None
reads = failed = 0
alone = {}
bad = set()
for run in runs.split(","):
    first, last = (int(x) for x in run.split("-"))
    bad.update(range(first, last + 1))
size = os.path.getsize(image)
fd = os.open(image, os.O_RDONLY)


class Card(Operations):
    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path == "/card.img":
            return {"st_mode": stat.S_IFREG | 0o444, "st_nlink": 1, "st_size": size}
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", "card.img"]

    def open(self, path, flags):
        if path != "/card.img":
            raise FuseOSError(errno.ENOENT)
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return 0

    def read(self, path, length, offset, fh):
        global reads, failed
        length = max(0, min(length, size - offset))
        reads += 1
        touched = range(offset // 512, (offset + length + 511) // 512)
        if any(s in bad for s in touched):
            failed += 1
            if len(touched) == 1:
                alone[touched[0]] = alone.get(touched[0], 0) + 1
            time.sleep(delay)
            raise FuseOSError(errno.EIO)
        return os.pread(fd, length, offset)

    def destroy(self, path):
        if stats_path:
            with open(stats_path, "w") as out:
                out.write(f"reads {reads} failed {failed} bad {len(bad)}\n")
                for sector, count in sorted(alone.items()):
                    if count > 1:
                        out.write(f"sector {sector} read alone {count} times\n")


FUSE(Card(), mount, foreground=True, ro=True, direct_io=True, nothreads=True)
