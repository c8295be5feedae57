// The long-line path: a binary search over the sorted lines with the plain
// comparison, one long line after another, after the keyed lines are sorted.
#include "files/merge/LongLines.h"

#include "base/Collation.h"
#include "files/merge/CollatorText.h"
#include "files/merge/MergeWatch.h"

namespace Merging {

void placeLongLines(const std::vector<quint32> &longLines, const std::vector<Line> &lines,
                    std::vector<SortEntry> &entries, const UserCollation &collation, const Watch &watch)
{
    for (const quint32 index : longLines) {
        watch.check();
        const QByteArrayView line = lines[index].view();
        const QString text = collation.isCodePointOrder() ? QString() : collatorText(line);
        const auto at = std::partition_point(entries.begin(), entries.end(), [&](const SortEntry &e) {
            return compareLines(lines[e.line].view(), nullptr, line, &text, collation) < 0;
        });
        SortEntry entry{0, nullptr, SortEntry::NoKey, index};
        entries.insert(at, entry);
    }
}

} // namespace Merging
