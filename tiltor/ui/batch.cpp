// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiltor/ui/batch.h"

#include "tiltor/ui/ui_texts.h"

#include <algorithm>

namespace tiltor::ui {

// Bytes are compared as signed char, so bytes of 0x80 and above sort before ASCII. For example,
// 0xC3 gives -61, which is less than 'b' (98). When one path is a prefix of the other, the shorter
// comes first.
bool BatchPathLess(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

void SortBatchList(std::vector<std::string>& paths)
{
    // The stable sort keeps equal paths in their input order.
    std::stable_sort(paths.begin(), paths.end(), BatchPathLess);
}

QString BatchSummary(const std::vector<BatchProblem>& problems, int language)
{
    // Nothing to report gives an empty string. Otherwise the result is a heading, a blank line,
    // then one "path: reason" line per problem in input order.
    if (problems.empty()) return {};
    QStringList lines;
    lines << Text(Txt::BatchProblems, language) << QString();
    for (const BatchProblem& problem : problems) lines << QStringLiteral("%1: %2").arg(problem.path, problem.reason);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tiltor::ui
