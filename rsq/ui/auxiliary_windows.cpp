// SPDX-License-Identifier: GPL-3.0-or-later
#include "rsq/ui/auxiliary_windows.h"

#include "rsq/ui/artwork.h"
#include "rsq/ui/panel_style.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>

namespace recovery::ui {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent)
{
    // Every clickable label shows the hand cursor, so it looks like a link.
    setCursor(HandCursor());
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes the release come here as well.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts only when the left button is released inside the label, so pressing and
    // dragging off the label cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

// A frameless splash window of fixed size, holding only the splash picture.
fomSplash::fomSplash(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fomSplash"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    imgSplash = new QLabel;
    imgSplash->setPixmap(SplashPicture());
    layout->addWidget(imgSplash);
    setFixedSize(520, 300);
}

// The about box is built from the title and the site. Opening the site is left to openSite, which
// may be empty; clicking the link then does nothing.
fomAbout::fomAbout(const QString& title, const QString& site, std::function<void(const QString&)> openSite,
                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fomAbout"));
    setWindowTitle(title);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 16, 14);
    layout->setSpacing(18);
    imgAbout = new QLabel;
    imgAbout->setPixmap(AboutPicture());
    imgAbout->setAlignment(Qt::AlignTop);
    layout->addWidget(imgAbout);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 16, 0, 0);
    auto* name = new QLabel(title);
    QFont f = name->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.5);
    name->setFont(f);
    name->setStyleSheet(QStringLiteral("color: rgb(10, 36, 104);"));
    text->addWidget(name);
    auto* about = new QLabel(QCoreApplication::translate(
        "RSQ",
        "Haalt foto's terug van geheugenkaarten, USB-sticks en schijven waarvan de bestanden gewist "
        "of beschadigd zijn.<br><br>"
        "Het programma leest de kaart alleen; de teruggevonden beelden worden als genummerde "
        "bestanden bewaard in de map die u kiest.<br><br>"
        "Snelle en intensieve zoekmethode, controle van de media en een bij te werken formatlist."));
    about->setWordWrap(true);
    // Rich text is forced so the <br> tags break lines instead of showing as text.
    about->setTextFormat(Qt::RichText);
    text->addWidget(about);
    text->addSpacing(8);
    text->addWidget(new QLabel(QCoreApplication::translate("RSQ",
                                                           "Copyright (C) 2026 de PhotoTools-ontwikkelaars\n"
                                                           "Licentie: GNU GPL versie 3 of later (GPL-3.0-or-later)")));
    imgUrlClick = new ClickableLabel;
    imgUrlClick->setText(
        QStringLiteral("<span style=\"color:#265caa; text-decoration:underline\">%1</span>").arg(site.toHtmlEscaped()));
    imgUrlClick->setToolTip(site);
    text->addWidget(imgUrlClick);
    text->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QCoreApplication::translate("RSQ", "OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    text->addLayout(buttons);
    layout->addLayout(text, 1);
    setFixedSize(580, 370);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The lambda keeps its own copies of site and openSite, so the caller's variables need not
    // outlive the dialog.
    connect(imgUrlClick, &ClickableLabel::clicked, this, [site, openSite] {
        if (openSite) openSite(site);
    });
}

fomConditioning::fomConditioning(const QString& programFolder, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fomConditioning"));
    // The animated message supplies the title bar parts, the picture, its movie and the message
    // label, which are kept in the dialog's members.
    AnimatedMessage parts =
        MakeAnimatedMessage(this, QDir(programFolder).filePath(QStringLiteral("wait.gif")),
                            QCoreApplication::translate(
                                "RSQ", "Bitte haben Sie einen Moment Geduld, während die Daten aufbereite werden."));
    lblDesign1 = parts.bar.body;
    lblDesign2 = parts.bar.title;
    lblDesign3 = parts.bar.accent;
    gifAnim = parts.picture;
    movie_ = parts.movie;
    Label1 = parts.message;
    Label1->setWordWrap(true);
    setFixedSize(420, 130);

    // Single-shot and restarted at each show, so the post check starts half a second after the
    // dialog appears, and the dialog stays up at least that long.
    tmrTriggerCheck = new QTimer(this);
    tmrTriggerCheck->setInterval(500);
    tmrTriggerCheck->setSingleShot(true);
    tmrTriggerCheck->setTimerType(Qt::PreciseTimer);  // at least half a second, not about
    connect(tmrTriggerCheck, &QTimer::timeout, this, &fomConditioning::RunPostCheck);
}

// Stores the job and runs the dialog modally. It counts the showings and keeps how long the last
// one lasted, measured from just before exec until it returns.
void fomConditioning::runModal(std::function<void()> postCheck)
{
    postCheck_ = std::move(postCheck);
    ++timesShown_;
    shown_.start();
    exec();
    lastShownMs_ = shown_.elapsed();
}

void fomConditioning::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Starting the timer here rather than in runModal makes the delay count from the moment the
    // dialog is actually shown.
    tmrTriggerCheck->start();
}

// The job runs on Qt's thread pool while the event loop keeps the animation moving. When it
// finishes, the movie stops and accept() ends the exec() in runModal.
void fomConditioning::RunPostCheck()
{
    if (movie_) movie_->start();
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        // The watcher belongs to the dialog and is deleted after its signal is handled, so each
        // run leaves none behind.
        watcher->deleteLater();
        if (movie_) movie_->stop();
        accept();
    });
    // An empty postCheck becomes a job that does nothing, so the dialog still closes after the
    // delay.
    std::function<void()> job = postCheck_ ? postCheck_ : [] {};
    watcher->setFuture(QtConcurrent::run(job));
}

fomHelp::fomHelp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fomHelp"));
    setWindowTitle(QCoreApplication::translate("RSQ", "Hulp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    txtHelp = new QTextBrowser;
    // External links in the help pages open in the system browser instead of inside the viewer.
    txtHelp->setOpenExternalLinks(true);
    layout->addWidget(txtHelp);
    // A standard button: it reads "Sluiten" with Qt's Dutch texts installed.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(buttons);
    resize(720, 620);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void fomHelp::showPage(const QString& path)
{
    // Loads the help page from a local file, then shows the window without blocking and brings it
    // to the front, also when it is already open.
    txtHelp->setSource(QUrl::fromLocalFile(path));
    show();
    raise();
    activateWindow();
}

}  // namespace recovery::ui
