#include "tiltor/engine/line_extraction.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace tiltor {

namespace R = LineRecord;

// ----- distinct border pixels ----------------------------------------------------------

namespace {
std::size_t HashSlot(PixelIndex index, std::size_t mask)
{
    return (static_cast<std::uint32_t>(index) * 2654435761u >> 7) & mask;
}
}  // namespace

bool RegionFill::InsertBorder(PixelIndex index)
{
    if ((border_.size() + 1) * 2 > borderSet_.size()) {
        std::vector<PixelIndex> larger(std::max<std::size_t>(64, borderSet_.size() * 2), -1);
        const std::size_t mask = larger.size() - 1;
        for (PixelIndex key : border_) {
            std::size_t slot = HashSlot(key, mask);
            while (larger[slot] != -1) slot = (slot + 1) & mask;
            larger[slot] = key;
        }
        borderSet_.swap(larger);
    }
    const std::size_t mask = borderSet_.size() - 1;
    std::size_t slot = HashSlot(index, mask);
    while (borderSet_[slot] != -1) {
        if (borderSet_[slot] == index) return false;
        slot = (slot + 1) & mask;
    }
    borderSet_[slot] = index;
    border_.push_back(index);
    return true;
}

void RegionFill::ClearBorder()
{
    if (borderSet_.size() > 4096 && border_.size() * 8 < borderSet_.size()) {
        // Cheaper to visit only the used slots than to wipe a table a large region left behind.
        const std::size_t mask = borderSet_.size() - 1;
        for (PixelIndex key : border_) {
            std::size_t slot = HashSlot(key, mask);
            while (borderSet_[slot] != key) slot = (slot + 1) & mask;
            borderSet_[slot] = -1;
        }
        // Every key goes, so the holes left in probe chains do not matter: a lookup for a
        // key still present walks past them until it finds the key.
    } else {
        std::fill(borderSet_.begin(), borderSet_.end(), -1);
    }
    border_.clear();
}

// ----- the two fills -------------------------------------------------------------------

int CountRegion(BytePlane& plane, int x, int y, int neighborhoodType, RegionFill& fill)
{
    const int n = fill.Grow(plane, x, y, neighborhoodType, [](PixelIndex, int, int) {});
    return n + static_cast<int>(fill.Border().size());
}

std::int32_t RecordRegion(BytePlane& plane, int partition, int x, int y, std::int32_t t, std::vector<std::int32_t>& list,
                          IntPlane& extents, const ExtractionParameters& parameters, RegionFill& fill)
{
    const std::size_t capacity = list.size();
    if (static_cast<std::size_t>(t) + R::kHeaderWords > capacity) return -1;
    std::int32_t* record = list.data() + t;
    std::fill(record, record + R::kHeaderWords, 0);
    record[R::kPartition] = partition;
    const std::int32_t label = plane(x, y);

    int xMin = INT_MAX, yMin = INT_MAX, xMax = -1, yMax = -1;
    std::size_t write = static_cast<std::size_t>(t) + R::kHeaderWords;
    bool overflow = false;
    const int n = fill.Grow(plane, x, y, parameters.neighborhoodType, [&](PixelIndex index, int px, int py) {
        if (write < capacity) {
            list[write] = index;
        } else {
            overflow = true;
        }
        ++write;
        xMin = std::min(xMin, px);
        xMax = std::max(xMax, px);
        yMin = std::min(yMin, py);
        yMax = std::max(yMax, py);
    });
    const std::vector<PixelIndex>& border = fill.Border();
    if (overflow || write + border.size() > capacity) return -1;
    std::copy(border.begin(), border.end(), list.begin() + static_cast<std::ptrdiff_t>(write));

    record = list.data() + t;
    record[R::kStatus] = kUsable;
    record[R::kPixelCount] = n;
    record[R::kBorderCount] = static_cast<std::int32_t>(border.size());
    record[R::kBoxMin] = MakePixelIndex(xMin, yMin);
    record[R::kBoxMax] = MakePixelIndex(xMax, yMax);
    record[R::kSegments] = parameters.segments;
    record[R::kLabel] = label;

    // The squared diagonal exceeds 32 bits only for boxes over 46340 pixels across; such
    // extents saturate, which only matters when two of them are compared in the vote.
    const std::int64_t dx = xMax - xMin;
    const std::int64_t dy = yMax - yMin;
    const auto extent = static_cast<std::int32_t>(std::min<std::int64_t>(dx * dx + dy * dy, INT32_MAX));
    for (int k = 0; k < n; ++k) {
        const PixelIndex index = record[R::kHeaderWords + k];
        extents(PixelX(index), PixelY(index)) = extent;
    }
    return t + R::kHeaderWords + n + static_cast<std::int32_t>(border.size());
}

// ----- measures ------------------------------------------------------------------------

int RegionContrast(std::vector<int>& values)
{
    const std::size_t c = values.size();
    if (c == 0) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t e = c / 8;
    if (e == 0) return values[c - 1] - values[0];
    long long sum = 0;
    for (std::size_t k = 0; k < e; ++k) sum += values[c - 1 - k] - values[k];
    return static_cast<int>(sum / static_cast<long long>(e));
}

bool SolveLeastSquares(float* rows, int count, float solution[3])
{
    // Each sum runs sequentially from row i down in single precision, so the result does
    // not depend on the compiler or the machine.
    constexpr int kCols = 4;
    float diagonal[3];
    for (int i = 0; i < 3; ++i) {
        float s = 0.0f;
        for (int r = i; r < count; ++r) {
            const float v = rows[r * kCols + i];
            s = s + v * v;
        }
        if (std::fabs(s) < 1e-20f) return false;
        const float pivot = rows[i * kCols + i];
        const float d = pivot >= 0.0f ? -std::sqrt(s) : std::sqrt(s);
        diagonal[i] = d;
        // u = column i from row i down, with its pivot entry replaced by pivot − d.
        rows[i * kCols + i] = pivot - d;
        const float h = -d * rows[i * kCols + i];
        for (int j = i + 1; j < kCols; ++j) {
            float dot = 0.0f;
            for (int r = i; r < count; ++r) dot = dot + rows[r * kCols + i] * rows[r * kCols + j];
            const float tau = dot / h;
            for (int r = i; r < count; ++r) rows[r * kCols + j] = rows[r * kCols + j] - tau * rows[r * kCols + i];
        }
    }
    for (int i = 2; i >= 0; --i) {
        if (std::fabs(diagonal[i]) < 1e-20f) return false;
        float value = rows[i * kCols + 3];
        for (int j = i + 1; j < 3; ++j) value = value - rows[i * kCols + j] * solution[j];
        solution[i] = value / diagonal[i];
    }
    return true;
}

bool SegmentEndPoints(double a, double b, double c, double mean, int xLo, int xHi, int yLo, int yHi, PixelIndex& end1,
                      PixelIndex& end2)
{
    // A margin of 0.475 rather than 0.5 keeps rounded end points inside the pixel box.
    const double x0 = xLo - 0.475;
    const double x1 = xHi + 0.475;
    const double y0 = yLo - 0.475;
    const double y1 = yHi + 0.475;
    struct Candidate {
        double x, y;
        bool valid;
    };
    const double p0x = (mean - c - b * y0) / a;
    const double p1x = (mean - c - b * y1) / a;
    const double p2y = (mean - c - a * x0) / b;
    const double p3y = (mean - c - a * x1) / b;
    const Candidate candidates[4] = {
        {p0x, y0, x0 <= p0x && p0x <= x1},
        {p1x, y1, x0 <= p1x && p1x <= x1},
        {x0, p2y, y0 <= p2y && p2y <= y1},
        {x1, p3y, y0 <= p3y && p3y <= y1},
    };
    PixelIndex* ends[2] = {&end1, &end2};
    int found = 0;
    for (const Candidate& candidate : candidates) {
        if (!candidate.valid) continue;
        *ends[found] = MakePixelIndex(static_cast<int>(candidate.x + 0.5), static_cast<int>(candidate.y + 0.5));
        if (++found == 2) return true;
    }
    return false;
}

LineStatus ClassifySegment(int x1, int y1, int x2, int y2, int minLineLength, double maxTangentialDeviation)
{
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < minLineLength) return length > 2 ? kShort : kRejected;
    if (std::fabs(dx) > maxTangentialDeviation * length) return kOblique;
    return kUsable;
}

// ----- the extraction ------------------------------------------------------------------

namespace {

// Step 1: sizes the list. Returns words of accepted records, or −1 on overflow.
std::int64_t CountPass(WorkingImage& image, const ExtractionParameters& p, RegionFill& fill)
{
    std::int64_t total = 0;
    const auto count = [&](BytePlane& plane, int x, int y) {
        const int s = CountRegion(plane, x, y, p.neighborhoodType, fill);
        if (s >= p.minRegionSize) total += R::kHeaderWords + s;
    };
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            if (image.growPlaneA(x, y) > 0) count(image.growPlaneA, x, y);
            if (image.growPlaneB(x, y) > 0) count(image.growPlaneB, x, y);
        }
    }
    return total;
}

// Step 2: records the regions. False when the list turned out too small.
bool RecordPass(WorkingImage& image, const ExtractionParameters& p, RegionFill& fill)
{
    std::int32_t t = 0;
    const auto record = [&](BytePlane& plane, int partition, IntPlane& extents, int x, int y) {
        const std::int32_t u = RecordRegion(plane, partition, x, y, t, image.lineList, extents, p, fill);
        if (u < 0) return false;
        if (u - t - R::kHeaderWords >= p.minRegionSize) t = u;
        return true;
    };
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            if (image.labelPlaneA(x, y) > 0 && !record(image.labelPlaneA, 0, image.extentPlaneA, x, y)) return false;
            if (image.labelPlaneB(x, y) > 0 && !record(image.labelPlaneB, 1, image.extentPlaneB, x, y)) return false;
        }
    }
    return t == image.lineListLength;
}

// Step 3: each pixel votes for the partition whose region through it is longer.
void Vote(WorkingImage& image)
{
    for (int x = 0; x < image.width; ++x) {
        const std::int32_t* extentA = image.extentPlaneA.Column(x);
        const std::int32_t* extentB = image.extentPlaneB.Column(x);
        std::uint8_t* vote = image.labelPlaneA.Column(x);
        for (int y = 0; y < image.height; ++y) {
            if (extentA[y] != 0 || extentB[y] != 0) vote[y] = extentA[y] < extentB[y] ? 2 : 1;
        }
    }
}

// Step 4: support of each record; returns the largest n + b over all records.
int Support(WorkingImage& image, double minRegionSupport)
{
    int largest = 0;
    ForEachLineRecord(image.lineList, image.lineListLength, [&](std::int32_t t) {
        std::int32_t* record = image.lineList.data() + t;
        const int n = record[R::kPixelCount];
        largest = std::max(largest, n + record[R::kBorderCount]);
        if (record[R::kStatus] <= 0) return;
        const int wanted = record[R::kPartition] + 1;
        int votes = 0;
        for (int k = 0; k < n; ++k) {
            const PixelIndex index = record[R::kHeaderWords + k];
            if (image.labelPlaneA(PixelX(index), PixelY(index)) == wanted) ++votes;
        }
        record[R::kSupport] = votes;
        if (static_cast<double>(votes) / n < minRegionSupport) record[R::kStatus] = kRejected;
    });
    return largest;
}

// Step 5.
void Contrast(WorkingImage& image, int minLineContrast, std::vector<int>& values)
{
    ForEachLineRecord(image.lineList, image.lineListLength, [&](std::int32_t t) {
        std::int32_t* record = image.lineList.data() + t;
        if (record[R::kStatus] <= 0) return;
        const int c = record[R::kPixelCount] + record[R::kBorderCount];
        values.clear();
        for (int k = 0; k < c; ++k) {
            const PixelIndex index = record[R::kHeaderWords + k];
            values.push_back(image.analysisGray(PixelX(index), PixelY(index)));
        }
        const int contrast = RegionContrast(values);
        record[R::kContrast] = contrast;
        if (contrast < minLineContrast) record[R::kStatus] = kRejected;
    });
}

std::int32_t TruncateScaled(float value)
{
    const double scaled = 10000.0 * static_cast<double>(value);
    if (!(scaled > INT32_MIN && scaled < INT32_MAX)) return scaled > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<std::int32_t>(scaled);
}

// Step 6: fits each surviving record; returns the number of usable lines.
int Fit(WorkingImage& image, const ExtractionParameters& p, std::vector<float>& rows)
{
    int usable = 0;
    ForEachLineRecord(image.lineList, image.lineListLength, [&](std::int32_t t) {
        std::int32_t* record = image.lineList.data() + t;
        if (record[R::kStatus] <= 0) return;
        const int c = record[R::kPixelCount] + record[R::kBorderCount];
        int xLo = INT_MAX, xHi = INT_MIN, yLo = INT_MAX, yHi = INT_MIN;
        double graySum = 0;
        for (int k = 0; k < c; ++k) {
            const PixelIndex index = record[R::kHeaderWords + k];
            const int x = PixelX(index);
            const int y = PixelY(index);
            const int g = image.analysisGray(x, y);
            xLo = std::min(xLo, x);
            xHi = std::max(xHi, x);
            yLo = std::min(yLo, y);
            yHi = std::max(yHi, y);
            float* row = &rows[static_cast<std::size_t>(k) * 4];
            row[0] = static_cast<float>(x);
            row[1] = static_cast<float>(y);
            row[2] = 1.0f;
            row[3] = static_cast<float>(g);
            graySum += g;
        }
        const double mean = graySum / c;
        float solution[3];
        if (!SolveLeastSquares(rows.data(), c, solution)) {
            record[R::kStatus] = kRejected;
            return;
        }
        record[R::kPlaneX] = TruncateScaled(solution[0]);
        record[R::kPlaneY] = TruncateScaled(solution[1]);
        record[R::kPlaneC] = TruncateScaled(solution[2]);
        PixelIndex end1 = 0;
        PixelIndex end2 = 0;
        if (!SegmentEndPoints(solution[0], solution[1], solution[2], mean, xLo, xHi, yLo, yHi, end1, end2)) {
            record[R::kStatus] = kRejected;
            return;
        }
        record[R::kEnd1] = end1;
        record[R::kEnd2] = end2;
        record[R::kStatus] = ClassifySegment(PixelX(end1), PixelY(end1), PixelX(end2), PixelY(end2), p.minLineLength,
                                             p.maxTangentialDeviation);
        if (record[R::kStatus] > 0) ++usable;
    });
    return usable;
}

void DropList(WorkingImage& image)
{
    std::vector<std::int32_t>().swap(image.lineList);
    image.lineListLength = 0;
}

}  // namespace

int ExtractLines(WorkingImage& image, const ExtractionParameters& parameters, Progress& progress)
{
    DropList(image);
    // Extents of an earlier run must not reach this run's vote.
    image.extentPlaneA.Fill(0);
    image.extentPlaneB.Fill(0);
    ExtractionParameters p = parameters;
    p.minRegionSize = std::max(p.minRegionSize, 1);
    RegionFill fill;
    std::int64_t length = 0;
    try {
        length = CountPass(image, p, fill);
    } catch (const std::bad_alloc&) {
        length = -1;
    }
    progress.SetPhase(CorrectionPhase::LineDetection);
    if (length <= 0 || length > INT32_MAX - R::kHeaderWords - p.minRegionSize - 1) return 0;
    try {
        image.lineList.assign(static_cast<std::size_t>(length) + R::kHeaderWords + p.minRegionSize + 1, 0);
    } catch (const std::bad_alloc&) {
        DropList(image);
        return 0;
    }
    image.lineListLength = static_cast<std::int32_t>(length);
    progress.Advance();

    try {
        if (!RecordPass(image, p, fill)) {
            DropList(image);
            return 0;
        }
        progress.Advance();
        Vote(image);
        progress.Advance();
        const int largest = Support(image, p.minRegionSupport);
        progress.Advance();
        std::vector<int> values;
        values.reserve(static_cast<std::size_t>(largest));
        Contrast(image, p.minLineContrast, values);
        progress.Advance();
        std::vector<int>().swap(values);
        std::vector<float> rows(static_cast<std::size_t>(largest) * 4);
        return Fit(image, p, rows);
    } catch (const std::bad_alloc&) {
        DropList(image);
        return 0;
    }
}

}  // namespace tiltor
