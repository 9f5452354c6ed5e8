<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Tiltor</name>
    <message>
        <source>&amp;File</source>
        <comment>MenuFile</comment>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <comment>MenuOpen</comment>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>&amp;Save results</source>
        <comment>MenuSave</comment>
        <translation>&amp;Save results</translation>
    </message>
    <message>
        <source>Save &amp;as...</source>
        <comment>MenuSaveAs</comment>
        <translation>Save &amp;as...</translation>
    </message>
    <message>
        <source>&amp;Batch processing</source>
        <comment>MenuBatch</comment>
        <translation>&amp;Batch processing</translation>
    </message>
    <message>
        <source>Save an&amp;d exit</source>
        <comment>MenuSaveAndExit</comment>
        <translation>Save an&amp;d exit</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <comment>MenuExit</comment>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <comment>MenuEdit</comment>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <comment>MenuCopy</comment>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <comment>MenuPaste</comment>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <comment>MenuView</comment>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Buttons</source>
        <comment>MenuButtons</comment>
        <translation>&amp;Buttons</translation>
    </message>
    <message>
        <source>Show &amp;grid</source>
        <comment>MenuShowGrid</comment>
        <translation>Show &amp;grid</translation>
    </message>
    <message>
        <source>&amp;Status bar</source>
        <comment>MenuStatusBar</comment>
        <translation>&amp;Status bar</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <comment>MenuOptions</comment>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>&amp;Parameter</source>
        <comment>MenuParameter</comment>
        <translation>&amp;Parameter</translation>
    </message>
    <message>
        <source>&amp;Type of output</source>
        <comment>MenuTypeOfOutput</comment>
        <translation>&amp;Type of output</translation>
    </message>
    <message>
        <source>B&amp;utton &quot;Save&quot;</source>
        <comment>MenuSaveButton</comment>
        <translation>B&amp;utton &quot;Save&quot;</translation>
    </message>
    <message>
        <source>&amp;Language (Sprache)</source>
        <comment>MenuLanguage</comment>
        <translation>&amp;Language (Sprache)</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <comment>MenuStart</comment>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>&amp;Automatic correction</source>
        <comment>MenuAutomatic</comment>
        <translation>&amp;Automatic correction</translation>
    </message>
    <message>
        <source>&amp;Re-optimize</source>
        <comment>MenuReOptimize</comment>
        <translation>&amp;Re-optimize</translation>
    </message>
    <message>
        <source>A&amp;djust correction</source>
        <comment>MenuAdjust</comment>
        <translation>A&amp;djust correction</translation>
    </message>
    <message>
        <source>&amp;?</source>
        <comment>MenuHelp</comment>
        <translation>&amp;?</translation>
    </message>
    <message>
        <source>Tiltor &amp;Info</source>
        <comment>MenuInfo</comment>
        <translation>Tiltor &amp;Info</translation>
    </message>
    <message>
        <source>&amp;Acknowledgments</source>
        <comment>MenuAcknowledgments</comment>
        <translation>&amp;Acknowledgments</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>PromptOpen</comment>
        <translation>Open</translation>
    </message>
    <message>
        <source>Save</source>
        <comment>PromptSave</comment>
        <translation>Save</translation>
    </message>
    <message>
        <source>Save as...</source>
        <comment>PromptSaveAs</comment>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Batch processing</source>
        <comment>PromptBatch</comment>
        <translation>Batch processing</translation>
    </message>
    <message>
        <source>Save and exit</source>
        <comment>PromptSaveAndExit</comment>
        <translation>Save and exit</translation>
    </message>
    <message>
        <source>Exit</source>
        <comment>PromptExit</comment>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Copy</source>
        <comment>PromptCopy</comment>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Paste</source>
        <comment>PromptPaste</comment>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Buttons</source>
        <comment>PromptButtons</comment>
        <translation>Buttons</translation>
    </message>
    <message>
        <source>Show grid</source>
        <comment>PromptShowGrid</comment>
        <translation>Show grid</translation>
    </message>
    <message>
        <source>Status bar</source>
        <comment>PromptStatusBar</comment>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>Parameter</source>
        <comment>PromptParameter</comment>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Type of output</source>
        <comment>PromptTypeOfOutput</comment>
        <translation>Type of output</translation>
    </message>
    <message>
        <source>Configure button &quot;Save&quot;</source>
        <comment>PromptSaveButton</comment>
        <translation>Configure button &quot;Save&quot;</translation>
    </message>
    <message>
        <source>Select language</source>
        <comment>PromptLanguage</comment>
        <translation>Select language</translation>
    </message>
    <message>
        <source>Automatic correction</source>
        <comment>PromptAutomatic</comment>
        <translation>Automatic correction</translation>
    </message>
    <message>
        <source>Re-optimize</source>
        <comment>PromptReOptimize</comment>
        <translation>Re-optimize</translation>
    </message>
    <message>
        <source>Adjust correction</source>
        <comment>PromptAdjust</comment>
        <translation>Adjust correction</translation>
    </message>
    <message>
        <source>Info</source>
        <comment>PromptInfo</comment>
        <translation>Info</translation>
    </message>
    <message>
        <source>Ready</source>
        <comment>StatusReady</comment>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Automatic correction</source>
        <comment>ButtonAutomatic</comment>
        <translation>Automatic correction</translation>
    </message>
    <message>
        <source>Re-optimize</source>
        <comment>ButtonReOptimize</comment>
        <translation>Re-optimize</translation>
    </message>
    <message>
        <source>Adjust correction</source>
        <comment>ButtonAdjust</comment>
        <translation>Adjust correction</translation>
    </message>
    <message>
        <source>Save and exit</source>
        <comment>ButtonSaveAndExit</comment>
        <translation>Save and exit</translation>
    </message>
    <message>
        <source>Save</source>
        <comment>ButtonSave</comment>
        <translation>Save</translation>
    </message>
    <message>
        <source>No file loaded</source>
        <comment>NoFileLoaded</comment>
        <translation>No file loaded</translation>
    </message>
    <message>
        <source>An error occurred</source>
        <comment>AnErrorOccurred</comment>
        <translation>An error occurred</translation>
    </message>
    <message>
        <source>Clipboard</source>
        <comment>Clipboard</comment>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>Automatic correction of converging lines.</source>
        <comment>StartLine1</comment>
        <translation>Automatic correction of converging lines.</translation>
    </message>
    <message>
        <source>Please click &quot;Automatic correction&quot; to</source>
        <comment>StartLine2</comment>
        <translation>Please click &quot;Automatic correction&quot; to</translation>
    </message>
    <message>
        <source>proceed.</source>
        <comment>StartLine3</comment>
        <translation>proceed.</translation>
    </message>
    <message>
        <source>Harnwick Freeware - straight walls, upright towers</source>
        <comment>Signature</comment>
        <translation>Harnwick Freeware - straight walls, upright towers</translation>
    </message>
    <message>
        <source>Open file</source>
        <comment>OpenTitle</comment>
        <translation>Open file</translation>
    </message>
    <message>
        <source>Supported image formats</source>
        <comment>FilterSupported</comment>
        <translation>Supported image formats</translation>
    </message>
    <message>
        <source>All files(*.*)</source>
        <comment>FilterAll</comment>
        <translation>All files(*.*)</translation>
    </message>
    <message>
        <source>Save as...</source>
        <comment>SaveAsTitle</comment>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>(none)</source>
        <comment>FilterNone</comment>
        <translation>(none)</translation>
    </message>
    <message>
        <source>Select files</source>
        <comment>BatchTitle</comment>
        <translation>Select files</translation>
    </message>
    <message>
        <source>Destination</source>
        <comment>DestinationTitle</comment>
        <translation>Destination</translation>
    </message>
    <message>
        <source>Message</source>
        <comment>MessageTitle</comment>
        <translation>Message</translation>
    </message>
    <message>
        <source>An error occurred while trying to read the file.</source>
        <comment>LoadError</comment>
        <translation>An error occurred while trying to read the file.</translation>
    </message>
    <message>
        <source>Nothing to save.</source>
        <comment>NothingToSave</comment>
        <translation>Nothing to save.</translation>
    </message>
    <message>
        <source>No file loaded.</source>
        <comment>NoPicture</comment>
        <translation>No file loaded.</translation>
    </message>
    <message>
        <source>The result has been saved.</source>
        <comment>ResultSaved</comment>
        <translation>The result has been saved.</translation>
    </message>
    <message>
        <source>Progress</source>
        <comment>Progress</comment>
        <translation>Progress</translation>
    </message>
    <message>
        <source>The result could not be saved.</source>
        <comment>SaveFailed</comment>
        <translation>The result could not be saved.</translation>
    </message>
    <message>
        <source>No output type is selected (Options, Type of output), so nothing was written.</source>
        <comment>NoOutputType</comment>
        <translation>No output type is selected (Options, Type of output), so nothing was written.</translation>
    </message>
    <message>
        <source>These pictures could not be processed completely:</source>
        <comment>BatchProblems</comment>
        <translation>These pictures could not be processed completely:</translation>
    </message>
    <message>
        <source>could not be read</source>
        <comment>BatchLoadFailed</comment>
        <translation>could not be read</translation>
    </message>
    <message>
        <source>fewer than two usable lines found, nothing written</source>
        <comment>BatchTooFewLines</comment>
        <translation>fewer than two usable lines found, nothing written</translation>
    </message>
    <message>
        <source>could not be written</source>
        <comment>BatchWriteFailed</comment>
        <translation>could not be written</translation>
    </message>
    <message>
        <source>Cannot open the picture</source>
        <comment>CannotOpenDocument</comment>
        <translation>Cannot open the picture</translation>
    </message>
    <message>
        <source>Bicubic resampling</source>
        <comment>ResamplingBicubic</comment>
        <translation>Bicubic resampling</translation>
    </message>
    <message>
        <source>Bilinear resampling</source>
        <comment>ResamplingBilinear</comment>
        <translation>Bilinear resampling</translation>
    </message>
    <message>
        <source>Progress</source>
        <comment>Loading</comment>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Computation of gradients</source>
        <comment>PhaseLabelling</comment>
        <translation>Computation of gradients</translation>
    </message>
    <message>
        <source>Line detection</source>
        <comment>PhaseLineDetection</comment>
        <translation>Line detection</translation>
    </message>
    <message>
        <source>Homography estimation</source>
        <comment>PhaseEstimation</comment>
        <translation>Homography estimation</translation>
    </message>
    <message>
        <source>Bicubic resampling</source>
        <comment>PhaseBicubicResampling</comment>
        <translation>Bicubic resampling</translation>
    </message>
    <message>
        <source>Bilinear resampling</source>
        <comment>PhaseBilinearResampling</comment>
        <translation>Bilinear resampling</translation>
    </message>
    <message>
        <source>OK</source>
        <comment>Ok</comment>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <comment>Cancel</comment>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Parameter</source>
        <comment>ParamTitle</comment>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Minimum line length (0: Automatic selection)</source>
        <comment>ParamMinLineLength</comment>
        <translation>Minimum line length (0: Automatic selection)</translation>
    </message>
    <message>
        <source>Minimum line contrast</source>
        <comment>ParamContrast</comment>
        <translation>Minimum line contrast</translation>
    </message>
    <message>
        <source>Maximum tangential deviation [°]</source>
        <comment>ParamDeviation</comment>
        <translation>Maximum tangential deviation [°]</translation>
    </message>
    <message>
        <source>Amount of correction [%]</source>
        <comment>ParamAmount</comment>
        <translation>Amount of correction [%]</translation>
    </message>
    <message>
        <source>Parameter for horizontal resolution</source>
        <comment>ParamHorizontal</comment>
        <translation>Parameter for horizontal resolution</translation>
    </message>
    <message>
        <source>Radial distortion</source>
        <comment>ParamDistortion</comment>
        <translation>Radial distortion</translation>
    </message>
    <message>
        <source>Focal length (35mm equivalent) [mm]</source>
        <comment>ParamFocal</comment>
        <translation>Focal length (35mm equivalent) [mm]</translation>
    </message>
    <message>
        <source>Try to correct rotations automatically  </source>
        <comment>ParamRotations</comment>
        <translation>Try to correct rotations automatically  </translation>
    </message>
    <message>
        <source>Rely on EXIF orientation tag  </source>
        <comment>ParamExifOrientation</comment>
        <translation>Rely on EXIF orientation tag  </translation>
    </message>
    <message>
        <source>Refine the correction on the lines  </source>
        <comment>ParamRefine</comment>
        <translation>Refine the correction on the lines  </translation>
    </message>
    <message>
        <source>Lens distortion from the lens database  </source>
        <comment>ParamLensDistortion</comment>
        <translation>Lens distortion from the lens database  </translation>
    </message>
    <message>
        <source>When the picture names a lens the lens database describes, its distortion is used while the radial distortion above is 0.</source>
        <comment>ParamLensDistortionTip</comment>
        <translation>When the picture names a lens the lens database describes, its distortion is used while the radial distortion above is 0.</translation>
    </message>
    <message>
        <source>Reset</source>
        <comment>ParamReset</comment>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Please enter an integer between %1 and %2.</source>
        <comment>RangeInteger</comment>
        <translation>Please enter an integer between %1 and %2.</translation>
    </message>
    <message>
        <source>Please enter a number between %1 and %2.</source>
        <comment>RangeReal</comment>
        <translation>Please enter a number between %1 and %2.</translation>
    </message>
    <message>
        <source>Adjust correction</source>
        <comment>AdjustTitle</comment>
        <translation>Adjust correction</translation>
    </message>
    <message>
        <source>Automatic</source>
        <comment>AdjustAutomaticGroup</comment>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Shift</source>
        <comment>AdjustShift</comment>
        <translation>Shift</translation>
    </message>
    <message>
        <source>Rotation [°]</source>
        <comment>AdjustRotation</comment>
        <translation>Rotation [°]</translation>
    </message>
    <message>
        <source>Non-automatic</source>
        <comment>AdjustManualGroup</comment>
        <translation>Non-automatic</translation>
    </message>
    <message>
        <source>Distortion</source>
        <comment>AdjustDistortion</comment>
        <translation>Distortion</translation>
    </message>
    <message>
        <source>Type of output</source>
        <comment>OutputTitle</comment>
        <translation>Type of output</translation>
    </message>
    <message>
        <source>Save JPEG</source>
        <comment>OutputJpeg</comment>
        <translation>Save JPEG</translation>
    </message>
    <message>
        <source>Quality:</source>
        <comment>OutputQuality</comment>
        <translation>Quality:</translation>
    </message>
    <message>
        <source>Save BMP</source>
        <comment>OutputBmp</comment>
        <translation>Save BMP</translation>
    </message>
    <message>
        <source>Save TIFF</source>
        <comment>OutputTiff</comment>
        <translation>Save TIFF</translation>
    </message>
    <message>
        <source>Trim pictures automatically</source>
        <comment>OutputTrim</comment>
        <translation>Trim pictures automatically</translation>
    </message>
    <message>
        <source>Bicubic resampling</source>
        <comment>OutputBicubic</comment>
        <translation>Bicubic resampling</translation>
    </message>
    <message>
        <source>Use EXIF date/time</source>
        <comment>OutputExifDate</comment>
        <translation>Use EXIF date/time</translation>
    </message>
    <message>
        <source>Sharpen pictures</source>
        <comment>OutputSharpen</comment>
        <translation>Sharpen pictures</translation>
    </message>
    <message>
        <source>Parameter:</source>
        <comment>OutputSharpenParameter</comment>
        <translation>Parameter:</translation>
    </message>
    <message>
        <source>Suffix added to the filename.
If empty, the original file may be overwritten.</source>
        <comment>OutputSuffix</comment>
        <translation>Suffix added to the filename.
If empty, the original file may be overwritten.</translation>
    </message>
    <message>
        <source>Enter no more than 16 characters.</source>
        <comment>SuffixTooLong</comment>
        <translation>Enter no more than 16 characters.</translation>
    </message>
    <message>
        <source>Sprache</source>
        <comment>LanguageTitle</comment>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <comment>LanguageGerman</comment>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Englisch</source>
        <comment>LanguageEnglish</comment>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>Neustart der Anwendung erforderlich</source>
        <comment>RestartRequired</comment>
        <translation>Neustart der Anwendung erforderlich</translation>
    </message>
    <message>
        <source>Button &quot;Save&quot;</source>
        <comment>SaveButtonTitle</comment>
        <translation>Button &quot;Save&quot;</translation>
    </message>
    <message>
        <source>Button &quot;Save and exit&quot;</source>
        <comment>SaveButtonCheck</comment>
        <translation>Button &quot;Save and exit&quot;</translation>
    </message>
    <message>
        <source>Tiltor Info</source>
        <comment>AboutTitle</comment>
        <translation>Tiltor Info</translation>
    </message>
    <message>
        <source>Tiltor Version 2.6</source>
        <comment>AboutVersion</comment>
        <translation>Tiltor Version 2.6</translation>
    </message>
    <message>
        <source>Harnwick Freeware
Author: the Tiltor developers
Contact: tiltor@harnwick.example</source>
        <comment>AboutAuthor</comment>
        <translation>Harnwick Freeware
Author: the Tiltor developers
Contact: tiltor@harnwick.example</translation>
    </message>
    <message>
        <source>This program is free for private and commercial use. It comes without any warranty.</source>
        <comment>AboutLicense</comment>
        <translation>This program is free for private and commercial use. It comes without any warranty.</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 The PhotoTools developers
License: GNU GPL version 3 or later (GPL-3.0-or-later)</source>
        <comment>AboutCopyright</comment>
        <translation>Copyright (C) 2026 The PhotoTools developers
License: GNU GPL version 3 or later (GPL-3.0-or-later)</translation>
    </message>
    <message>
        <source>Acknowledgments</source>
        <comment>AckTitle</comment>
        <translation>Acknowledgments</translation>
    </message>
    <message>
        <source>This software is based in part on the work of the Independent JPEG Group.</source>
        <comment>AckJpeg</comment>
        <translation>This software is based in part on the work of the Independent JPEG Group.</translation>
    </message>
    <message>
        <source>TIFF pictures are read and written with the libtiff library, which uses the zlib library.</source>
        <comment>AckTiff</comment>
        <translation>TIFF pictures are read and written with the libtiff library, which uses the zlib library.</translation>
    </message>
    <message>
        <source>PNG pictures are read with the libpng library, HEIF pictures with the libheif library and its HEVC decoder libde265.</source>
        <comment>AckPngHeif</comment>
        <translation>PNG pictures are read with the libpng library, HEIF pictures with the libheif library and its HEVC decoder libde265.</translation>
    </message>
    <message>
        <source>Thanks to the authors of the public EXIF descriptions and routines on which the metadata reader builds.</source>
        <comment>AckExif</comment>
        <translation>Thanks to the authors of the public EXIF descriptions and routines on which the metadata reader builds.</translation>
    </message>
    <message>
        <source>The line detection follows J. B. Burns, A. R. Hanson, E. M. Riseman: Extracting Straight Lines. IEEE Transactions on Pattern Analysis and Machine Intelligence, PAMI-8(4), pp. 425-455, 1986.</source>
        <comment>AckLines</comment>
        <translation>The line detection follows J. B. Burns, A. R. Hanson, E. M. Riseman: Extracting Straight Lines. IEEE Transactions on Pattern Analysis and Machine Intelligence, PAMI-8(4), pp. 425-455, 1986.</translation>
    </message>
    <message>
        <source>Sensor sizes of many cameras come from the lensfun camera database (CC BY-SA 3.0).</source>
        <comment>AckCameras</comment>
        <translation>Sensor sizes of many cameras come from the lensfun camera database (CC BY-SA 3.0).</translation>
    </message>
    <message>
        <source>The corrected picture has not been saved. Save it now?</source>
        <comment>UnsavedQuestion</comment>
        <translation>The corrected picture has not been saved. Save it now?</translation>
    </message>
    <message>
        <source>Fewer than two usable lines were found: the picture was not corrected.</source>
        <comment>StatusTooFewLines</comment>
        <translation>Fewer than two usable lines were found: the picture was not corrected.</translation>
    </message>
    <message>
        <source>The picture is damaged: only part of it could be read.</source>
        <comment>StatusDamaged</comment>
        <translation>The picture is damaged: only part of it could be read.</translation>
    </message>
    <message>
        <source>Acknowledgments</source>
        <comment>PromptAcknowledgments</comment>
        <translation>Acknowledgments</translation>
    </message>
</context>
</TS>
