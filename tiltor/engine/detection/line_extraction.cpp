// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/detection/line_extraction.h"

#include "tiltor/engine/common/parallel.h"
#include "tiltor/engine/detection/detection_tuning.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <new>

namespace tiltor {

// ----- distinct border pixels ----------------------------------------------------------

void RegionFill::Prepare(int width, int height)
{
    if (width == width_ && height == height_) return;
    const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    borderMarks_.assign((bits + 63) / 64, 0);
    border_.clear();
    width_ = width;
    height_ = height;
}

void RegionFill::ClearBorder()
{
    for (const PixelIndex index : border_) {
        const std::size_t bit = static_cast<std::size_t>(PixelX(index)) * static_cast<std::size_t>(height_) +
                                static_cast<std::size_t>(PixelY(index));
        borderMarks_[bit >> 6] = 0;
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

// The two partitions are grown independently: each has its own label, grow and extent
// planes, so the fills of partition A and of partition B run side by side.
constexpr int kPartitions = 2;

BytePlane& LabelPlane(WorkingImage& image, int partition)
{
    return partition == 0 ? image.labelPlaneA : image.labelPlaneB;
}
BytePlane& GrowPlane(WorkingImage& image, int partition)
{
    return partition == 0 ? image.growPlaneA : image.growPlaneB;
}
IntPlane& ExtentPlane(WorkingImage& image, int partition)
{
    return partition == 0 ? image.extentPlaneA : image.extentPlaneB;
}

// Where one partition's pixels are written while its regions are recorded: the pixels of
// the lines kept so far fill [begin, used), and a region may use the room up to `end` (the
// room the counting pass found, plus the scratch for one region too small to keep); a
// region that would run past it fails the recording.
struct PixelWriter {
    std::vector<PixelIndex>& pixels;
    std::size_t used = 0;
    std::size_t end = 0;
};

// Grows the region at (x, y) of a label plane into `line`: its region and border pixels go
// to the writer's free room (without advancing it) and its extent into `extents`. False
// when the pixels do not fit.
bool RecordRegion(BytePlane& plane, int partition, int x, int y, PixelWriter& writer, IntPlane& extents,
                  const ExtractionParameters& parameters, RegionFill& fill, DetectedLine& line)
{
    std::vector<PixelIndex>& pixels = writer.pixels;
    const std::size_t capacity = writer.end;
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

// Size of the list the regions of one partition will fill.
struct ListSize {
    std::size_t lines = 0;
    std::size_t pixels = 0;
};

// Counts the regions of a grow plane large enough to become lines, and their pixels.
ListSize CountRegions(BytePlane& plane, const ExtractionParameters& p, RegionFill& fill)
{
    ListSize size;
    for (int x = 0; x < plane.Width(); ++x) {
        const std::uint8_t* column = plane.Column(x);
        for (int y = 0; y < plane.Height(); ++y) {
            if (column[y] == 0) continue;
            const int regionAndBorder = CountRegion(plane, x, y, p.neighborhoodType, fill);
            if (regionAndBorder >= p.minRegionSize) {
                ++size.lines;
                size.pixels += static_cast<std::size_t>(regionAndBorder);
            }
        }
    }
    return size;
}

// Records the regions of one partition's label plane as lines, in the order the counting
// pass met them. False when they do not match the count.
bool RecordRegions(BytePlane& plane, int partition, IntPlane& extents, const ExtractionParameters& p,
                   const ListSize& counted, PixelWriter& writer, RegionFill& fill, std::vector<DetectedLine>& lines)
{
    const std::size_t begin = writer.used;
    DetectedLine line;
    for (int x = 0; x < plane.Width(); ++x) {
        const std::uint8_t* column = plane.Column(x);
        for (int y = 0; y < plane.Height(); ++y) {
            if (column[y] == 0) continue;
            if (!RecordRegion(plane, partition, x, y, writer, extents, p, fill, line)) return false;
            const int regionAndBorder = line.pixelCount + line.borderCount;
            // A smaller region leaves its pixels behind as scratch for the next one.
            if (regionAndBorder >= p.minRegionSize) {
                lines.push_back(line);
                writer.used += static_cast<std::size_t>(regionAndBorder);
            }
        }
    }
    return lines.size() == counted.lines && writer.used - begin == counted.pixels;
}

// Lines in the order a single walk over the pixels would meet their seeds (column by
// column, each column upwards, partition A before B at the same pixel). A region's seed
// is its first region pixel, and each partition's lines are already in that order.
void MergeBySeed(const LineList& list, std::vector<DetectedLine>& linesA, std::vector<DetectedLine>& linesB,
                 std::vector<DetectedLine>& merged)
{
    merged.reserve(linesA.size() + linesB.size());
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < linesA.size() || b < linesB.size()) {
        const bool takeA = b == linesB.size() || (a < linesA.size() && list.pixels[linesA[a].firstPixel] <=
                                                                           list.pixels[linesB[b].firstPixel]);
        merged.push_back(takeA ? linesA[a++] : linesB[b++]);
    }
}

// Each pixel votes for the partition whose region through it is longer.
void Vote(WorkingImage& image, int threads)
{
    ParallelBands(threads, image.width, 64, [&image](int begin, int end) {
        for (int x = begin; x < end; ++x) {
            const std::int32_t* extentA = image.extentPlaneA.Column(x);
            const std::int32_t* extentB = image.extentPlaneB.Column(x);
            std::uint8_t* vote = image.labelPlaneA.Column(x);
            for (int y = 0; y < image.height; ++y) {
                if (extentA[y] != 0 || extentB[y] != 0) vote[y] = extentA[y] < extentB[y] ? 2 : 1;
            }
        }
    });
}

// Lines handed to each thread at a time by the per-line measures.
constexpr int kLinesPerBand = 256;

// Counts the votes each line's region pixels gave its own partition and rejects lines
// with too little support.
void MeasureSupport(WorkingImage& image, double minRegionSupport, int threads)
{
    LineList& list = image.lineList;
    ParallelBands(threads, static_cast<int>(list.lines.size()), kLinesPerBand, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            DetectedLine& line = list.lines[static_cast<std::size_t>(i)];
            if (line.status != LineStatus::Usable) continue;
            // The vote marks a pixel 1 for partition A and 2 for partition B.
            const int ownVote = line.partition + 1;
            int votes = 0;
            for (const PixelIndex index : list.RegionPixels(line)) {
                if (image.labelPlaneA(PixelX(index), PixelY(index)) == ownVote) ++votes;
            }
            line.support = votes;
            if (static_cast<double>(votes) / line.pixelCount < minRegionSupport) line.status = LineStatus::Rejected;
        }
    });
}

// RegionContrast from a histogram of the gray values instead of sorting them: the sums
// over the darkest and brightest values are taken bucket by bucket, with the same result.
int HistogramContrast(const std::array<int, 256>& histogram, std::size_t count)
{
    if (count == 0) return 0;
    const std::size_t tail = count / tuning::kContrastTailFraction;
    if (tail == 0) {
        int darkest = 0;
        while (histogram[static_cast<std::size_t>(darkest)] == 0) ++darkest;
        int brightest = 255;
        while (histogram[static_cast<std::size_t>(brightest)] == 0) --brightest;
        return brightest - darkest;
    }
    long long darkSum = 0;
    std::size_t left = tail;
    for (int value = 0; left > 0; ++value) {
        const std::size_t take = std::min(left, static_cast<std::size_t>(histogram[static_cast<std::size_t>(value)]));
        darkSum += static_cast<long long>(take) * value;
        left -= take;
    }
    long long brightSum = 0;
    left = tail;
    for (int value = 255; left > 0; --value) {
        const std::size_t take = std::min(left, static_cast<std::size_t>(histogram[static_cast<std::size_t>(value)]));
        brightSum += static_cast<long long>(take) * value;
        left -= take;
    }
    return static_cast<int>((brightSum - darkSum) / static_cast<long long>(tail));
}

// Measures the gray-level contrast over each line's region and border pixels and rejects
// lines below the minimum contrast.
void MeasureContrast(WorkingImage& image, int minLineContrast, int threads)
{
    LineList& list = image.lineList;
    ParallelBands(threads, static_cast<int>(list.lines.size()), kLinesPerBand, [&](int begin, int end) {
        std::array<int, 256> histogram{};
        for (int i = begin; i < end; ++i) {
            DetectedLine& line = list.lines[static_cast<std::size_t>(i)];
            if (line.status != LineStatus::Usable) continue;
            histogram.fill(0);
            const std::span<const PixelIndex> pixels = list.AllPixels(line);
            for (const PixelIndex index : pixels) ++histogram[image.analysisGray(PixelX(index), PixelY(index))];
            const int contrast = HistogramContrast(histogram, pixels.size());
            line.contrast = contrast;
            if (contrast < minLineContrast) line.status = LineStatus::Rejected;
        }
    });
}

std::int32_t ToPlaneScale(float value)
{
    const double scaled = kPlaneScale * static_cast<double>(value);
    if (!(scaled > INT32_MIN && scaled < INT32_MAX)) return scaled > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<std::int32_t>(scaled);
}

// Fits a gray-level plane over one surviving line's pixels and places the segment where
// the plane crosses their mean gray value. `rows` is scratch of four floats per pixel.
void FitSegment(const WorkingImage& image, const ExtractionParameters& p, DetectedLine& line, std::vector<float>& rows)
{
    const std::span<const PixelIndex> pixels = image.lineList.AllPixels(line);
    const int count = static_cast<int>(pixels.size());
    if (rows.size() < pixels.size() * 4) rows.resize(pixels.size() * 4);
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
        return;
    }
    line.planeX = ToPlaneScale(solution[0]);
    line.planeY = ToPlaneScale(solution[1]);
    line.planeC = ToPlaneScale(solution[2]);
    PixelIndex end1 = 0;
    PixelIndex end2 = 0;
    if (!SegmentEndPoints(solution[0], solution[1], solution[2], mean, xLo, xHi, yLo, yHi, end1, end2)) {
        line.status = LineStatus::Rejected;
        return;
    }
    line.end1 = end1;
    line.end2 = end2;
    line.length = SegmentLength(PixelX(end1), PixelY(end1), PixelX(end2), PixelY(end2));
    line.status = ClassifySegment(PixelX(end1), PixelY(end1), PixelX(end2), PixelY(end2), p.minLineLength,
                                  p.maxTangentialDeviation);
}

// Fits every line still usable. Returns the number of usable lines.
int FitSegments(WorkingImage& image, const ExtractionParameters& p)
{
    LineList& list = image.lineList;
    ParallelBands(p.threads, static_cast<int>(list.lines.size()), kLinesPerBand, [&](int begin, int end) {
        std::vector<float> rows;
        for (int i = begin; i < end; ++i) {
            DetectedLine& line = list.lines[static_cast<std::size_t>(i)];
            if (line.status == LineStatus::Usable) FitSegment(image, p, line, rows);
        }
    });
    return static_cast<int>(std::count_if(list.lines.begin(), list.lines.end(),
                                          [](const DetectedLine& line) { return line.status == LineStatus::Usable; }));
}

}  // namespace

int ExtractLines(WorkingImage& image, const ExtractionParameters& parameters, Progress& progress)
{
    image.lineList.Release();
    ExtractionParameters p = parameters;
    p.minRegionSize = std::max(p.minRegionSize, 1);
    // Extents of an earlier run must not reach this run's vote. Fresh planes are zero
    // already: filling them would only make the system hand out and clear their pages
    // before they are needed.
    if (!image.extentsZero) {
        ParallelFor(p.threads, kPartitions, [&image](int partition) { ExtentPlane(image, partition).Fill(0); });
    }
    image.extentsZero = false;
    RegionFill fills[kPartitions];
    ListSize counted[kPartitions];
    bool countedAll = true;
    try {
        ParallelFor(p.threads, kPartitions, [&](int partition) {
            counted[partition] = CountRegions(GrowPlane(image, partition), p, fills[partition]);
        });
    } catch (const std::bad_alloc&) {
        countedAll = false;
    }
    progress.SetPhase(CorrectionPhase::LineDetection);
    if (!countedAll || counted[0].lines + counted[1].lines == 0) return 0;
    LineList& list = image.lineList;
    // Each partition writes into a room of its own: its counted pixels plus room for a
    // region below the minimum size beyond its last line, which is recorded before its
    // size is known.
    const std::size_t scratch = static_cast<std::size_t>(p.minRegionSize) + 1;
    const std::size_t startB = counted[0].pixels + scratch;
    try {
        list.pixels.assign(startB + counted[1].pixels + scratch, 0);
    } catch (const std::bad_alloc&) {
        list.Release();
        return 0;
    }
    progress.Advance();

    try {
        std::vector<DetectedLine> partitionLines[kPartitions];
        bool recorded[kPartitions] = {false, false};
        ParallelFor(p.threads, kPartitions, [&](int partition) {
            PixelWriter writer{list.pixels, partition == 0 ? 0 : startB, partition == 0 ? startB : list.pixels.size()};
            partitionLines[partition].reserve(counted[partition].lines);
            recorded[partition] =
                RecordRegions(LabelPlane(image, partition), partition, ExtentPlane(image, partition), p,
                              counted[partition], writer, fills[partition], partitionLines[partition]);
        });
        if (!recorded[0] || !recorded[1]) {
            list.Release();
            return 0;
        }
        // Partition B's pixels move down next to A's, closing the scratch room between.
        std::copy(list.pixels.begin() + static_cast<std::ptrdiff_t>(startB),
                  list.pixels.begin() + static_cast<std::ptrdiff_t>(startB + counted[1].pixels),
                  list.pixels.begin() + static_cast<std::ptrdiff_t>(counted[0].pixels));
        for (DetectedLine& line : partitionLines[1]) line.firstPixel -= scratch;
        list.pixels.resize(counted[0].pixels + counted[1].pixels);
        MergeBySeed(list, partitionLines[0], partitionLines[1], list.lines);
        progress.Advance();
        Vote(image, p.threads);
        progress.Advance();
        MeasureSupport(image, p.minRegionSupport, p.threads);
        progress.Advance();
        MeasureContrast(image, p.minLineContrast, p.threads);
        progress.Advance();
        return FitSegments(image, p);
    } catch (const std::bad_alloc&) {
        list.Release();
        return 0;
    }
}

}  // namespace tiltor
