// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/correction/correction_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tiltor {

// Returns left·right, so applying the product to a vector applies right first and then left.
Matrix3 Multiply(const Matrix3& left, const Matrix3& right)
{
    Matrix3 product;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            product.m[r][c] =
                left.m[r][0] * right.m[0][c] + left.m[r][1] * right.m[1][c] + left.m[r][2] * right.m[2][c];
        }
    }
    return product;
}

RadialDistortion RadialDistortion::Make(double k, int width, int height)
{
    RadialDistortion d;
    d.k = k;
    d.halfWidth = width * 0.5;
    d.halfHeight = height * 0.5;
    // Dividing by the squared diagonal gives the same k the same relative bend on any picture
    // size: r·(1 + k·(r/diagonal)²).
    d.radiusScale = k / (static_cast<double>(width) * width + static_cast<double>(height) * height);
    if (k >= 0) {
        // With normaliser = radiusScale·r0² + 1, a point at radius r0 keeps its radius; for a 3000
        // × 2000 picture r0 = 999.
        const double r0 = std::min(d.halfWidth, d.halfHeight) - 1;
        d.normaliser = d.radiusScale * (r0 * r0) + 1;
    } else {
        const double a = d.halfWidth + 1;
        const double b = d.halfHeight + 1;
        d.normaliser = d.radiusScale * (a * a + b * b) + 1;
    }
    return d;
}

double KeystoneTilt(const ModelInputs& inputs, double perspective)
{
    // e − 1 over e + 1 is tanh(perspective/2), so a zero keystone gives a zero tilt and opposite
    // keystones give opposite tilts.
    const double e = std::exp(perspective);
    const double ratio = static_cast<double>(inputs.height) / static_cast<double>(inputs.width);
    // Half the picture height on a 35 mm frame: 12 mm for 3:2 landscape, 18 mm for 2:3 portrait.
    const double focal = inputs.focalLength / ((ratio - 1) * 7.2 + 14.4);
    return std::clamp(std::atan((e - 1) * focal / (e + 1)), -1.5, 1.5);
}

double HorizontalScale(const ModelInputs& inputs, double tilt)
{
    const double s = std::sin(tilt / 2);
    // Equals 1 + (horizontalParameter − 1)·(1 − cos tilt); with the default parameter 0 and a tilt
    // of 1.5 this is about 0.07, raised to the floor of 0.1.
    const double horizontalScale = 1 + 2 * (inputs.horizontalParameter - 1) * (s * s);
    return horizontalScale < 0.1 ? 0.1 : horizontalScale;
}

void BuildCorrection(CorrectionMatrices& matrices, const ModelInputs& inputs, double rotation, double perspective)
{
    const double e = std::exp(perspective);
    const double horizontalScale = HorizontalScale(inputs, KeystoneTilt(inputs, perspective));
    const double hW = inputs.width * 0.5;
    const double hH = inputs.height * 0.5;
    const double h = inputs.height;
    const double sinR = std::sin(rotation);
    const double cosR = std::cos(rotation);

    Matrix3& m0 = matrices[0];
    // Rotation about the picture centre: for t = hH, x = hW the translation column cancels the
    // rotated terms, so the centre maps to itself.
    m0 = Matrix3{{{cosR, -sinR, hH + hW * sinR - hH * cosR}, {sinR, cosR, hW - hH * sinR - hW * cosR}, {0, 0, 1}}};
    // Keystone: keeps the top row, the bottom edge and the centre column fixed.
    matrices[3] =
        Matrix3{{{e, 0, 0}, {(e - 1) * hW / h, 2 * e / (e + 1), -(e - 1) * hW / (e + 1)}, {(e - 1) / h, 0, 1}}};
    // Must run before the next line, which reuses matrices[3] for the horizontal scale.
    matrices[2] = Multiply(matrices[3], m0);
    // Scales x about the centre column: x' = hs·x + (1 − hs)·hW leaves x = hW in place.
    matrices[3] = Matrix3{{{1, 0, 0}, {0, horizontalScale, (1 - horizontalScale) * hW}, {0, 0, 1}}};
    // Matrix 0 becomes scale · keystone · rotation: a point is rotated first, then keystoned, then
    // scaled horizontally.
    m0 = Multiply(matrices[3], matrices[2]);
}

bool InvertCorrection(CorrectionMatrices& matrices)
{
    // The augmented matrix [matrix 0 | I]; once the left half is reduced to I, the right half
    // holds the inverse.
    double a[3][6];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            a[r][c] = matrices[0].m[r][c];
            a[r][c + 3] = r == c ? 1.0 : 0.0;
        }
    }
    for (int i = 0; i < 3; ++i) {
        int pivot = i;
        for (int r = i + 1; r < 3; ++r) {
            // The >= lets a later row with an equal magnitude take the pivot.
            if (std::fabs(a[r][i]) >= std::fabs(a[pivot][i])) pivot = r;
        }
        // Only an exactly zero pivot fails; matrix 1 is then left as it was.
        if (a[pivot][i] == 0.0) return false;
        if (pivot != i) std::swap(a[pivot], a[i]);
        const double p = a[i][i];
        for (int c = 0; c < 6; ++c) a[i][c] /= p;
        for (int r = 0; r < 3; ++r) {
            if (r == i) continue;
            const double factor = a[r][i];
            for (int c = 0; c < 6; ++c) a[r][c] -= factor * a[i][c];
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) matrices[1].m[r][c] = a[r][c + 3];
    }
    return true;
}

void BuildFinalCorrection(CorrectionMatrices& matrices, const ModelInputs& inputs, double rotation, double perspective)
{
    // Scaling the log keystone by the amount scales it as a power: an amount of 0.5 widens the top
    // by the square root of the full factor.
    BuildCorrection(matrices, inputs, rotation, inputs.correctionAmount * perspective);
    InvertCorrection(matrices);
}

void SourceToIdeal(const RadialDistortion& d, double x, double t, double& xOut, double& tOut)
{
    const double dx = x - d.halfWidth;
    const double dt = t - d.halfHeight;
    const double r = std::sqrt(dx * dx + dt * dt);
    const double g = 1 + d.radiusScale * (r * r);
    xOut = d.halfWidth + dx * g / d.normaliser;
    tOut = d.halfHeight + dt * g / d.normaliser;
}

void IdealToSource(const RadialDistortion& d, double x, double t, double& xOut, double& tOut)
{
    const double dx = x - d.halfWidth;
    const double dt = t - d.halfHeight;
    const double l = std::sqrt(dx * dx + dt * dt);
    // Points this close to the centre go straight to it, which also keeps l away from zero in the
    // divisions below.
    if (l <= 0.7) {
        xOut = d.halfWidth;
        tOut = d.halfHeight;
        return;
    }
    const auto radial = [&d](double rho) { return rho * (1 + d.radiusScale * (rho * rho)) / d.normaliser; };
    // First-order inverse of radial, a starting point near the answer.
    double rho = d.normaliser * l * (1 - d.radiusScale * (l * l));
    double step = 1.0;
    // The step runs 1, 0.5, 0.25, 0.125, 0.0625: five rounds, each walking up past l and back down
    // below it, with at most 10000 steps per walk.
    while (step > 0.06) {
        for (int i = 0; i < 10000; ++i) {
            const double before = radial(rho);
            rho += step;
            if (l <= before) break;
        }
        rho -= step;
        for (int i = 0; i < 10000; ++i) {
            const double before = radial(rho);
            rho -= step;
            if (before <= l || rho <= 0.1) break;
        }
        rho += step;
        step *= 0.5;
    }
    // The source radius is the middle of the last bracket.
    const double radius = rho + step;
    xOut = d.halfWidth + dx * radius / l;
    tOut = d.halfHeight + dt * radius / l;
}

}  // namespace tiltor
