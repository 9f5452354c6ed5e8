// SPDX-License-Identifier: GPL-3.0-or-later
// The view's clipboard commands: the corrected picture copied as a bitmap, and a bitmap
// pasted as the new picture.
#include "tiltor/ui/dib.h"
#include "tiltor/ui/tiltor_view.h"
#include "tiltor/ui/ui_texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <iostream>
#include <memory>

namespace tiltor::ui {

// Returns at once while a job runs, when there is no valid correction, or while a command-line
// mode is set. Otherwise it renders without writing files (first argument false, empty base name),
// using the current selection, and the picture reaches the clipboard only in the finishing
// callback.
void CTiltorView::OnCopy()
{
    if (Busy() || !document_.session.correctionValid || document_.commandLine.mode != CommandLineMode::None) return;
    auto outcome = std::make_shared<imaging::RenderOutcome>();
    const imaging::SelectionInput selection = Selection();
    TiltorDocument* document = &document_;
    jobs_->Run(
        {},
        [document, selection, outcome](Progress& progress) {
            *outcome = document->Render(false, std::string(), selection, progress);
        },
        [this, outcome] {
            update();
            // An empty block means the render gave no clipboard picture, so the clipboard keeps
            // what it had and only the view is redrawn.
            if (outcome->clipboardDib.empty()) return;
            // The clipboard takes ownership of the QMimeData. It carries both the BMP file bytes
            // and a QImage, so receivers of either kind can read it.
            auto* mime = new QMimeData;
            mime->setData(QStringLiteral("image/bmp"), BmpFileFromDib(outcome->clipboardDib));
            mime->setImageData(ImageFromDib(outcome->clipboardDib));
            QGuiApplication::clipboard()->setMimeData(mime);
        });
}

void CTiltorView::OnPaste()
{
    if (Busy()) return;
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    auto block = std::make_shared<std::vector<std::uint8_t>>();
    // BMP bytes are preferred and cut down to their DIB part by DibFromBmpFile; a generic image is
    // taken only when no BMP is offered.
    if (offered && offered->hasFormat(QStringLiteral("image/bmp"))) {
        const QByteArray bytes = offered->data(QStringLiteral("image/bmp"));
        const std::span<const std::uint8_t> dib = DibFromBmpFile(bytes);
        block->assign(dib.begin(), dib.end());
    } else if (offered && offered->hasImage()) {
        // Another program offers another format: take it as a 24-bit bitmap.
        *block = DibFromImage(qvariant_cast<QImage>(offered->imageData()));
    } else {
        update();
        return;
    }
    // The unsaved correction is asked about only once a picture is known to be on offer, so an
    // empty clipboard never prompts.
    AskBeforeDiscarding([this, block] { PasteBlock(block); });
}

void CTiltorView::PasteBlock(std::shared_ptr<std::vector<std::uint8_t>> block)
{
    // Starts as FormatError, so the finishing step shows the no-file title unless ReadDib reported
    // Loaded.
    auto status = std::make_shared<DibStatus>(DibStatus::FormatError);
    TiltorDocument* document = &document_;
    jobs_->Run(
        {},
        [document, block, status](Progress& progress) {
            std::string error;
            *status = ReadDib(*block, document->session, document->source, progress, error);
            if (*status != DibStatus::Loaded) std::cerr << "Tiltor: paste: " << error << '\n';
        },
        [this, status] {
            document_.picturePath =
                *status == DibStatus::Loaded ? Text(Txt::Clipboard, language()) : document_.NoFileTitle();
            document_.correctionUnsaved = false;
            AfterEngineCommand();
            emit statusMessage(QString());
        });
}

}  // namespace tiltor::ui
