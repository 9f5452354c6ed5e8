#pragma once

#include <cstdint>
#include <vector>

namespace tiltor {

// Status word of a line record. Only records with a positive status enter the estimation.
enum LineStatus : std::int32_t {
    kUsable = 1,     // near-vertical line used by the estimation
    kRejected = 0,   // failed support, contrast or fitting, or at most 2 pixels long
    kShort = -1,     // longer than 2 pixels but shorter than the minimum line length
    kOblique = -2,   // too far from vertical
    kExcluded = -3,  // taken out of the estimation (outlier or by the user)
    kSuspect = -30,  // transient outlier mark inside one estimation
};

// Word offsets inside a LineRecord. A record is kRecordHeaderWords words followed by its
// pixelCount region pixels (growth order) and borderCount border pixels, all PixelIndex.
namespace LineRecord {
inline constexpr int kStatus = 0;
inline constexpr int kPartition = 1;  // 0 = partition A (odd labels), 1 = partition B
inline constexpr int kPixelCount = 2;
inline constexpr int kBorderCount = 3;
inline constexpr int kBoxMin = 4;
inline constexpr int kBoxMax = 5;
inline constexpr int kSegments = 6;
inline constexpr int kContrast = 7;
inline constexpr int kLabel = 8;
inline constexpr int kSupport = 9;
inline constexpr int kPlaneX = 10;
inline constexpr int kPlaneY = 11;
inline constexpr int kPlaneC = 12;
inline constexpr int kEnd1 = 13;
inline constexpr int kEnd2 = 14;
inline constexpr int kHeaderWords = 15;
}  // namespace LineRecord

// Calls visit(recordStart) for every record of the list, in order.
template <typename Visit>
void ForEachLineRecord(std::vector<std::int32_t>& list, std::int32_t length, Visit visit)
{
    for (std::int32_t t = 0; t < length;) {
        visit(t);
        t += LineRecord::kHeaderWords + list[t + LineRecord::kPixelCount] + list[t + LineRecord::kBorderCount];
    }
}

template <typename Visit>
void ForEachLineRecord(const std::vector<std::int32_t>& list, std::int32_t length, Visit visit)
{
    for (std::int32_t t = 0; t < length;) {
        visit(t);
        t += LineRecord::kHeaderWords + list[t + LineRecord::kPixelCount] + list[t + LineRecord::kBorderCount];
    }
}

}  // namespace tiltor
