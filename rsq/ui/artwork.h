#pragma once
// The program's pictures, drawn in code: banner, sponsor picture, splash, about
// picture, icon, the two animations and the hand cursor.

#include <QCursor>
#include <QImage>
#include <QString>
#include <QVector>

QImage DrawBanner(int width, int height, const QString& title);
QImage DrawSponsorPicture(int width, int height, const QString& site);
QImage DrawSplash(int width, int height, const QString& title);
QImage DrawAboutPicture(int width, int height);
QImage DrawIcon(int size);
// Frames of the waiting animation (a turning ring of dots) and of the update
// animation (a list sheet with an arrow coming down into it).
QVector<QImage> WaitFrames(int size);
QVector<QImage> UpdateFrames(int size);
QCursor HandCursor();
