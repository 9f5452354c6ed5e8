// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/cli/batch_run.h"

#include "tiltor/engine/detection/line_list.h"
#include "tiltor/engine/session/correction_commands.h"
#include "tiltor/imaging/metadata/focal_length.h"
#include "tiltor/imaging/write/output_names.h"

#include <sys/stat.h>

namespace tiltor::cli {

namespace {

// Read after loading, and in CorrectPicture after the correction, so `used` is the coefficient the
// session holds at that point; CorrectPicture and PictureInfo both build their lens report here.
LensReport LensReportOf(const TiltorSession& session)
{
    LensReport lens;
    lens.name = session.lensName;
    lens.database = session.lensDistortion;
    lens.used = session.correction.currentDistortion;
    return lens;
}

// Frees the gray, label, grow and extent planes of a picture that is only rendered from
// now on.
void ReleaseDetectionPlanes(WorkingImage& image)
{
    for (BytePlane* plane : {&image.labelPlaneA, &image.labelPlaneB, &image.growPlaneA, &image.growPlaneB,
                             &image.analysisGray, &image.rawGray}) {
        plane->Release();
    }
    image.extentPlaneA.Release();
    image.extentPlaneB.Release();
}

LineCounts CountLines(const WorkingImage& image)
{
    LineCounts counts;
    for (const DetectedLine& line : image.lineList.lines) {
        // Rejected and Suspect lines share one counter, so the five counts add up to the number of
        // detected lines: statuses Usable, Suspect, Rejected give usable 1 and rejected 2.
        switch (line.status) {
            case LineStatus::Usable:
                ++counts.usable;
                break;
            case LineStatus::Short:
                ++counts.shortLines;
                break;
            case LineStatus::Oblique:
                ++counts.oblique;
                break;
            case LineStatus::Excluded:
                ++counts.excluded;
                break;
            case LineStatus::Rejected:
            case LineStatus::Suspect:
                ++counts.rejected;
                break;
        }
    }
    return counts;
}

// The files the run would write for this picture that exist already and are not the
// picture itself.
std::vector<std::string> OtherFilesInTheWay(const std::string& input, const std::string& baseName, int types)
{
    // When the input cannot be stat'ed, no output can be recognised as the picture itself, so
    // every existing output counts as in the way.
    struct stat inputStatus {};
    const bool inputKnown = ::stat(input.c_str(), &inputStatus) == 0;
    std::vector<std::string> found;
    // Types are checked in the order TIFF, BMP, JPEG, so CorrectPicture names the first of these
    // that is in the way.
    for (const int type : {imaging::kOutputTiff, imaging::kOutputBmp, imaging::kOutputJpeg}) {
        if ((types & type) == 0) continue;
        const std::string name = imaging::OutputNameForType(baseName, type);
        struct stat status {};
        if (::stat(name.c_str(), &status) != 0) continue;
        // Comparing device and inode rather than names also recognises the picture when it is
        // reached through another spelling of its path or through a hard link.
        if (inputKnown && status.st_dev == inputStatus.st_dev && status.st_ino == inputStatus.st_ino) continue;
        found.push_back(name);
    }
    return found;
}

}  // namespace

std::string FocalSourceText(const Settings& settings, const imaging::PictureSource& source)
{
    // With focal lengths not taken from the metadata, the source is "default" whatever the picture
    // carries.
    if (!settings.focalFromExif) return "default";
    return imaging::focalOriginName(static_cast<imaging::FocalOrigin>(source.focalOrigin));
}

PictureReport CorrectPicture(const std::string& input, const Settings& settings, const BatchOptions& options,
                             Progress& progress, const imaging::MetadataContext& context)
{
    // The base name comes from the input, the output folder and the suffix.
    return CorrectPicture(input, imaging::BatchOutputBaseName(input, options.outputFolder, settings.fileNameSuffix),
                          settings, options, progress, context);
}

PictureReport CorrectPicture(const std::string& input, const std::string& outputBaseName, const Settings& settings,
                             const BatchOptions& options, Progress& progress, const imaging::MetadataContext& context)
{
    PictureReport report;
    report.input = input;
    // With a suffix this check is skipped entirely.
    if (settings.fileNameSuffix.empty() && !options.overwrite) {
        // Without a suffix the output may carry the name of another picture (photo.tif
        // written as photo.jpg beside the user's photo.jpg): never replaced unasked.
        const std::vector<std::string> inTheWay = OtherFilesInTheWay(input, outputBaseName, settings.resultTypes);
        // The picture is never loaded here, so `loaded` stays false and the report counts as
        // failed.
        if (!inTheWay.empty()) {
            report.writeFailed = true;
            report.error =
                "'" + inTheWay.front() +
                "' exists and is not the picture itself; it is not replaced (give --overwrite to replace it).";
            return report;
        }
    }
    // The picture's share of the memory is held until its outputs are written and its
    // buffers freed (the lease is destroyed after the session).
    MemoryBudget::Lease memory;
    TiltorSession session;
    session.settings = settings;
    // The run's thread count replaces whatever the settings held.
    session.settings.threads = options.threads;
    session.refineCorrection = options.refine;
    session.useLensDistortion = options.lensDistortion;
    session.stop = options.stop;
    ApplySettingsRunValues(session);
    if (options.memoryBudget) {
        // A lease that already covers the request is kept: with 300 MB held, a request for 200 MB
        // changes nothing, and a request for 400 MB frees the 300 MB lease before acquiring 400
        // MB. `memory` is captured by reference, which holds because the session dies before the
        // lease. Without a budget the session gets no reservation callback.
        session.reserveMemory = [&memory, budget = options.memoryBudget](std::uint64_t bytes) {
            if (memory.Bytes() >= bytes) return;
            memory.Reset();
            memory = budget->Acquire(bytes);
        };
    }
    imaging::PictureSource source;

    const Result<imaging::PictureFormat> load = imaging::LoadPicture(input, session, source, progress, context);
    // A load failure leaves `loaded` false, so Failed() reports the picture.
    if (!load) {
        report.error = load.error();
        return report;
    }
    report.loaded = true;
    // A stop right after loading is not a failure: nothing is written and the measurements stay at
    // zero.
    if (session.StopRequested()) {
        report.stopped = true;
        return report;
    }
    DeriveAnalysisGray(session.image, session.settings.preprocessing, session.settings.threads);
    // Read only after loading, so it is the value the load left in the settings.
    report.focalLength = session.settings.currentFocalLength;
    report.focalSource = FocalSourceText(session.settings, source);

    const CorrectionOutcome outcome = OnAutomaticCorrection(session, progress);
    // A stop during the correction leaves the lens and line counts unreported.
    if (outcome == CorrectionOutcome::Stopped) {
        report.stopped = true;
        return report;
    }
    report.lens = LensReportOf(session);
    report.lines = CountLines(session.image);
    report.rotation = session.correction.rotation;
    report.keystone = session.correction.perspective;
    report.estimatedRotation = session.estimatedRotation;
    report.estimatedKeystone = session.estimatedPerspective;
    // Only a run that asked for the refinement and ended corrected counts as refined.
    report.refined = options.refine && outcome == CorrectionOutcome::Corrected;
    if (outcome != CorrectionOutcome::Corrected) {
        // Without a correction there is nothing to render: the picture is written nowhere.
        report.outputWidth = session.image.width;
        report.outputHeight = session.image.height;
        return report;
    }
    report.corrected = true;
    // Only the picture and the correction are read from here on: the detection's planes
    // go before the output picture is made, which keeps the peak memory down.
    ReleaseDetectionPlanes(session.image);

    imaging::RenderRequest request;
    request.path = outputBaseName;
    request.threads = options.threads;
    request.depth = options.depth;
    // The render writes every result type under `outputBaseName`; a stop during it still returns
    // the files written so far.
    imaging::RenderOutcome rendered = imaging::RenderResult(session, source, request, progress, context);
    report.stopped = rendered.stopped;
    report.outputWidth = rendered.width;
    report.outputHeight = rendered.height;
    report.outputs = std::move(rendered.files);
    for (const imaging::WrittenFile& file : report.outputs) {
        if (!file.ok) {
            report.writeFailed = true;
            // Every failed file marks the report, but only the first failure's message is kept.
            if (report.error.empty()) report.error = file.error;
        }
    }
    return report;
}

InfoReport PictureInfo(const std::string& input, const Settings& settings, bool lensDistortion,
                       const imaging::MetadataContext& context)
{
    // Loads only: there is no stop request, memory budget or visible progress, and the thread
    // count stays as the settings give it.
    InfoReport report;
    report.input = input;
    TiltorSession session;
    session.settings = settings;
    session.useLensDistortion = lensDistortion;
    ApplySettingsRunValues(session);
    imaging::PictureSource source;
    NullProgress progress;
    const Result<imaging::PictureFormat> load = imaging::LoadPicture(input, session, source, progress, context);
    if (!load) {
        report.error = load.error();
        return report;
    }
    report.loaded = true;
    report.exifInfoText = source.exifInfoText;
    report.focalLength = session.settings.currentFocalLength;
    report.focalSource = FocalSourceText(session.settings, source);
    report.lens = LensReportOf(session);
    return report;
}

}  // namespace tiltor::cli
