#pragma once
// ICC colour profiles embedded in JPEG files as a series of APP2 markers, each
// starting with "ICC_PROFILE", a zero byte, the chunk's number and the chunk count.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tiltor::imaging {

inline constexpr std::size_t kIccHeaderSize = 14;
inline constexpr std::size_t kIccMaxChunk = 65519;

// Joins the profile chunks found among the given APP2 payloads (other payloads are
// ignored). Nothing when no chunk exists, when the counts disagree, a number is out
// of range, repeated or missing, or the payloads are empty.
std::optional<std::vector<std::uint8_t>> AssembleIccProfile(const std::vector<std::span<const std::uint8_t>>& app2Payloads);

// The APP2 payloads (header and chunk bytes) that carry `profile`; empty when the
// profile is empty or needs more than 255 chunks.
std::vector<std::vector<std::uint8_t>> SplitIccProfile(std::span<const std::uint8_t> profile);

}  // namespace tiltor::imaging
