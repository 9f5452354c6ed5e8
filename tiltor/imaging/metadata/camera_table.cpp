// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/metadata/camera_table.h"

#include "tiltor/imaging/metadata/focal_length.h"

#include <iterator>

namespace tiltor::imaging {

namespace {

// Rows from the camera database, generated at build time (empty when the database
// was not installed). The hand-checked rows follow them, so they decide whenever
// a model is listed in both.
constexpr CameraRow kCameraRows[] = {
#include "camera_table_rows.inc"
    {"Canon DIGITAL IXUS 30", 8.285714, 50.0},
    {"Canon EOS 10D", 31.25, 50.0},
    {"Canon EOS 5D", 50.0, 50.0},
    {"Canon EOS-1D Mark II", 40.0, 50.0},
    {"NIKON D70", 32.894737, 50.0},
    {"NIKON D200", 33.333333, 50.0},
    {"PENTAX *ist DS", 32.679739, 50.0},
    {"PENTAX *ist DS", 32.679739, 50.0},
    {"Revio C2", 6.081081, 50.0},
    {"HP PhotoSmart R927  (V01.00)", 10.714286, 50.0},
    {"<Digimax i5, Samsung #1>", 8.461538, 50.0},
    {"PDR-T30", 7.631579, 50.0},
};

}  // namespace

const CameraTable& CameraTable::standard()
{
    static const CameraTable table{std::span<const CameraRow>(std::begin(kCameraRows), std::end(kCameraRows))};
    return table;
}

std::optional<int> CameraTable::focal35(std::string_view model, double focalLength) const
{
    std::optional<int> result;
    for (const CameraRow& row : rows_) {
        if (model == row.model) {
            result = truncateToInt(focalLength * row.referenceFocalLength35 / row.referenceFocalLength);
        }
    }
    return result;
}

}  // namespace tiltor::imaging
