#include "tiltor/engine/line_extraction.h"

#include "tiltor/engine/tuning.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace tiltor {

// ----- distinct border pixels ----------------------------------------------------------

namespace {
// Multiplicative hashing: 2654435761 is about 2^32 divided by the golden ratio, which
// spreads neighbouring pixel indices over the whole table.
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

// ----- measures ------------------------------------------------------------------------

int RegionContrast(std::vector<int>& values)
{
    const std::size_t count = values.size();
    if (count == 0) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t tail = count / tuning::kContrastTailFraction;
    if (tail == 0) return values[count - 1] - values[0];
    long long sum = 0;
    for (std::size_t k = 0; k < tail; ++k) sum += values[count - 1 - k] - values[k];
    return static_cast<int>(sum / static_cast<long long>(tail));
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
        if (std::fabs(s) < tuning::kSingularColumn) return false;
        const float pivot = rows[i * kCols + i];
        const float d = pivot >= 0.0f ? -std::sqrt(s) : std::sqrt(s);
        diagonal[i] = d;
        // The reflection's vector: column i from row i down, with its pivot entry moved by
        // the column's length so that the reflection clears the entries below the pivot.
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
        if (std::fabs(diagonal[i]) < tuning::kSingularColumn) return false;
        float value = rows[i * kCols + 3];
        for (int j = i + 1; j < 3; ++j) value = value - rows[i * kCols + j] * solution[j];
        solution[i] = value / diagonal[i];
    }
    return true;
}

bool SegmentEndPoints(double slopeX, double slopeY, double offset, double mean, int xLo, int xHi, int yLo, int yHi,
                      PixelIndex& end1, PixelIndex& end2)
{
    const double left = xLo - tuning::kEndPointMargin;
    const double right = xHi + tuning::kEndPointMargin;
    const double bottom = yLo - tuning::kEndPointMargin;
    const double top = yHi + tuning::kEndPointMargin;
    struct Candidate {
        double x, y;
        bool valid;
    };
    // Where the line meets each of the four sides, in the order bottom, top, left, right.
    const double xAtBottom = (mean - offset - slopeY * bottom) / slopeX;
    const double xAtTop = (mean - offset - slopeY * top) / slopeX;
    const double yAtLeft = (mean - offset - slopeX * left) / slopeY;
    const double yAtRight = (mean - offset - slopeX * right) / slopeY;
    const Candidate candidates[4] = {
        {xAtBottom, bottom, left <= xAtBottom && xAtBottom <= right},
        {xAtTop, top, left <= xAtTop && xAtTop <= right},
        {left, yAtLeft, bottom <= yAtLeft && yAtLeft <= top},
        {right, yAtRight, bottom <= yAtRight && yAtRight <= top},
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

double SegmentLength(int x1, int y1, int x2, int y2)
{
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

LineStatus ClassifySegment(int x1, int y1, int x2, int y2, int minLineLength, double maxTangentialDeviation)
{
    const double length = SegmentLength(x1, y1, x2, y2);
    if (length < minLineLength)
        return length > tuning::kLongestRejectedSegment ? LineStatus::Short : LineStatus::Rejected;
    if (std::fabs(static_cast<double>(x1 - x2)) > maxTangentialDeviation * length) return LineStatus::Oblique;
    return LineStatus::Usable;
}

// ----- the extraction ------------------------------------------------------------------

namespace {

// Where the list's pixels are written while the regions are recorded: the pixels of the
// lines kept so far fill `pixels` up to `used`. The array's size is the room the counting
// pass found; a region that would run past it fails the recording.
struct PixelWriter {
    std::vector<PixelIndex>& pixels;
    std::size_t used = 0;
};

// Grows the region at (x, y) of a label plane into `line`: its region and border pixels go
// to the writer's free room (without advancing it) and its extent into `extents`. False
// when the pixels do not fit.
bool RecordRegion(BytePlane& plane, int partition, int x, int y, PixelWriter& writer, IntPlane& extents,
                  const ExtractionParameters& parameters, RegionFill& fill, DetectedLine& line)
{
    std::vector<PixelIndex>& pixels = writer.pixels;
    const std::size_t capacity = pixels.size();
    line = DetectedLine{};
    line.firstPixel = writer.used;
    line.partition = partition;
    line.label = plane(x, y);

    int xMin = INT_MAX, yMin = INT_MAX, xMax = -1, yMax = -1;
    std::size_t write = writer.used;
    bool overflow = false;
    const int regionPixels = fill.Grow(plane, x, y, parameters.neighborhoodType, [&](PixelIndex index, int px, int py) {
        if (write < capacity) {
            pixels[write] = index;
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
    if (overflow || write + border.size() > capacity) return false;
    std::copy(border.begin(), border.end(), pixels.begin() + static_cast<std::ptrdiff_t>(write));

    line.status = LineStatus::Usable;
    line.pixelCount = regionPixels;
    line.borderCount = static_cast<std::int32_t>(border.size());
    line.boxMin = MakePixelIndex(xMin, yMin);
    line.boxMax = MakePixelIndex(xMax, yMax);
    line.segments = parameters.segments;

    // The squared diagonal exceeds 32 bits only for boxes over 46340 pixels across; such
    // extents saturate, which only matters when two of them are compared in the vote.
    const std::int64_t dx = xMax - xMin;
    const std::int64_t dy = yMax - yMin;
    const auto extent = static_cast<std::int32_t>(std::min<std::int64_t>(dx * dx + dy * dy, INT32_MAX));
    for (int k = 0; k < regionPixels; ++k) {
        const PixelIndex index = pixels[line.firstPixel + static_cast<std::size_t>(k)];
        extents(PixelX(index), PixelY(index)) = extent;
    }
    return true;
}

// Size of the list the regions will fill.
struct ListSize {
    std::size_t lines = 0;
    std::size_t pixels = 0;
};

// Counts the regions of the grow planes large enough to become lines, and their pixels.
ListSize CountRegions(WorkingImage& image, const ExtractionParameters& p, RegionFill& fill)
{
    ListSize size;
    const auto count = [&](BytePlane& plane, int x, int y) {
        const int regionAndBorder = CountRegion(plane, x, y, p.neighborhoodType, fill);
        if (regionAndBorder >= p.minRegionSize) {
            ++size.lines;
            size.pixels += static_cast<std::size_t>(regionAndBorder);
        }
    };
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            if (image.growPlaneA(x, y) > 0) count(image.growPlaneA, x, y);
            if (image.growPlaneB(x, y) > 0) count(image.growPlaneB, x, y);
        }
    }
    return size;
}

// Records the regions of the label planes as lines, in the order the counting pass met
// them. False when they do not match the count.
bool RecordRegions(WorkingImage& image, const ExtractionParameters& p, const ListSize& counted, RegionFill& fill)
{
    LineList& list = image.lineList;
    PixelWriter writer{list.pixels};
    DetectedLine line;
    const auto record = [&](BytePlane& plane, int partition, IntPlane& extents, int x, int y) {
        if (!RecordRegion(plane, partition, x, y, writer, extents, p, fill, line)) return false;
        const int regionAndBorder = line.pixelCount + line.borderCount;
        // A smaller region leaves its pixels behind as scratch for the next one.
        if (regionAndBorder >= p.minRegionSize) {
            list.lines.push_back(line);
            writer.used += static_cast<std::size_t>(regionAndBorder);
        }
        return true;
    };
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            if (image.labelPlaneA(x, y) > 0 && !record(image.labelPlaneA, 0, image.extentPlaneA, x, y)) return false;
            if (image.labelPlaneB(x, y) > 0 && !record(image.labelPlaneB, 1, image.extentPlaneB, x, y)) return false;
        }
    }
    return list.lines.size() == counted.lines && writer.used == counted.pixels;
}

// Each pixel votes for the partition whose region through it is longer.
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

// Counts the votes each line's region pixels gave its own partition and rejects lines
// with too little support. Returns the most region and border pixels of any line.
int MeasureSupport(WorkingImage& image, double minRegionSupport)
{
    LineList& list = image.lineList;
    int largest = 0;
    for (DetectedLine& line : list.lines) {
        const int regionPixels = line.pixelCount;
        largest = std::max(largest, regionPixels + line.borderCount);
        if (line.status != LineStatus::Usable) continue;
        // The vote marks a pixel 1 for partition A and 2 for partition B.
        const int ownVote = line.partition + 1;
        int votes = 0;
        for (const PixelIndex index : list.RegionPixels(line)) {
            if (image.labelPlaneA(PixelX(index), PixelY(index)) == ownVote) ++votes;
        }
        line.support = votes;
        if (static_cast<double>(votes) / regionPixels < minRegionSupport) line.status = LineStatus::Rejected;
    }
    return largest;
}

// Measures the gray-level contrast over each line's region and border pixels and rejects
// lines below the minimum contrast.
void MeasureContrast(WorkingImage& image, int minLineContrast, std::vector<int>& values)
{
    LineList& list = image.lineList;
    for (DetectedLine& line : list.lines) {
        if (line.status != LineStatus::Usable) continue;
        values.clear();
        for (const PixelIndex index : list.AllPixels(line)) {
            values.push_back(image.analysisGray(PixelX(index), PixelY(index)));
        }
        const int contrast = RegionContrast(values);
        line.contrast = contrast;
        if (contrast < minLineContrast) line.status = LineStatus::Rejected;
    }
}

std::int32_t ToPlaneScale(float value)
{
    const double scaled = kPlaneScale * static_cast<double>(value);
    if (!(scaled > INT32_MIN && scaled < INT32_MAX)) return scaled > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<std::int32_t>(scaled);
}

// Fits a gray-level plane over each surviving line's pixels and places the segment where
// the plane crosses their mean gray value. Returns the number of usable lines.
int FitSegments(WorkingImage& image, const ExtractionParameters& p, std::vector<float>& rows)
{
    LineList& list = image.lineList;
    int usable = 0;
    for (DetectedLine& line : list.lines) {
        if (line.status != LineStatus::Usable) continue;
        const std::span<const PixelIndex> pixels = list.AllPixels(line);
        const int count = static_cast<int>(pixels.size());
        int xLo = INT_MAX, xHi = INT_MIN, yLo = INT_MAX, yHi = INT_MIN;
        double graySum = 0;
        for (int k = 0; k < count; ++k) {
            const PixelIndex index = pixels[static_cast<std::size_t>(k)];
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
        const double mean = graySum / count;
        float solution[3];
        if (!SolveLeastSquares(rows.data(), count, solution)) {
            line.status = LineStatus::Rejected;
            continue;
        }
        line.planeX = ToPlaneScale(solution[0]);
        line.planeY = ToPlaneScale(solution[1]);
        line.planeC = ToPlaneScale(solution[2]);
        PixelIndex end1 = 0;
        PixelIndex end2 = 0;
        if (!SegmentEndPoints(solution[0], solution[1], solution[2], mean, xLo, xHi, yLo, yHi, end1, end2)) {
            line.status = LineStatus::Rejected;
            continue;
        }
        line.end1 = end1;
        line.end2 = end2;
        line.length = SegmentLength(PixelX(end1), PixelY(end1), PixelX(end2), PixelY(end2));
        line.status = ClassifySegment(PixelX(end1), PixelY(end1), PixelX(end2), PixelY(end2), p.minLineLength,
                                      p.maxTangentialDeviation);
        if (line.status == LineStatus::Usable) ++usable;
    }
    return usable;
}

}  // namespace

int ExtractLines(WorkingImage& image, const ExtractionParameters& parameters, Progress& progress)
{
    image.lineList.Release();
    // Extents of an earlier run must not reach this run's vote.
    image.extentPlaneA.Fill(0);
    image.extentPlaneB.Fill(0);
    ExtractionParameters p = parameters;
    p.minRegionSize = std::max(p.minRegionSize, 1);
    RegionFill fill;
    ListSize counted;
    bool countedAll = true;
    try {
        counted = CountRegions(image, p, fill);
    } catch (const std::bad_alloc&) {
        countedAll = false;
    }
    progress.SetPhase(CorrectionPhase::LineDetection);
    if (!countedAll || counted.lines == 0) return 0;
    LineList& list = image.lineList;
    try {
        list.lines.reserve(counted.lines);
        // Room for a region below the minimum size beyond the last line: it is recorded
        // before its size is known.
        list.pixels.assign(counted.pixels + static_cast<std::size_t>(p.minRegionSize) + 1, 0);
    } catch (const std::bad_alloc&) {
        list.Release();
        return 0;
    }
    progress.Advance();

    try {
        if (!RecordRegions(image, p, counted, fill)) {
            list.Release();
            return 0;
        }
        list.pixels.resize(counted.pixels);
        progress.Advance();
        Vote(image);
        progress.Advance();
        const int largest = MeasureSupport(image, p.minRegionSupport);
        progress.Advance();
        std::vector<int> values;
        values.reserve(static_cast<std::size_t>(largest));
        MeasureContrast(image, p.minLineContrast, values);
        progress.Advance();
        std::vector<int>().swap(values);
        std::vector<float> rows(static_cast<std::size_t>(largest) * 4);
        return FitSegments(image, p, rows);
    } catch (const std::bad_alloc&) {
        list.Release();
        return 0;
    }
}

}  // namespace tiltor
