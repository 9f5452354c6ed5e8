// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/engine/session/session.h"

#include "tiltor/engine/common/memory_budget.h"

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

double TiltorSession::DistortionForCorrection() const
{
    // A non-zero setting wins even when a lens coefficient exists; the lens value is consulted
    // only when the setting is 0.
    if (settings.distortion != 0) return settings.distortion;
    return useLensDistortion && lensDistortion ? *lensDistortion : 0.0;
}

void ApplySettingsRunValues(TiltorSession& session)
{
    // Distortion() builds from currentDistortion, so the preview and any correction follow this
    // value only after this call.
    session.correction.currentDistortion = session.DistortionForCorrection();
    session.settings.currentFocalLength = session.settings.defaultFocalLength;
}

Status BeginPictureLoad(TiltorSession& session, int width, int height)
{
    // The size is checked before anything is released, so a refused size leaves the previous
    // picture loaded.
    if (Status size = CheckPictureSize(width, height); !size) return size;
    ReleaseWorkingImage(session);
    // This may wait for a budget share; it runs after the old buffers are freed and before the new
    // ones are allocated.
    if (session.reserveMemory) session.reserveMemory(PictureMemoryBytes(width, height));
    // On failure the old picture is already gone: pictureLoaded stays false and the correction is
    // forgotten.
    if (Status allocated = AllocateWorkingImage(session.image, width, height); !allocated) return allocated;
    session.settings.currentFocalLength = session.settings.defaultFocalLength;
    return {};
}

void FinishPictureLoad(TiltorSession& session)
{
    session.pictureLoaded = 1;
}

void FreeLineList(WorkingImage& image)
{
    image.lineList.Release();
}

void ForgetCorrection(TiltorSession& session)
{
    session.correctionValid = false;
    session.correction.rotation = 0;
    session.correction.perspective = 0;
    session.estimatedRotation = 0;
    session.estimatedPerspective = 0;
}

void ReleaseWorkingImage(TiltorSession& session)
{
    FreeWorkingImage(session.image);
    session.pictureLoaded = false;
    ForgetCorrection(session);
    // Lens facts belong to the released picture; until the loader sets new ones,
    // DistortionForCorrection falls back to the settings or 0.
    session.lensDistortion.reset();
    session.lensName.clear();
    // The counter is bumped even when no picture was loaded, so any kept selection is dropped.
    ++session.pictureFrameChanges;
}

void DiscardDetection(TiltorSession& session)
{
    // With no valid correction this returns early and leaves the planes and the line list
    // untouched.
    if (!session.correctionValid) return;
    WorkingImage& image = session.image;
    image.labelPlaneA.Fill(0);
    image.labelPlaneB.Fill(0);
    image.extentPlaneA.Fill(0);
    image.extentPlaneB.Fill(0);
    // This records that the extent planes now hold only zeros.
    image.extentsZero = true;
    session.correctionValid = false;
    ++session.pictureFrameChanges;
    if (!image.lineList.empty()) FreeLineList(image);
}

}  // namespace tiltor
