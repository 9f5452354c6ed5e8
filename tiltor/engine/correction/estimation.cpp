// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/correction/estimation.h"

#include "tiltor/engine/correction/tuning.h"
#include "tiltor/engine/detection/line_list.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tiltor {
namespace {

// A detected line with its end points freed of lens distortion, in (x, t) coordinates.
struct IdealLine {
    DetectedLine* line;
    double x1, t1, x2, t2;
};

// The line under the current matrix 0.
struct Projected {
    double dX, dT;  // X2 − X1, T2 − T1
    double weight;  // square root of the transformed length
    double top;     // X at the top edge (t = 0)
    double bottom;  // X at the bottom edge (t = H)
    bool contributes;
};

Projected Project(const IdealLine& line, const Matrix3& forward, double height)
{
    double t1, x1, t2, x2;
    forward.Apply(line.t1, line.x1, t1, x1);
    forward.Apply(line.t2, line.x2, t2, x2);
    Projected p{};
    p.dX = x2 - x1;
    p.dT = t2 - t1;
    p.weight = std::sqrt(std::sqrt(p.dX * p.dX + p.dT * p.dT));
    p.contributes = std::fabs(p.dT) > tuning::kLeastRowSpan;
    if (p.contributes) {
        p.top = x1 + p.dX * (0 - t1) / p.dT;
        p.bottom = x1 + p.dX * (height - t1) / p.dT;
    }
    return p;
}

class Estimator {
public:
    explicit Estimator(TiltorSession& session) : session_(session), inputs_(session.Model())
    {
        WorkingImage& image = session.image;
        const RadialDistortion distortion = session.Distortion();
        const int h = image.height;
        for (DetectedLine& detected : image.lineList.lines) {
            IdealLine line{&detected, 0, 0, 0, 0};
            SourceToIdeal(distortion, PixelX(detected.end1), (h - 1) - PixelY(detected.end1), line.x1, line.t1);
            SourceToIdeal(distortion, PixelX(detected.end2), (h - 1) - PixelY(detected.end2), line.x2, line.t2);
            lines_.push_back(line);
        }
    }

    void Run()
    {
        CorrectionState& state = session_.correction;
        const Settings& settings = session_.settings;
        const double maxDeviation = settings.maxTangentialDeviation;
        const double h = session_.image.height;
        double step = tuning::kFirstKeystoneStep;
        for (int pass = 1; pass <= tuning::kEstimationPasses; ++pass) {
            Build(state.rotation, state.perspective);
            // Rotation: remove the mean lean of the lines.
            double totalWeight = 0, sumTop = 0, sumBottom = 0;
            ForUsable([&](const Projected& p) {
                if (!p.contributes) return;
                totalWeight += p.weight;
                sumTop += p.weight * p.top;
                sumBottom += p.weight * p.bottom;
            });
            double turn = 0;
            const double largestTurn = tuning::kRotationStepPerDeviation * maxDeviation;
            if (totalWeight > tuning::kLeastTotalWeight) {
                turn = std::clamp(std::atan2(sumTop / totalWeight - sumBottom / totalWeight, h), -largestTurn,
                                  largestTurn);
            }
            if (settings.correctRotations == 0) turn = 0;
            state.rotation += turn;

            // Keystone: equalise the mean distance from the centre column at top and bottom.
            double topSpread = 0, bottomSpread = 0;
            do {
                Build(state.rotation, state.perspective);
                Spread(topSpread, bottomSpread);
                state.perspective += step;
            } while (topSpread < bottomSpread && state.perspective < tuning::kKeystoneSearchLimit);
            do {
                Build(state.rotation, state.perspective);
                Spread(topSpread, bottomSpread);
                state.perspective -= step;
            } while (topSpread > bottomSpread && state.perspective > -tuning::kKeystoneSearchLimit);
            state.perspective += step / 2;

            if (pass <= tuning::kOutlierPasses) RejectOutliers(state);
            step *= tuning::kKeystoneStepShrink;
        }
    }

private:
    void Build(double rotation, double perspective)
    {
        BuildCorrection(session_.matrices, inputs_, rotation, perspective);
    }

    template <typename Visit>
    void ForUsable(Visit visit)
    {
        const double h = session_.image.height;
        for (const IdealLine& line : lines_) {
            if (line.line->status != LineStatus::Usable) continue;
            visit(Project(line, session_.matrices[0], h));
        }
    }

    // Weighted mean distance of the lines from the centre column at the top and at the
    // bottom edge.
    void Spread(double& topSpread, double& bottomSpread)
    {
        const double centre = session_.image.width >> 1;
        double totalWeight = 0, sumTop = 0, sumBottom = 0;
        ForUsable([&](const Projected& p) {
            if (!p.contributes) return;
            totalWeight += p.weight;
            sumTop += p.weight * std::fabs(centre - p.top);
            sumBottom += p.weight * std::fabs(centre - p.bottom);
        });
        if (totalWeight > tuning::kLeastTotalWeight) {
            topSpread = sumTop / totalWeight;
            bottomSpread = sumBottom / totalWeight;
        } else {
            topSpread = bottomSpread = 0;
        }
    }

    // The lean of a corrected line: the sine of its angle to the vertical.
    static double Lean(const Projected& p) { return std::fabs(p.dX) / std::sqrt(p.dX * p.dX + p.dT * p.dT); }

    // Rounds of marking the lines that lean far more than the lines do on average, with a
    // bound that tightens each round. A line marked in one round is excluded in the next;
    // the marks of the last round are undone.
    void RejectOutliers(const CorrectionState& state)
    {
        Build(state.rotation, state.perspective);
        int usable = 0;
        double sumSquares = 0;
        ForUsable([&](const Projected& p) {
            ++usable;
            sumSquares += p.dX * p.dX / (p.dX * p.dX + p.dT * p.dT);
        });
        const double meanLean = usable == 0 ? 0.0 : std::sqrt(sumSquares / usable);
        int count = usable;
        double factor = tuning::kFirstOutlierFactor;
        const double h = session_.image.height;
        while (count > tuning::kFewestLinesForOutliers && factor > tuning::kLastOutlierFactor &&
               tuning::kKeptLineFraction * usable < count) {
            count = 0;
            for (const IdealLine& line : lines_) {
                LineStatus& status = line.line->status;
                if (status == LineStatus::Suspect) {
                    status = LineStatus::Excluded;
                } else if (status == LineStatus::Usable) {
                    if (Lean(Project(line, session_.matrices[0], h)) > factor * meanLean) {
                        status = LineStatus::Suspect;
                    } else {
                        ++count;
                    }
                }
            }
            factor *= tuning::kOutlierFactorShrink;
        }
        // The marks of the last pass are undone.
        for (const IdealLine& line : lines_) {
            LineStatus& status = line.line->status;
            if (status == LineStatus::Suspect) status = LineStatus::Usable;
        }
    }

    TiltorSession& session_;
    ModelInputs inputs_;
    std::vector<IdealLine> lines_;
};

}  // namespace

void EstimateCorrection(TiltorSession& session)
{
    Estimator(session).Run();
}

}  // namespace tiltor
