// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace tiltor {

// A 3 × 3 matrix acting on the homogeneous vector (t, x, 1), t the row counted from the
// top and x the column. The call operator counts rows and columns from 1, `m` from 0.
struct Matrix3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    double& operator()(int row, int col) { return m[row - 1][col - 1]; }
    double operator()(int row, int col) const { return m[row - 1][col - 1]; }

    // Applies the matrix to (t, x); returns (t', x').
    void Apply(double t, double x, double& tOut, double& xOut) const
    {
        const double w = m[2][0] * t + m[2][1] * x + m[2][2];
        tOut = (m[0][0] * t + m[0][1] * x + m[0][2]) / w;
        xOut = (m[1][0] * t + m[1][1] * x + m[1][2]) / w;
    }
};

Matrix3 Multiply(const Matrix3& left, const Matrix3& right);

// Matrix 0: forward correction (ideal source → corrected); matrix 1: its inverse;
// matrices 2 and 3: scratch.
using CorrectionMatrices = std::array<Matrix3, 4>;

struct CorrectionState {
    double rotation = 0.0;           // radians, positive turns the top to the left
    double perspective = 0.0;        // keystone: log of the factor the top row widens by against the bottom
    double currentDistortion = 0.0;  // radial distortion coefficient in force
};

// The values the correction model takes from the picture and the settings.
struct ModelInputs {
    int width = 0;
    int height = 0;
    int focalLength = 28;  // currentFocalLength
    double horizontalParameter = 0.0;
    double correctionAmount = 1.0;
};

// Radial distortion about the picture centre: a point at radius r moves to radius
// r·(1 + radiusScale·r²)/normaliser.
struct RadialDistortion {
    double k = 0.0;  // the distortion coefficient
    double halfWidth = 0.0;
    double halfHeight = 0.0;
    // The coefficient divided by the squared diagonal, so that its effect does not depend on
    // the picture's size.
    double radiusScale = 0.0;
    // Keeps one circle about the centre in place: for a positive coefficient the largest
    // circle one pixel inside the picture's edges, for a negative one the circle through
    // the points one pixel beyond its corners.
    double normaliser = 1.0;

    static RadialDistortion Make(double k, int width, int height);
};

// Fills matrices 0, 2 and 3 for the rotation and the keystone.
void BuildCorrection(CorrectionMatrices& matrices, const ModelInputs& inputs, double rotation, double perspective);
// Matrix 1 = inverse of matrix 0 (Gauss–Jordan with partial pivoting); false on a zero pivot.
bool InvertCorrection(CorrectionMatrices& matrices);
// BuildCorrection with the keystone scaled by the amount of correction, then
// InvertCorrection.
void BuildFinalCorrection(CorrectionMatrices& matrices, const ModelInputs& inputs, double rotation, double perspective);

// The camera tilt in radians (limited to ±1.5) that a keystone stands for at the focal
// length in force, and the horizontal scale that tilt calls for.
double KeystoneTilt(const ModelInputs& inputs, double perspective);
double HorizontalScale(const ModelInputs& inputs, double tilt);

// Removes the radial distortion from a picture position (x, t).
void SourceToIdeal(const RadialDistortion& d, double x, double t, double& xOut, double& tOut);
// Adds it back, by a bracketing search on the radius.
void IdealToSource(const RadialDistortion& d, double x, double t, double& xOut, double& tOut);

}  // namespace tiltor
