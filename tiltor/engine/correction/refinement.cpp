// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/correction/refinement.h"

#include "tiltor/engine/correction/correction_model.h"
#include "tiltor/engine/correction/fill_boundary.h"
#include "tiltor/engine/correction/tuning.h"
#include "tiltor/engine/detection/line_list.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

namespace tiltor {
namespace {

// Rounds of reweighting; each takes one Gauss–Newton step on the weighted angles. The fit
// is settled long before: two parameters, started close to the answer.
constexpr int kRounds = 30;
// A round whose step moves neither parameter by more than this ends the fit.
constexpr double kSettledStep = 1e-10;
// Parameter offset of the numerical derivatives of a line's angle: small against the
// parameters' useful precision (1e-5 rad is 0.0006°), large against rounding.
constexpr double kDerivativeOffset = 1e-6;
// The robust spread of the angles is the weighted median absolute angle times this, which
// makes it the standard deviation for normally spread angles.
constexpr double kMedianToSpread = 1.4826;
// Lines whose angle exceeds this many spreads get no weight (Tukey's biweight); 4.685
// keeps 95 % of the efficiency of plain least squares on clean lines.
constexpr double kCutoffSpreads = 4.685;
// The spread never drops below 0.1° (a cutoff of about 0.5°): the lines of a real facade
// are not all exactly parallel, and a narrower cutoff would fit a handful of them.
constexpr double kLeastSpread = 0.1 * std::numbers::pi / 180;
// ... and never exceeds 3°, so that roof edges and diagonals far from vertical never
// steer the fit.
constexpr double kLargestSpread = 3.0 * std::numbers::pi / 180;
// One round moves the rotation by at most 1° and the keystone by at most 0.05: the start
// is the estimation's answer, and large jumps only follow a badly conditioned step.
constexpr double kLargestRotationStep = std::numbers::pi / 180;
constexpr double kLargestKeystoneStep = 0.05;
// The fit may let the weighted median angle of all usable lines grow by at most a
// quarter while its robust cost falls: the median alone still moves with a few lines
// near the middle of the order, and a stricter bound turned down fits that measurably
// brought the keystone closer to the truth (on a street of old houses).
constexpr double kMedianGrowthAllowed = 1.25;
// In a framed picture the fit must also lower the median angle of the lines, each counted
// once, by this much. There the estimate was made with the fill's edges among its lines
// and the fit without them, so the fit's own cost cannot tell which of the two is better;
// and the fit weighs a line by its squared length, so a few long lines that disagree with
// the many shorter edges of a facade (a post, a shed, a door frame in front of it) can
// carry it while the facade ends up leaning. Counting every line once sees that. The
// margin keeps the start where the fit gains less: the median moves by a few hundredths of
// a degree with the lines that happen to fall near its middle, so a smaller gain says
// nothing. (In pictures without a fill the check is left out: there it turned down fits
// that measurably brought the keystone closer to the truth.)
constexpr double kLeastPlainMedianGain = 0.03 * std::numbers::pi / 180;
// A median of at most 0.1° counts as upright whatever the start's: so close to vertical,
// where the ends of a line fall on the pixel grid decides the median more than the
// correction does, and the fit's cost is the better judge.
constexpr double kUprightPlainMedian = 0.1 * std::numbers::pi / 180;
// A picture counts as framed when a fill's edge left out of the fit is at least this share
// of its height long: the outline of an earlier picture runs most of its height, the edge
// of a clear sky or a white wall against the picture's border seldom that far.
constexpr double kFramingEdgeShare = 0.3;
// Lines count in that median while they stand within 15° of vertical after the
// correction: farther off they are roof edges and diagonals, not verticals.
constexpr double kPlainMedianLargestAngle = 15 * std::numbers::pi / 180;
// Damping added to the normal equations, relative to their diagonal, so that a picture
// whose lines all stand near the centre column (where the keystone moves nothing) still
// gives a finite step.
constexpr double kDamping = 1e-9;

// A usable line's end points freed of lens distortion, in (x, t), and its weight in the
// fit: its squared length. A line's direction comes from all its region pixels, so its
// error falls with its length, and a long line deserves far more trust than a short one.
struct FitLine {
    double x1, t1, x2, t2;
    double weight;  // squared length
};

// Moves a line's whole-pixel end points onto the line through its region pixels: the
// principal axis of the pixel positions, each weighted by its squared gray-level gradient,
// so that the pixels on the edge itself count most and the flat fringe of the region
// hardly at all. (Measured on building photographs, this gives steadier keystones than the
// plain gradient magnitude or the direction of the region's fitted gray-level plane.) The
// end points keep their place along the line, so the length stays; only the direction gains
// the precision of hundreds of pixels rather than that of two rounded ones. Leaves the end
// points as they are when the region gives no direction.
void SubPixelEnds(const WorkingImage& image, const DetectedLine& line, double& x1, double& y1, double& x2, double& y2)
{
    const std::span<const PixelIndex> pixels = image.lineList.RegionPixels(line);
    if (pixels.size() < 2) return;
    const BytePlane& gray = image.analysisGray;
    const int lastX = image.width - 1;
    const int lastY = image.height - 1;
    // Sums relative to the first end point, which keeps them small and the centred moments
    // free of cancellation.
    double total = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (const PixelIndex index : pixels) {
        const int x = PixelX(index);
        const int y = PixelY(index);
        const int xr = std::min(x + 1, lastX);
        const int yu = std::min(y + 1, lastY);
        const double gx = (gray(xr, y) + gray(xr, yu)) - (gray(x, y) + gray(x, yu));
        const double gy = (gray(x, yu) + gray(xr, yu)) - (gray(x, y) + gray(xr, y));
        const double w = gx * gx + gy * gy;
        const double px = x - x1;
        const double py = y - y1;
        total += w;
        sx += w * px;
        sy += w * py;
        sxx += w * px * px;
        sxy += w * px * py;
        syy += w * py * py;
    }
    if (!(total > 0)) return;
    const double cx = sx / total;
    const double cy = sy / total;
    const double vxx = sxx / total - cx * cx;
    const double vxy = sxy / total - cx * cy;
    const double vyy = syy / total - cy * cy;
    const double axis = 0.5 * std::atan2(2 * vxy, vxx - vyy);
    const double dx = std::cos(axis);
    const double dy = std::sin(axis);
    // The centre in picture coordinates; each end point goes to its foot on the axis.
    const double mx = x1 + cx;
    const double my = y1 + cy;
    const double along1 = (x1 - mx) * dx + (y1 - my) * dy;
    const double along2 = (x2 - mx) * dx + (y2 - my) * dy;
    x1 = mx + along1 * dx;
    y1 = my + along1 * dy;
    x2 = mx + along2 * dx;
    y2 = my + along2 * dy;
}

class Refiner {
public:
    explicit Refiner(TiltorSession& session) : session_(session), inputs_(session.Model())
    {
        const WorkingImage& image = session.image;
        const RadialDistortion distortion = session.Distortion();
        const int h = image.height;
        for (const DetectedLine& detected : image.lineList.lines) {
            if (detected.status != LineStatus::Usable) continue;
            double x1 = PixelX(detected.end1), y1 = PixelY(detected.end1);
            double x2 = PixelX(detected.end2), y2 = PixelY(detected.end2);
            SubPixelEnds(image, detected, x1, y1, x2, y2);
            // The outline of a fill is as long as the picture and would outweigh the
            // scene's lines; it shows how the picture was warped before, not its verticals.
            if (RunsAlongUniformFill(image, x1, y1, x2, y2)) {
                framed_ = framed_ || std::hypot(x2 - x1, y2 - y1) >= kFramingEdgeShare * h;
                continue;
            }
            FitLine line{};
            SourceToIdeal(distortion, x1, (h - 1) - y1, line.x1, line.t1);
            SourceToIdeal(distortion, x2, (h - 1) - y2, line.x2, line.t2);
            const double dx = line.x2 - line.x1;
            const double dt = line.t2 - line.t1;
            line.weight = dx * dx + dt * dt;
            if (line.weight > 0) lines_.push_back(line);
        }
        fitRotation_ = session.settings.correctRotations != 0;
    }

    void Run()
    {
        CorrectionState& state = session_.correction;
        if (lines_.size() < 2) return;
        const double startRotation = state.rotation;
        const double startKeystone = state.perspective;
        double rotation = startRotation;
        double keystone = startKeystone;

        std::vector<double> angles;
        Angles(rotation, keystone, angles);
        const double startCutoff = Cutoff(angles);
        if (startCutoff <= 0) return;

        std::vector<double> angleR, angleS, weights(lines_.size());
        for (int round = 0; round < kRounds; ++round) {
            Angles(rotation, keystone, angles);
            const double cutoff = Cutoff(angles);
            if (cutoff <= 0) break;
            for (std::size_t i = 0; i < lines_.size(); ++i) weights[i] = lines_[i].weight * Biweight(angles[i], cutoff);

            // Numerical derivatives of every angle by the two parameters (central differences).
            std::vector<double>& plus = plus_;
            std::vector<double>& minus = minus_;
            angleR.assign(lines_.size(), 0);
            if (fitRotation_) {
                Angles(rotation + kDerivativeOffset, keystone, plus);
                Angles(rotation - kDerivativeOffset, keystone, minus);
                for (std::size_t i = 0; i < lines_.size(); ++i) {
                    angleR[i] = (plus[i] - minus[i]) / (2 * kDerivativeOffset);
                }
            }
            Angles(rotation, keystone + kDerivativeOffset, plus);
            Angles(rotation, keystone - kDerivativeOffset, minus);
            angleS.assign(lines_.size(), 0);
            for (std::size_t i = 0; i < lines_.size(); ++i) angleS[i] = (plus[i] - minus[i]) / (2 * kDerivativeOffset);

            // Weighted least squares for the step that brings the angles to zero.
            double rr = 0, rs = 0, ss = 0, ra = 0, sa = 0;
            for (std::size_t i = 0; i < lines_.size(); ++i) {
                const double w = weights[i];
                if (w <= 0 || !std::isfinite(angles[i]) || !std::isfinite(angleR[i]) || !std::isfinite(angleS[i])) {
                    continue;
                }
                rr += w * angleR[i] * angleR[i];
                rs += w * angleR[i] * angleS[i];
                ss += w * angleS[i] * angleS[i];
                ra += w * angleR[i] * angles[i];
                sa += w * angleS[i] * angles[i];
            }
            rr += kDamping * rr;
            ss += kDamping * ss;
            double stepR = 0, stepS = 0;
            if (fitRotation_) {
                const double determinant = rr * ss - rs * rs;
                if (!(determinant > 0)) break;
                stepR = -(ss * ra - rs * sa) / determinant;
                stepS = -(rr * sa - rs * ra) / determinant;
            } else {
                if (!(ss > 0)) break;
                stepS = -sa / ss;
            }
            if (!std::isfinite(stepR) || !std::isfinite(stepS)) break;
            stepR = std::clamp(stepR, -kLargestRotationStep, kLargestRotationStep);
            stepS = std::clamp(stepS, -kLargestKeystoneStep, kLargestKeystoneStep);
            rotation += stepR;
            keystone = std::clamp(keystone + stepS, -tuning::kKeystoneSearchLimit, tuning::kKeystoneSearchLimit);
            if (std::fabs(stepR) < kSettledStep && std::fabs(stepS) < kSettledStep) break;
        }

        // The fit replaces the start only where it fits the lines better, judged twice:
        // by the robust cost with the cutoff of the start, and by the median angle of all
        // usable lines at their full weight, so that a fit that straightens a few lines
        // (the ones it kept) at the expense of the others cannot make the correction
        // much worse; in a framed picture also by the median angle of the lines counted
        // once each.
        Angles(rotation, keystone, angles);
        const double refinedCost = Cost(angles, startCutoff);
        const double refinedMedian = MedianAbsoluteAngle(angles, LaidFlat::RightAngle);
        const double refinedPlainMedian = PlainMedian(angles);
        Angles(startRotation, startKeystone, angles);
        const double startCost = Cost(angles, startCutoff);
        const double startMedian = MedianAbsoluteAngle(angles, LaidFlat::RightAngle);
        const double startPlainMedian = PlainMedian(angles);
        const bool plainMedianGain =
            !framed_ || startPlainMedian < 0 ||
            (refinedPlainMedian >= 0 &&
             refinedPlainMedian <= std::max(startPlainMedian - kLeastPlainMedianGain, kUprightPlainMedian));
        if (std::isfinite(refinedCost) && refinedCost < startCost &&
            refinedMedian <= kMedianGrowthAllowed * startMedian && plainMedianGain) {
            state.rotation = rotation;
            state.perspective = keystone;
        }
    }

private:
    // The signed angle of every line from vertical after the correction; NaN for a line
    // that the correction lays (nearly) flat, which says nothing about vertical.
    void Angles(double rotation, double keystone, std::vector<double>& angles)
    {
        BuildCorrection(matrices_, inputs_, rotation, keystone);
        const Matrix3& forward = matrices_[0];
        angles.resize(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const FitLine& line = lines_[i];
            double t1, x1, t2, x2;
            forward.Apply(line.t1, line.x1, t1, x1);
            forward.Apply(line.t2, line.x2, t2, x2);
            const double dT = t2 - t1;
            angles[i] = std::fabs(dT) > tuning::kLeastRowSpan ? std::atan((x2 - x1) / dT) : std::nan("");
        }
    }

    // The angle beyond which a line gets no weight: a multiple of the robust spread of the
    // angles (the weighted median absolute angle), within fixed bounds. 0 when no
    // line has an angle.
    double Cutoff(const std::vector<double>& angles) const
    {
        const double median = MedianAbsoluteAngle(angles, LaidFlat::Skip);
        if (!(median >= 0)) return 0;
        const double spread = std::clamp(kMedianToSpread * median, kLeastSpread, kLargestSpread);
        return kCutoffSpreads * spread;
    }

    // What to make of a line that the correction lays flat: leave it out, or count it as
    // a right angle, the worst a line can be.
    enum class LaidFlat { Skip, RightAngle };

    // The median of the lines' absolute angles, each line weighted by its squared length;
    // -1 when no line counts.
    double MedianAbsoluteAngle(const std::vector<double>& angles, LaidFlat laidFlat) const
    {
        std::vector<std::pair<double, double>> sorted;  // absolute angle, weight
        double total = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            double angle = std::fabs(angles[i]);
            if (!std::isfinite(angle)) {
                if (laidFlat == LaidFlat::Skip) continue;
                angle = std::numbers::pi / 2;
            }
            sorted.emplace_back(angle, lines_[i].weight);
            total += lines_[i].weight;
        }
        if (sorted.empty() || !(total > 0)) return -1;
        std::sort(sorted.begin(), sorted.end());
        double below = 0;
        for (const auto& [angle, weight] : sorted) {
            below += weight;
            if (below >= total / 2) return angle;
        }
        return sorted.back().first;
    }

    // The median absolute angle of the lines that stand within kPlainMedianLargestAngle of
    // vertical, each line counted once whatever its length; -1 when none does.
    static double PlainMedian(const std::vector<double>& angles)
    {
        std::vector<double> upright;
        for (const double signedAngle : angles) {
            const double angle = std::fabs(signedAngle);
            if (angle <= kPlainMedianLargestAngle) upright.push_back(angle);  // false for NaN
        }
        if (upright.empty()) return -1;
        const auto middle = upright.begin() + static_cast<std::ptrdiff_t>(upright.size() / 2);
        std::nth_element(upright.begin(), middle, upright.end());
        if (upright.size() % 2 == 1) return *middle;
        return 0.5 * (*middle + *std::max_element(upright.begin(), middle));
    }

    // Tukey's biweight: 1 for an upright line, falling smoothly to 0 at the cutoff.
    static double Biweight(double angle, double cutoff)
    {
        if (!std::isfinite(angle)) return 0;
        const double u = angle / cutoff;
        if (std::fabs(u) >= 1) return 0;
        const double v = 1 - u * u;
        return v * v;
    }

    // Weighted robust cost of the angles: the biweight's loss, which grows like the
    // squared angle near 0 and stays flat beyond the cutoff.
    double Cost(const std::vector<double>& angles, double cutoff) const
    {
        double cost = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            double loss = 1;
            if (std::isfinite(angles[i])) {
                const double u = angles[i] / cutoff;
                if (std::fabs(u) < 1) {
                    const double v = 1 - u * u;
                    loss = 1 - v * v * v;
                }
            }
            cost += lines_[i].weight * loss;
        }
        return cost;
    }

    TiltorSession& session_;
    ModelInputs inputs_;
    CorrectionMatrices matrices_{};
    std::vector<FitLine> lines_;
    std::vector<double> plus_, minus_;
    bool fitRotation_ = true;
    bool framed_ = false;  // a long edge of a fill was left out of the fit
};

}  // namespace

void RefineCorrection(TiltorSession& session)
{
    Refiner(session).Run();
}

}  // namespace tiltor
