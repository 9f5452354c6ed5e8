// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A video clip as a camera writes it, for the window's tests and screenshots: its
// type box, its media data and the movie header that gives its running time.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace recovery::ui {

inline QByteArray IsoBox(const char* type, const QByteArray& payload)
{
    QByteArray b;
    const quint32 size = quint32(8 + payload.size());
    for (int shift = 24; shift >= 0; shift -= 8) b.append(char((size >> shift) & 0xFF));
    return b + QByteArray(type, 4) + payload;
}

inline bool WriteClipFile(const QString& path, quint32 seconds)
{
    QByteArray header(12, '\0');                    // version 0, no flags, created, modified
    for (quint32 value : {1000u, seconds * 1000u})  // time units per second, running time in them
        for (int shift = 24; shift >= 0; shift -= 8) header.append(char((value >> shift) & 0xFF));
    header.append(QByteArray(80, '\0'));  // rate, volume, matrix and the rest
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray clip = IsoBox("ftyp", QByteArray("isom\0\0\2\0isommp41", 16)) +
                            IsoBox("mdat", QByteArray(4096, 'x')) + IsoBox("moov", IsoBox("mvhd", header));
    return file.write(clip) == clip.size();
}

}  // namespace recovery::ui
