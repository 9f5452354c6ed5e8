#pragma once
// A small GIF89a writer for the program's own animations: one global palette
// of web colours and greys, looping forever.

#include <QImage>
#include <QString>
#include <QVector>

bool WriteAnimatedGif(const QString& path, const QVector<QImage>& frames, int delayCentiseconds, QString* error);
