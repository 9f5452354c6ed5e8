// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tiltor/engine/common/settings.h"
#include "tiltor/engine/correction/correction_model.h"
#include "tiltor/engine/detection/working_image.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tiltor {

// All state of one picture under correction. A program holds one; tests and batch runs
// may hold several side by side.
struct TiltorSession {
    Settings settings;
    WorkingImage image;
    CorrectionState correction;
    CorrectionMatrices matrices;

    // A picture is loaded and its working image filled.
    bool pictureLoaded = false;
    // A correction is in force: from detected lines or set by hand.
    bool correctionValid = false;

    // Counts the changes after which a position on the picture no longer means what it
    // did (the picture released or replaced, a correction dropped). A window that keeps a
    // selection drops it when the count differs from the one it last saw.
    unsigned pictureFrameChanges = 0;

    // Whether the line estimation is followed by the refinement that fits rotation and
    // keystone directly to the lines (RefineCorrection). A choice of the user's, not of
    // the settings file.
    bool refineCorrection = true;
    // Rotation and keystone as the line estimation left them, before any refinement: the
    // same as `correction` when the refinement is off or changed nothing.
    double estimatedRotation = 0.0;
    double estimatedPerspective = 0.0;

    // The radial distortion coefficient the lens database gives for the loaded picture's
    // lens, and the lens's name; set by the loader, nothing when the picture names no lens
    // the database describes.
    std::optional<double> lensDistortion;
    std::string lensName;
    // Whether that coefficient stands in for the settings' distortion while the settings
    // leave it at 0 (their "none known"). A choice of the user's, like refineCorrection.
    bool useLensDistortion = true;

    // Called before a picture's buffers are allocated with the bytes they will take
    // (BeginPictureLoad: PictureMemoryBytes; a reader with buffers of its own calls it
    // earlier with their size added). A batch run takes the picture's share of a memory
    // budget here and may wait for it; a later, smaller call is covered by the share
    // already held. Empty: nothing is called.
    std::function<void(std::uint64_t bytes)> reserveMemory;

    // A stop request for long work, set by a front end from any thread (a Cancel button, a
    // signal handler). The engine looks at it between the phases of a correction and
    // between the row bands of the resampling, and then ends without finishing the work.
    // Null: never stopped.
    const std::atomic<bool>* stop = nullptr;
    bool StopRequested() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }

    ModelInputs Model() const;
    RadialDistortion Distortion() const;
    // The coefficient a correction starts from: the settings' value when it is not 0, else
    // the lens's when there is one and it is wanted, else 0.
    double DistortionForCorrection() const;
};

// Sets the run-time values that follow the settings: currentDistortion from distortion (or
// the lens's, see DistortionForCorrection) and currentFocalLength from defaultFocalLength.
void ApplySettingsRunValues(TiltorSession& session);

// First half of a load: releases the previous picture and allocates a zero-filled working
// image of W × H. Refuses sizes the engine cannot address (see CheckPictureSize).
// The loader then fills pictureBits and rawGray (DeriveRawGray) and calls FinishPictureLoad.
Status BeginPictureLoad(TiltorSession& session, int width, int height);
// Second half: pictureLoaded = 1. The caller then runs DeriveAnalysisGray.
void FinishPictureLoad(TiltorSession& session);

// Drops the correction in force and the estimate kept beside it: no rotation, no keystone.
void ForgetCorrection(TiltorSession& session);

// Frees the picture and resets flags, the line list, rotation and perspective. The
// correction matrices keep their contents.
void ReleaseWorkingImage(TiltorSession& session);

// Drops a previous detection and correction: labels, extents and the line list.
void DiscardDetection(TiltorSession& session);

// Frees the line list.
void FreeLineList(WorkingImage& image);

}  // namespace tiltor
