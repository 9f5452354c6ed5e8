// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cameras whose sensor size is known, by the model text they write into their
// pictures. Used to turn a real focal length into its 35-mm equivalent.

#include <optional>
#include <span>
#include <string_view>

namespace tiltor::imaging {

struct CameraRow {
    const char* model;              // exactly as the camera writes it, blanks and case included
    double referenceFocalLength;    // real focal length matching the 35-mm reference
    double referenceFocalLength35;  // 35-mm reference focal length (50 mm)
};

class CameraTable {
public:
    CameraTable() = default;
    explicit CameraTable(std::span<const CameraRow> rows) : rows_(rows) {}

    // The table compiled into the program: rows built from the camera database at
    // build time (when it was available), then the hand-checked rows, which win
    // for models listed in both because the last matching row decides.
    static const CameraTable& standard();

    std::span<const CameraRow> rows() const { return rows_; }

    // The 35-mm equivalent of `focalLength` on the camera `model` (exact,
    // case-sensitive comparison; the last matching row decides), truncated to
    // whole millimetres; nothing when the model is not listed.
    std::optional<int> focal35(std::string_view model, double focalLength) const;

private:
    std::span<const CameraRow> rows_;
};

}  // namespace tiltor::imaging
