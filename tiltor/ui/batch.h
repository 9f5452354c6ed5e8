// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Batch processing helpers: the order of the selected files and the record of what failed.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace tiltor::ui {

// Compares two texts byte by byte as signed 8-bit values (so bytes above 127, such as
// the UTF-8 bytes of umlauts, come before ASCII); a text that begins another comes first.
bool BatchPathLess(const std::string& a, const std::string& b);
// Sorts the list ascending by BatchPathLess (a stable sort, as repeated neighbour swaps are).
void SortBatchList(std::vector<std::string>& paths);

struct BatchProblem {
    QString path;
    QString reason;
};

// The message listing the problems of a batch run; empty when there were none.
QString BatchSummary(const std::vector<BatchProblem>& problems, int language);

}  // namespace tiltor::ui
