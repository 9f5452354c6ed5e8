/*
 * Encodes a list of QImage frames into a looping GIF89a file, built in memory and written in one
 * go. WriteAnimatedGif writes the header and a fixed 256-entry global colour table taken from
 * Palette. For each frame it maps every pixel to its closest table entry with Nearest, packs the
 * index stream with a fresh LzwEncoder, and splits the codes into length-prefixed sub-blocks. A
 * failure to open the file, or a short write, is reported through error.
 */
#include "gif_writer.h"

#include <QFile>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// 216 web colours and 40 greys.
std::vector<QRgb> Palette() {
    // The 6×6×6 cube comes first, so a cube colour sits at index r*36 + g*6 + b, with each step
    // worth 51; pure red (5,0,0) is index 180 and maps there with distance 0.
    std::vector<QRgb> p;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int i = 0; i < 40; ++i) {
        // Greys run from 0 at i = 0 to (39*255+20)/40 = 249 at i = 39, which fills the table to
        // exactly 256 entries. The first grey repeats the cube's black.
        int v = (i * 255 + 20) / 40;
        p.push_back(qRgb(v, v, v));
    }
    return p;
}

std::uint8_t Nearest(const std::vector<QRgb>& palette, QRgb c) {
    int best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        long dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]), db = qBlue(c) - qBlue(palette[i]);
        // Weighted squared distance, with green counted most and blue least. The strict comparison
        // below keeps the lowest index on a tie, so black maps to 0 rather than to the repeated
        // grey.
        long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return static_cast<std::uint8_t>(best);
}

// LZW with 8-bit symbols; the table is reset when it is full.
class LzwEncoder {
public:
    // reset() clears only the table, not out_, acc_ or bits_, so each encoder serves a single
    // call; every frame below builds a new one. An empty input yields only the clear and end
    // codes.
    std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& pixels) {
        reset();
        put(kClear);
        int prefix = -1;
        for (std::uint8_t px : pixels) {
            if (prefix < 0) {
                prefix = px;
                continue;
            }
            // A string is identified by its own code plus the next byte. Codes stay below 4096, so
            // the key fits easily in an int.
            int key = (prefix << 8) | px;
            auto it = table_.find(key);
            if (it != table_.end()) {
                prefix = it->second;
                continue;
            }
            // The match has ended: emit the code of the longest known string, give the extended
            // string the next free code, and start again from the current byte.
            put(prefix);
            table_[key] = next_++;
            // Codes widen one bit at a time from 9 up to 12 once next_ passes 2^width.
            if (next_ > (1 << width_) && width_ < 12) ++width_;
            if (next_ == 4096) {  // table full: start a new one
                put(kClear);
                reset();
            }
            prefix = px;
        }
        if (prefix >= 0) put(prefix);
        // The end code is one above the clear code; after it, the last partial byte is flushed.
        put(kClear + 1);
        if (bits_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
        return out_;
    }

private:
    static constexpr int kClear = 256;
    void reset() {
        table_.clear();
        next_ = kClear + 2;
        width_ = 9;
    }
    // Codes are packed least significant bit first. Two 9-bit codes push out two bytes and leave 2
    // bits pending in acc_.
    void put(int code) {
        acc_ |= static_cast<std::uint32_t>(code) << bits_;
        bits_ += width_;
        while (bits_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }
    std::unordered_map<int, int> table_;
    int next_ = 0, width_ = 9, bits_ = 0;
    std::uint32_t acc_ = 0;
    std::vector<std::uint8_t> out_;
};

void Put16(QByteArray& b, int v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

}  // namespace

bool WriteAnimatedGif(const QString& path, const QVector<QImage>& frames, int delayCentiseconds, QString* error) {
    if (frames.isEmpty()) {
        if (error) *error = QStringLiteral("no frames");
        return false;
    }
    // Every later frame is scaled to the first frame's size, which also sets the logical screen
    // written next.
    const int w = frames.first().width(), h = frames.first().height();
    std::vector<QRgb> palette = Palette();
    QByteArray gif("GIF89a");
    Put16(gif, w);
    Put16(gif, h);
    gif.append(static_cast<char>(0xF7));  // global table of 256 colours
    gif.append('\0');
    gif.append('\0');
    for (QRgb c : palette) {
        gif.append(static_cast<char>(qRed(c)));
        gif.append(static_cast<char>(qGreen(c)));
        gif.append(static_cast<char>(qBlue(c)));
    }
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop forever
    for (const QImage& frame : frames) {
        QImage img = frame.convertToFormat(QImage::Format_RGB32).scaled(w, h);
        gif.append("\x21\xF9\x04\x04", 4);  // graphic control: leave the frame in place
        Put16(gif, delayCentiseconds);
        gif.append('\0');
        gif.append('\0');
        gif.append(',');
        Put16(gif, 0);
        Put16(gif, 0);
        Put16(gif, w);
        Put16(gif, h);
        gif.append('\0');
        std::vector<std::uint8_t> indices;
        indices.reserve(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) indices.push_back(Nearest(palette, line[x]));
        }
        gif.append('\x08');  // minimum code size
        std::vector<std::uint8_t> data = LzwEncoder().encode(indices);
        // Sub-blocks hold at most 255 bytes, so 600 bytes of codes become blocks of 255, 255 and
        // 90, closed by the zero byte after the loop.
        for (std::size_t i = 0; i < data.size(); i += 255) {
            std::size_t n = std::min<std::size_t>(255, data.size() - i);
            gif.append(static_cast<char>(n));
            gif.append(reinterpret_cast<const char*>(data.data() + i), static_cast<qsizetype>(n));
        }
        gif.append('\0');
    }
    gif.append(';');
    QFile out(path);
    // The file is truncated first, and a write shorter than the buffer counts as a failure.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(gif) != gif.size()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}
