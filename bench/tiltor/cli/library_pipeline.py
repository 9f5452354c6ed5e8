#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The yardstick: a library pipeline doing comparable work on the same photo, on two
# threads: read, gray, line segments, a cubic perspective warp, JPEG of quality 90.
#   library_pipeline.py INPUT.jpg OUTPUT.jpg
import sys

import cv2
import numpy as np

cv2.setNumThreads(2)
picture = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
gray = cv2.cvtColor(picture, cv2.COLOR_BGR2GRAY)
lines = cv2.createLineSegmentDetector().detect(gray)[0]
height, width = gray.shape
# A fixed mild keystone and rotation.
homography = np.array([[1.0, 0.02, -20.0], [0.004, 1.03, -15.0], [0.0, 1.2e-5, 1.0]])
warped = cv2.warpPerspective(picture, homography, (width, height), flags=cv2.INTER_CUBIC)
cv2.imwrite(sys.argv[2], warped, [cv2.IMWRITE_JPEG_QUALITY, 90])
print(0 if lines is None else len(lines), file=sys.stderr)
