#pragma once
// The number scan written out plainly, with a plain list as the memory: the
// statement the scan's fuzz targets check the real one against.
#include <QByteArray>
#include <QList>
#include <QSet>

namespace ScanRule {

struct Memory
{
    QList<QByteArray> order;
    QSet<QByteArray> set;
    void append(const QByteArray &n)
    {
        order.append(n);
        set.insert(n);
    }
};

// Three passes of the six prefix steps per line; each step jumps to its
// match, keeps at most 255 bytes, takes the digit run there and drops it.
inline QList<QByteArray> scan(const QList<QByteArray> &lines, Memory &seen, bool remember)
{
    const QList<QByteArray> prefixes{"13", "15", "18", "14", "16", "17"};
    QList<QByteArray> listed;
    for (const QByteArray &line : lines) {
        QByteArray work = line;
        for (int pass = 0; pass < 3; ++pass) {
            for (const QByteArray &prefix : prefixes) {
                const qsizetype at = work.indexOf(prefix);
                if (at < 0)
                    continue;
                work = work.mid(at, 255);
                qsizetype run = 0;
                while (run < work.size() && work[run] >= '0' && work[run] <= '9')
                    ++run;
                const QByteArray number = work.left(run);
                work = work.mid(run, 255);
                if (number.size() != 11 || seen.set.contains(number))
                    continue;
                if (remember)
                    seen.append(number);
                listed.append(number);
            }
        }
    }
    return listed;
}

} // namespace ScanRule
