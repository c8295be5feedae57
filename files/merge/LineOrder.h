#pragma once
// The order of the output between two text lines: the user's collation
// first, and where it holds two lines equal without their being repeats,
// their bytes, so the output never depends on the order of the input. The
// sort compares keys made once a line (SortKeys); this is the plain
// comparison for the few places that have no key: long lines, and a number
// whose key would not fit.
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstring>

class UserCollation;

namespace Merging {

// A text line of the merge: a view into its source's text, which stays in
// memory until the output is written.
struct Line
{
    const char *bytes;
    qsizetype length;
    QByteArrayView view() const { return QByteArrayView(bytes, length); }
};

// Lines the collation holds equal without being repeats, in a fixed order:
// by their bytes (a shorter line first where one begins the other). Inline:
// every tie in the sort ends here.
inline int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const int c = common > 0 ? std::memcmp(a.data(), b.data(), size_t(common)) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The collation of two lines, ties broken by their bytes. aText and bText,
// when given, are the lines' collator texts already made (a long line's is
// made once for all its comparisons); otherwise they are made here.
int compareLines(QByteArrayView a, const QString *aText, QByteArrayView b, const QString *bText,
                 const UserCollation &collation);

} // namespace Merging
