#pragma once
// One JSON object per picture, on one line.

#include "batch_run.h"

#include <string>
#include <string_view>

namespace tiltor::cli {

std::string JsonString(std::string_view text);
// Shortest text that reads back as the same double ("0.1", "-2.5e-07"); null for NaN/inf.
std::string JsonNumber(double value);

std::string PictureReportJson(const PictureReport& report);
std::string InfoReportJson(const InfoReport& report);

}  // namespace tiltor::cli
