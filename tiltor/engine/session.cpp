/*
 * Keeps a TiltorSession's picture, detection and display flags consistent as pictures are loaded,
 * released and detected again. Loading is BeginPictureLoad (size check, release of the old image,
 * optional memory reservation, allocation) followed by FinishPictureLoad, which alone sets
 * pictureLoaded. DiscardDetection clears the label and extent planes and the line list, but only
 * while a correction is valid; ReleaseWorkingImage frees everything and resets every flag and the
 * correction. Model and Distortion hand session state to the geometry code, and PhaseCaption names
 * the progress phases.
 */
#include "tiltor/engine/session.h"

#include "tiltor/engine/memory_budget.h"

#include "tiltor/engine/progress.h"

namespace tiltor {

ModelInputs TiltorSession::Model() const
{
    ModelInputs inputs;
    inputs.width = image.width;
    inputs.height = image.height;
    inputs.focalLength = settings.currentFocalLength;
    inputs.horizontalParameter = settings.horizontalParameter;
    inputs.correctionAmount = settings.correctionAmount;
    return inputs;
}

RadialDistortion TiltorSession::Distortion() const
{
    return RadialDistortion::Make(correction.currentDistortion, image.width, image.height);
}

void ApplySettingsRunValues(TiltorSession& session)
{
    // Copies the configured distortion and default focal length into the values in force, so any
    // value set for the current run is overwritten.
    session.correction.currentDistortion = session.settings.distortion;
    session.settings.currentFocalLength = session.settings.defaultFocalLength;
}

bool BeginPictureLoad(TiltorSession& session, int width, int height, std::string& error)
{
    if (!CheckPictureSize(width, height, error)) return false;
    ReleaseWorkingImage(session);
    // The optional reserveMemory hook is told the picture's byte count before allocation is tried.
    if (session.reserveMemory) session.reserveMemory(PictureMemoryBytes(width, height));
    // The old image is already released here, so a failed allocation leaves the session with no
    // picture.
    if (!AllocateWorkingImage(session.image, width, height, error)) return false;
    session.settings.currentFocalLength = session.settings.defaultFocalLength;
    return true;
}

void FinishPictureLoad(TiltorSession& session)
{
    session.pictureLoaded = 1;
}

void FreeLineList(WorkingImage& image)
{
    // Swapping with an empty vector releases the capacity too, which clear() would keep.
    std::vector<std::int32_t>().swap(image.lineList);
    image.lineListLength = 0;
}

void ReleaseWorkingImage(TiltorSession& session)
{
    FreeWorkingImage(session.image);
    session.pictureLoaded = 0;
    session.correctionValid = 0;
    session.showCorrected = 0;
    session.showLines = 0;
    session.correction.rotation = 0;
    session.correction.perspective = 0;
    session.selectionResetPending = true;
}

void DiscardDetection(TiltorSession& session)
{
    // Without a valid correction nothing is touched, whatever the planes hold.
    if (!session.correctionValid) return;
    WorkingImage& image = session.image;
    image.labelPlaneA.Fill(0);
    image.labelPlaneB.Fill(0);
    image.extentPlaneA.Fill(0);
    image.extentPlaneB.Fill(0);
    session.correctionValid = 0;
    session.showCorrected = 0;
    session.selectionResetPending = true;
    // showLines is cleared only when a list existed to free.
    if (image.lineListLength != 0) {
        FreeLineList(image);
        session.showLines = 0;
    }
}

void UpdateDisplayFlags(TiltorSession& session)
{
    session.showCorrected = session.correctionValid;
    session.showLines = session.image.lineListLength != 0 ? 1 : 0;
}

std::string_view PhaseCaption(CorrectionPhase phase, int language)
{
    // Any language value other than 1 yields German.
    const bool english = language == 1;
    switch (phase) {
    case CorrectionPhase::Labelling: return english ? "Computation of gradients" : "Berechnung der Gradienten";
    case CorrectionPhase::LineDetection: return english ? "Line detection" : "Liniendetektion";
    case CorrectionPhase::Estimation: return english ? "Homography estimation" : "Homographiesch\u00e4tzung";
    }
    // Reached only for a phase value outside the enumerators; gives an empty caption.
    return {};
}

}  // namespace tiltor
