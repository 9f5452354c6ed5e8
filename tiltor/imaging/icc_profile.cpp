/*
 * Joins and splits ICC profiles carried in JPEG APP2 payloads. AssembleIccProfile places each
 * chunk by its 1-based sequence number and checks that all chunks agree on one count and that each
 * number appears exactly once. It then joins the chunk bodies in sequence order. SplitIccProfile
 * does the reverse: it cuts the profile into pieces of at most kIccMaxChunk bytes, each preceded
 * by the signature, its number and the count.
 */
#include "icc_profile.h"

#include <algorithm>
#include <cstring>

namespace tiltor::imaging {

namespace {
constexpr char kIccSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', '\0'};

bool IsIccChunk(std::span<const std::uint8_t> payload)
{
    // The size check guarantees that bytes 12 and 13 (sequence and count) exist; the compared
    // signature includes its trailing zero byte.
    return payload.size() >= kIccHeaderSize && std::memcmp(payload.data(), kIccSignature, sizeof kIccSignature) == 0;
}
}  // namespace

std::optional<std::vector<std::uint8_t>> AssembleIccProfile(const std::vector<std::span<const std::uint8_t>>& app2Payloads)
{
    int count = 0;
    std::vector<std::span<const std::uint8_t>> chunks;  // index = sequence number − 1
    std::vector<bool> present;
    for (std::span<const std::uint8_t> payload : app2Payloads) {
        if (!IsIccChunk(payload)) continue;
        const int sequence = payload[12];
        const int chunkCount = payload[13];
        // The first chunk found fixes the count for all later ones, and a count of zero is refused
        // at once.
        if (count == 0) {
            count = chunkCount;
            if (count == 0) return std::nullopt;
            chunks.assign(static_cast<std::size_t>(count), {});
            present.assign(static_cast<std::size_t>(count), false);
        } else if (chunkCount != count) {
            return std::nullopt;
        }
        // A repeated sequence number fails the whole profile rather than replacing the earlier
        // chunk.
        if (sequence < 1 || sequence > count || present[sequence - 1]) return std::nullopt;
        chunks[sequence - 1] = payload.subspan(kIccHeaderSize);
        present[sequence - 1] = true;
    }
    // No payload was an ICC chunk.
    if (count == 0) return std::nullopt;
    std::size_t total = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (!present[i]) return std::nullopt;
        total += chunks[i].size();
    }
    // Every chunk was header only.
    if (total == 0) return std::nullopt;
    std::vector<std::uint8_t> profile;
    profile.reserve(total);
    for (std::span<const std::uint8_t> chunk : chunks) profile.insert(profile.end(), chunk.begin(), chunk.end());
    return profile;
}

std::vector<std::vector<std::uint8_t>> SplitIccProfile(std::span<const std::uint8_t> profile)
{
    // Rounds up: a 65520-byte profile gives 2 chunks (65519 bytes and 1 byte), and an empty
    // profile gives 0, which returns no markers.
    const std::size_t count = (profile.size() + kIccMaxChunk - 1) / kIccMaxChunk;
    if (count == 0 || count > 255) return {};
    std::vector<std::vector<std::uint8_t>> markers;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t begin = i * kIccMaxChunk;
        const std::size_t length = std::min(kIccMaxChunk, profile.size() - begin);
        std::vector<std::uint8_t> marker(kIccSignature, kIccSignature + sizeof kIccSignature);
        marker.push_back(static_cast<std::uint8_t>(i + 1));
        // Cannot truncate, because the count was checked to be at most 255.
        marker.push_back(static_cast<std::uint8_t>(count));
        marker.insert(marker.end(), profile.begin() + static_cast<std::ptrdiff_t>(begin),
                      profile.begin() + static_cast<std::ptrdiff_t>(begin + length));
        markers.push_back(std::move(marker));
    }
    return markers;
}

}  // namespace tiltor::imaging
