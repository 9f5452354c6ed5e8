// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/imaging/write/render_result.h"

#include "tiltor/engine/common/parallel.h"
#include "tiltor/imaging/write/output_names.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace tiltor::imaging {

int OutputRegion::OutputWidth() const
{
    return static_cast<int>(width * scale + 0.0005);
}

int OutputRegion::OutputHeight() const
{
    return static_cast<int>(height * scale + 0.0005);
}

bool RenderOutcome::AllWritten() const
{
    return std::all_of(files.begin(), files.end(), [](const WrittenFile& file) { return file.ok; });
}

namespace {

struct Point {
    double row = 0;
    double col = 0;
};

Point Map(const Matrix3& matrix, double row, double col)
{
    Point p;
    matrix.Apply(row, col, p.row, p.col);
    return p;
}

double Cross(Point a, Point b)
{
    return a.row * b.col - a.col * b.row;
}

Point Minus(Point a, Point b)
{
    return {a.row - b.row, a.col - b.col};
}

// Twice the area of the quadrilateral p0 p1 p2 p3, as the sum of its two triangles at p0 and p2.
double TwiceArea(Point p0, Point p1, Point p2, Point p3)
{
    return std::fabs(Cross(Minus(p2, p1), Minus(p2, p3))) + std::fabs(Cross(Minus(p0, p1), Minus(p0, p3)));
}

}  // namespace

OutputRegion WholePictureRegion(int width, int height)
{
    return {0, 0, height, width, 1.0};
}

TrimRectangle FindTrimRectangle(const CorrectionMatrices& matrices, int width, int height)
{
    const Matrix3& forward = matrices[0];
    const Matrix3& inverse = matrices[1];
    const double w = width;
    const double h = height;
    const Point q[5] = {Map(forward, 0, 0), Map(forward, 0, w), Map(forward, h, w), Map(forward, h, 0),
                        Map(forward, 0, 0)};
    const Point centre = Map(forward, h / 2, w / 2);

    const auto outside = [&](double row, double col) {
        for (int i = 0; i < 4; ++i) {
            if ((col - q[i].col) * (q[i + 1].row - q[i].row) - (row - q[i].row) * (q[i + 1].col - q[i].col) > 0) {
                return true;
            }
        }
        return false;
    };

    double bestArea = -1e99;
    TrimRectangle best{0, h, 0, w};
    // A matrix holding infinities or NaNs gives no corners to grow toward: every test
    // below would be false and the rectangle would grow for ever.
    for (const Point& corner : q) {
        if (!std::isfinite(corner.row) || !std::isfinite(corner.col)) return best;
    }
    if (!std::isfinite(centre.row) || !std::isfinite(centre.col)) return best;
    // Each step widens the rectangle by at least 0.01 on every side, so from a centre
    // inside the picture every side is stopped after (width + height) / 0.01 steps at most. A
    // centre far outside would take longer than any picture warrants: its rectangle is
    // dropped once the bound is reached.
    const double maxSteps = (w + h) / 0.01 + 16;
    for (double d = 0.01; d <= 1.99; d += 0.01) {
        const double e = 2 - d;
        TrimRectangle r{centre.row, centre.row, centre.col, centre.col};
        bool stopped = false;
        for (double step = 0; step < maxSteps && !stopped; ++step) {
            r.colMax += d;
            r.colMin -= d;
            r.rowMin -= e;
            r.rowMax += e;
            bool right = r.colMax > w;
            bool left = r.colMin < 0;
            bool top = r.rowMin < 0;
            bool bottom = r.rowMax > h;
            if (outside(r.rowMin, r.colMin)) top = left = true;
            if (outside(r.rowMin, r.colMax)) top = right = true;
            if (outside(r.rowMax, r.colMax)) bottom = right = true;
            if (outside(r.rowMax, r.colMin)) bottom = left = true;
            if (right) r.colMax -= d;
            if (left) r.colMin += d;
            if (top) r.rowMin += e;
            if (bottom) r.rowMax -= e;
            stopped = right && left && top && bottom;
        }
        if (!stopped) continue;
        const double area = TwiceArea(Map(inverse, r.rowMax, r.colMin), Map(inverse, r.rowMax, r.colMax),
                                      Map(inverse, r.rowMin, r.colMax), Map(inverse, r.rowMin, r.colMin));
        if (area > bestArea) {
            bestArea = area;
            best = r;
        }
    }
    return best;
}

OutputRegion RegionFromSelection(const SelectionInput& selection, const CorrectionMatrices& matrices, int width,
                                 int height)
{
    const double z = selection.viewZoom;
    if (!(z > 0.0001)) return WholePictureRegion(width, height);
    const int left = std::min(selection.left, selection.right);
    const int right = std::max(selection.left, selection.right);
    const int top = std::min(selection.top, selection.bottom);
    const int bottom = std::max(selection.top, selection.bottom);
    const auto toPicture = [z](int view) {
        const double value = (view - kViewOrigin) / z;
        // Far-off view positions cannot be ints; they are clamped to the picture anyway.
        return static_cast<int>(std::clamp(value, -1e9, 1e9));
    };
    const int x0 = std::max(0, toPicture(left));
    const int xl = std::min(width - 1, toPicture(right));
    const int t0 = std::max(0, toPicture(top));
    const int tl = std::min(height - 1, toPicture(bottom));
    const int w = xl - x0 + 1;
    const int h = tl - t0 + 1;
    if (w <= 0 || h <= 0) return WholePictureRegion(width, height);

    const Matrix3& inverse = matrices[1];
    const Point p0 = Map(inverse, t0, x0);
    const Point p1 = Map(inverse, t0, x0 + w);
    const Point p2 = Map(inverse, t0 + h, x0 + w);
    const Point p3 = Map(inverse, t0 + h, x0);
    const double sourceArea = TwiceArea(p0, p1, p2, p3) / 2;
    const double regionArea = static_cast<double>(w) * h;
    const double target = regionArea > 1 && regionArea < sourceArea ? std::sqrt(sourceArea / regionArea) : 1.0;

    // The largest of 1.00, 1.01, … below the target whose enlarged region still stays
    // smaller than the working size in both directions.
    double s = 1.0;
    bool stepped = false;
    while (s < target) {
        s += 0.01;
        stepped = true;
        const double trialWidth = std::trunc(w * s + 0.001);
        const double trialHeight = std::trunc(h * s + 0.001);
        if (s >= target || trialWidth >= width || trialHeight >= height) break;
    }
    if (stepped) s -= 0.01;
    return {t0, x0, h, w, s};
}

OutputRegion RegionFromTrim(const CorrectionMatrices& matrices, int width, int height)
{
    const TrimRectangle r = FindTrimRectangle(matrices, width, height);
    const auto trunc = [](double value) { return static_cast<long long>(std::clamp(value, -1e15, 1e15)); };
    const long long t0 = trunc(r.rowMin) + 1;
    const long long h = trunc(r.rowMax) - trunc(r.rowMin) - 2;
    const long long x0 = trunc(r.colMin) + 1;
    const long long w = trunc(r.colMax) - trunc(r.colMin) - 2;
    if (w < 5 || w > width || h < 5 || h > height) return WholePictureRegion(width, height);
    // A rectangle found far outside the frame (a correction that moves the picture away)
    // cannot be cut from the result either.
    if (t0 < 0 || x0 < 0 || t0 + h > height || x0 + w > width) return WholePictureRegion(width, height);
    return {static_cast<int>(t0), static_cast<int>(x0), static_cast<int>(h), static_cast<int>(w), 1.0};
}

OutputRegion ChooseOutputRegion(const TiltorSession& session, const SelectionInput& selection)
{
    const int w = session.image.width;
    const int h = session.image.height;
    if (selection.state == 2) return RegionFromSelection(selection, session.matrices, w, h);
    if (session.settings.trimPictures) return RegionFromTrim(session.matrices, w, h);
    return WholePictureRegion(w, h);
}

// ----- sampling ------------------------------------------------------------------------

namespace {

// Channel samples of the picture by column and top-down row: the 8-bit picture or the
// full-depth one.
template <typename Sample>
struct PictureView {
    const Sample* bits;
    std::size_t stride;  // samples per buffer row
    int width;
    int height;

    const Sample* At(int x, int t) const
    {
        return bits + static_cast<std::size_t>(height - 1 - t) * stride + 3 * static_cast<std::size_t>(x);
    }
};

PictureView<std::uint8_t> EightBitView(const WorkingImage& image)
{
    return {image.pictureBits.data(), static_cast<std::size_t>(image.stride), image.width, image.height};
}

PictureView<std::uint16_t> DeepView(const WorkingImage& image)
{
    return {image.deepBits.data(), 3 * static_cast<std::size_t>(image.width), image.width, image.height};
}

// White on the sample's scale.
template <typename Sample>
constexpr double kWhite = std::numeric_limits<Sample>::max();

template <typename Sample>
double Bilinear(const PictureView<Sample>& picture, int channel, double x, double t)
{
    const int x0 = static_cast<int>(x);
    const int t0 = static_cast<int>(t);
    if (x0 < 0 || x0 > picture.width - 1 || t0 < 0 || t0 > picture.height - 1) return kWhite<Sample>;
    if (x0 > picture.width - 2 || t0 > picture.height - 2) return picture.At(x0, t0)[channel];
    const double a = 1 - (x - x0);
    const double b = 1 - (t - t0);
    const Sample* p00 = picture.At(x0, t0);
    const Sample* p01 = picture.At(x0, t0 + 1);
    return a * b * p00[channel] + (1 - a) * b * p00[3 + channel] + a * (1 - b) * p01[channel] +
           (1 - a) * (1 - b) * p01[3 + channel];
}

// Weights of the cubic convolution with a = −0.5 (Catmull–Rom) at the four taps
// −1, 0, 1, 2 for the fraction u: the Hermite patch with central-difference slopes.
[[gnu::always_inline]] inline void CubicWeights(double u, double w[4])
{
    const double u2 = u * u;
    const double u3 = u2 * u;
    w[0] = -0.5 * u3 + u2 - 0.5 * u;
    w[1] = 1.5 * u3 - 2.5 * u2 + 1;
    w[2] = -1.5 * u3 + 2 * u2 + 0.5 * u;
    w[3] = 0.5 * u3 - 0.5 * u2;
}

template <typename Sample>
bool BicubicInside(const PictureView<Sample>& picture, int x0, int t0)
{
    return x0 >= 2 && x0 <= picture.width - 4 && t0 >= 2 && t0 <= picture.height - 4;
}

// Byte to double through a table: cheaper than sixteen conversions per channel.
constexpr auto kByteAsDouble = [] {
    std::array<double, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = i;
    return table;
}();

[[gnu::always_inline]] inline double AsDouble(std::uint8_t sample)
{
    return kByteAsDouble[sample];
}

[[gnu::always_inline]] inline double AsDouble(std::uint16_t sample)
{
    return sample;
}

// All three channels at once; the taps of one row lie next to each other in memory.
template <typename Sample>
[[gnu::always_inline]] inline void BicubicPixel(const PictureView<Sample>& picture, double x, double t, double out[3])
{
    const int x0 = static_cast<int>(x);
    const int t0 = static_cast<int>(t);
    double wx[4];
    double wt[4];
    CubicWeights(x - x0, wx);
    CubicWeights(t - t0, wt);
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const Sample* p = picture.At(x0 - 1, t0 - 1 + i);
        for (int c = 0; c < 3; ++c) {
            const double row = wx[0] * AsDouble(p[c]) + wx[1] * AsDouble(p[3 + c]) + wx[2] * AsDouble(p[6 + c]) +
                               wx[3] * AsDouble(p[9 + c]);
            sum[c] += wt[i] * row;
        }
    }
    out[0] = sum[0];
    out[1] = sum[1];
    out[2] = sum[2];
}

// 8-bit output truncates, as it always has; full-depth output rounds to the nearest level.
std::uint8_t ToSample(double value, std::uint8_t*)
{
    const int truncated = static_cast<int>(std::clamp(value, -1.0, 256.0));
    return static_cast<std::uint8_t>(truncated < 0 ? 0 : (truncated > 255 ? 255 : truncated));
}

std::uint16_t ToSample(double value, std::uint16_t*)
{
    return static_cast<std::uint16_t>(std::clamp(value, 0.0, 65535.0) + 0.5);
}

struct ResampleJob {
    Matrix3 inverse;
    RadialDistortion distortion;
    bool distorted;
    bool bicubic;
    OutputRegion region;
    OutputPicture* out;
};

template <typename Sample>
void ResampleRow(const ResampleJob& job, const PictureView<Sample>& picture, Sample* pixel, int r)
{
    const double s = job.region.scale;
    const double t = job.region.top + r / s;
    const int columns = job.out->width;
    constexpr Sample kWhiteSample = std::numeric_limits<Sample>::max();
    for (int j = 0; j < columns; ++j, pixel += 3) {
        double ts;
        double xs;
        job.inverse.Apply(t, job.region.left + j / s, ts, xs);
        pixel[0] = pixel[1] = pixel[2] = kWhiteSample;
        if (!(xs >= 0 && xs <= picture.width - 1 && ts >= 0 && ts <= picture.height - 1)) continue;
        if (job.distorted) {
            double xd;
            double td;
            IdealToSource(job.distortion, xs, ts, xd, td);
            xs = xd;
            ts = td;
        }
        double value[3];
        if (job.bicubic && BicubicInside(picture, static_cast<int>(xs), static_cast<int>(ts))) {
            BicubicPixel(picture, xs, ts, value);
        } else {
            for (int c = 0; c < 3; ++c) value[c] = Bilinear(picture, c, xs, ts);
        }
        pixel[0] = ToSample(value[0], pixel);
        pixel[1] = ToSample(value[1], pixel);
        pixel[2] = ToSample(value[2], pixel);
    }
}

}  // namespace

double SampleBilinear(const WorkingImage& image, int channel, double x, double t)
{
    return Bilinear(EightBitView(image), channel, x, t);
}

double SampleBicubic(const WorkingImage& image, int channel, double x, double t)
{
    const PictureView<std::uint8_t> picture = EightBitView(image);
    if (!BicubicInside(picture, static_cast<int>(x), static_cast<int>(t))) return Bilinear(picture, channel, x, t);
    double value[3];
    BicubicPixel(picture, x, t, value);
    return value[channel];
}

void ResampleOutput(const TiltorSession& session, const OutputRegion& region, OutputPicture& out, Progress& progress,
                    int threads)
{
    const int columns = region.OutputWidth();
    const int rows = region.OutputHeight();
    // Every output pixel is written below, so a reused buffer needs no clearing.
    out.width = columns;
    out.height = rows;
    const std::size_t samples = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 3;
    const bool deep = session.image.HasDeepBits();
    out.deep = deep;
    if (deep) {
        std::vector<std::uint8_t>().swap(out.bgr);
        out.samples16.resize(samples);
    } else {
        std::vector<std::uint16_t>().swap(out.samples16);
        out.bgr.resize(samples);
    }
    const RadialDistortion distortion = session.Distortion();
    const ResampleJob job{session.matrices[1],
                          distortion,
                          std::fabs(distortion.k) > 1e-8,
                          session.settings.bicubicResampling != 0,
                          region,
                          &out};

    // Rows are handed out in small bands; every row depends only on the picture, so the
    // result is the same for any number of threads. Only the calling thread reports
    // progress (one step per output column in all, in proportion to the rows done): a
    // Progress is not made to be called from several threads.
    constexpr int kBand = 16;
    const int bands = (rows + kBand - 1) / kBand;
    std::atomic<int> rowsDone{0};
    int advanced = 0;
    const auto catchUp = [&] {
        const int target =
            rows > 0 ? static_cast<int>(static_cast<long long>(columns) * rowsDone.load() / rows) : columns;
        for (; advanced < target; ++advanced) progress.Advance();
    };
    const std::thread::id caller = std::this_thread::get_id();
    ParallelFor(threads, bands, [&](int band) {
        // After a stop request the remaining bands are skipped; the picture is not used.
        if (session.StopRequested()) return;
        const int first = band * kBand;
        const int last = std::min(rows, first + kBand);
        for (int r = first; r < last; ++r) {
            if (deep) {
                ResampleRow(job, DeepView(session.image), out.DeepPixel(r, 0), r);
            } else {
                ResampleRow(job, EightBitView(session.image), out.Pixel(r, 0), r);
            }
        }
        rowsDone.fetch_add(last - first);
        if (std::this_thread::get_id() == caller) catchUp();
    });
    catchUp();
    for (; advanced < columns; ++advanced) progress.Advance();
}

namespace {

int TiffBits(OutputDepth depth, const OutputPicture& picture)
{
    switch (depth) {
        case OutputDepth::Eight:
            return 8;
        case OutputDepth::Sixteen:
            return 16;
        case OutputDepth::Source:
            break;
    }
    return picture.deep ? 16 : 8;
}

}  // namespace

RenderOutcome RenderResult(TiltorSession& session, const PictureSource& source, const RenderRequest& request,
                           Progress& progress, const MetadataContext& context)
{
    const Settings& settings = session.settings;
    int types = request.resultTypesOverride != 0 ? request.resultTypesOverride : settings.resultTypes;
    if (!request.toFile) types = kOutputJpeg;
    types &= kOutputAll;
    const int typeCount = ((types & kOutputJpeg) != 0) + ((types & kOutputBmp) != 0) + ((types & kOutputTiff) != 0);

    RenderOutcome outcome;
    outcome.region = ChooseOutputRegion(session, request.selection);
    outcome.width = session.image.width;
    outcome.height = session.image.height;
    const int columns = outcome.region.OutputWidth();
    const int rows = outcome.region.OutputHeight();

    progress.Open(typeCount * rows + (typeCount > 0 ? columns : 0) + 20);
    progress.SetPhase(settings.bicubicResampling != 0 ? CorrectionPhase::BicubicResampling
                                                      : CorrectionPhase::BilinearResampling);
    for (int i = 0; i < 19; ++i) progress.Advance();
    if (typeCount > 0) {
        OutputPicture picture;
        const int threads = request.threads > 0 ? request.threads : settings.threads;
        ResampleOutput(session, outcome.region, picture, progress, threads);
        // A stop request ends the rendering between its steps; a file already begun is
        // finished (each writer completes its file or leaves none).
        const auto stopHere = [&] {
            if (!session.StopRequested()) return false;
            outcome.stopped = true;
            progress.Close();
            return true;
        };
        if (stopHere()) return outcome;
        outcome.width = picture.width;
        outcome.height = picture.height;
        WriteOptions options = WriteOptions::FromSettings(settings);
        options.tiffBits = TiffBits(request.depth, picture);
        if (source.iccPresent) options.tiffProfile = source.iccProfile;
        if (options.sharpen) {
            // Sharpened once for every type, on all threads, rather than row by row by each writer.
            SharpenOutput(picture, options.sharpenParameter, threads);
            options.sharpen = false;
            if (stopHere()) return outcome;
        }
        if (types & kOutputTiff) {
            outcome.files.push_back(
                WriteTiff(picture, OutputNameForType(request.path, kOutputTiff), options, progress));
            if (stopHere()) return outcome;
        }
        if (types & kOutputBmp) {
            outcome.files.push_back(WriteBmp(picture, OutputNameForType(request.path, kOutputBmp), options, progress));
            if (stopHere()) return outcome;
        }
        if (types & kOutputJpeg) {
            if (request.toFile) {
                outcome.files.push_back(WriteJpeg(picture, OutputNameForType(request.path, kOutputJpeg), options,
                                                  source, progress, context));
            } else {
                outcome.clipboardDib = BuildClipboardDib(picture, options);
                for (int r = 0; r < rows; ++r) progress.Advance();
            }
        }
    }
    progress.Close();
    return outcome;
}

}  // namespace tiltor::imaging
