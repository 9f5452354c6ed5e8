#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the benchmark's photo: a real building photo cropped to 4:3, scaled to
# 4000 x 3000, with a little fixed-seed noise, written as a JPEG with camera EXIF
# (make, model, orientation, date, focal length and its 35 mm equivalent).
#   make_photo.py SOURCE.jpg TARGET.jpg
import struct
import sys

import cv2
import numpy as np

WIDTH, HEIGHT = 4000, 3000


def exif_segment():
    """An APP1 segment with a little-endian TIFF block: IFD0 and an EXIF IFD."""
    def ascii_entry(tag, text):
        return (tag, 2, text.encode() + b"\0")

    ifd0 = [ascii_entry(0x010F, "Benchcam"), ascii_entry(0x0110, "Benchcam B12"), (0x0112, 3, 1)]
    exif = [ascii_entry(0x9003, "2024:05:17 10:42:03"), (0x920A, 5, (35, 1)), (0xA405, 3, 28)]

    def ifd_bytes(entries, offset, next_ifd, extra_pointer=None):
        count = len(entries) + (1 if extra_pointer is not None else 0)
        table_size = 2 + 12 * count + 4
        data = b""
        body = struct.pack("<H", count)
        rows = []
        for tag, kind, value in entries:
            if kind == 2:
                if len(value) <= 4:
                    field = value.ljust(4, b"\0")
                else:
                    field = struct.pack("<I", offset + table_size + len(data))
                    data += value + (b"\0" if len(value) % 2 else b"")
                rows.append((tag, struct.pack("<HHI", tag, 2, len(value)) + field))
            elif kind == 3:
                rows.append((tag, struct.pack("<HHIHH", tag, 3, 1, value, 0)))
            elif kind == 5:
                rows.append((tag, struct.pack("<HHII", tag, 5, 1, offset + table_size + len(data))))
                data += struct.pack("<II", *value)
        if extra_pointer is not None:
            rows.append((0x8769, struct.pack("<HHII", 0x8769, 4, 1, extra_pointer)))
        for _, row in sorted(rows):
            body += row
        body += struct.pack("<I", next_ifd)
        return body + data

    first = 8
    probe = ifd_bytes(ifd0, first, 0, 0)
    exif_offset = first + len(probe)
    tiff = b"II*\0" + struct.pack("<I", first) + ifd_bytes(ifd0, first, 0, exif_offset)
    tiff += ifd_bytes(exif, exif_offset, 0)
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def main():
    source, target = sys.argv[1], sys.argv[2]
    picture = cv2.imread(source, cv2.IMREAD_COLOR)
    if picture is None:
        sys.exit(f"cannot read {source}")
    height, width = picture.shape[:2]
    crop = min(width, height * 4 // 3)
    left = (width - crop) // 2
    picture = picture[:, left:left + crop]
    picture = cv2.resize(picture, (WIDTH, HEIGHT), interpolation=cv2.INTER_CUBIC)
    noise = np.random.default_rng(12).normal(0.0, 2.5, picture.shape)
    picture = np.clip(picture.astype(np.float64) + noise, 0, 255).astype(np.uint8)
    ok, encoded = cv2.imencode(".jpg", picture, [cv2.IMWRITE_JPEG_QUALITY, 92])
    if not ok:
        sys.exit("cannot encode the photo")
    data = encoded.tobytes()
    # The EXIF segment goes right after the start-of-image marker, where cameras put it.
    with open(target, "wb") as out:
        out.write(data[:2] + exif_segment() + data[2:])


main()
