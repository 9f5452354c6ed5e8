#include "batch_run.h"

#include "focal_length.h"
#include "output_names.h"

#include "tiltor/engine/correction_commands.h"
#include "tiltor/engine/line_list.h"

namespace tiltor::cli {

namespace {

LineCounts CountLines(const WorkingImage& image)
{
    LineCounts counts;
    ForEachLineRecord(image.lineList, image.lineListLength, [&](std::int32_t at) {
        switch (image.lineList[at + LineRecord::kStatus]) {
        case kUsable: ++counts.usable; break;
        case kShort: ++counts.shortLines; break;
        case kOblique: ++counts.oblique; break;
        case kExcluded: ++counts.excluded; break;
        default: ++counts.rejected; break;
        }
    });
    return counts;
}

}  // namespace

std::string FocalSourceText(const Settings& settings, const imaging::PictureSource& source)
{
    if (!settings.focalFromExif) return "default";
    return imaging::focalOriginName(static_cast<imaging::FocalOrigin>(source.focalOrigin));
}

PictureReport CorrectPicture(const std::string& input, const Settings& settings, const BatchOptions& options,
                             Progress& progress, const imaging::MetadataContext& context)
{
    PictureReport report;
    report.input = input;
    TiltorSession session;
    session.settings = settings;
    ApplySettingsRunValues(session);
    imaging::PictureSource source;

    const imaging::LoadResult load = imaging::LoadPicture(input, session, source, progress, context);
    if (!load.ok) {
        report.error = load.error;
        return report;
    }
    report.loaded = true;
    DeriveAnalysisGray(session.image, session.settings.preprocessing);
    report.focalLength = session.settings.currentFocalLength;
    report.focalSource = FocalSourceText(session.settings, source);

    const CorrectionOutcome outcome = OnAutomaticCorrection(session, progress);
    report.lines = CountLines(session.image);
    report.rotation = session.correction.rotation;
    report.keystone = session.correction.perspective;
    if (outcome != CorrectionOutcome::Corrected) {
        // Without a correction there is nothing to render: the picture is written nowhere.
        report.outputWidth = session.image.width;
        report.outputHeight = session.image.height;
        return report;
    }
    report.corrected = true;

    imaging::RenderRequest request;
    request.path = imaging::BatchOutputBaseName(input, options.outputFolder, session.settings.fileNameSuffix);
    request.threads = options.renderThreads;
    imaging::RenderOutcome rendered = imaging::RenderResult(session, source, request, progress, context);
    report.outputWidth = rendered.width;
    report.outputHeight = rendered.height;
    report.outputs = std::move(rendered.files);
    for (const imaging::WrittenFile& file : report.outputs) {
        if (!file.ok) {
            report.writeFailed = true;
            if (report.error.empty()) report.error = file.error;
        }
    }
    return report;
}

InfoReport PictureInfo(const std::string& input, const Settings& settings, const imaging::MetadataContext& context)
{
    InfoReport report;
    report.input = input;
    TiltorSession session;
    session.settings = settings;
    ApplySettingsRunValues(session);
    imaging::PictureSource source;
    NullProgress progress;
    const imaging::LoadResult load = imaging::LoadPicture(input, session, source, progress, context);
    if (!load.ok) {
        report.error = load.error;
        return report;
    }
    report.loaded = true;
    report.exifInfoText = source.exifInfoText;
    report.focalLength = session.settings.currentFocalLength;
    report.focalSource = FocalSourceText(session.settings, source);
    return report;
}

}  // namespace tiltor::cli
