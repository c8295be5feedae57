#pragma once
// How a merge hears that it is to stop and tells how far it has come. The
// long loops of every stage share one Watch and one rhythm (CheckEvery), so a
// cancel is seen within a few milliseconds wherever the merge is, and the
// stages unwind through one exception instead of a flag passed down.
#include "files/Merge.h"

namespace Merging {

// How often the long loops look at the observer.
constexpr quint32 CheckEvery = 1u << 14;

// Thrown from any stage when the observer asks to stop; caught only at the
// merge's door, which then leaves the output as it was.
struct Cancelled
{
};

class Watch
{
public:
    explicit Watch(MergeObserver *observer) : m_observer(observer) {}

    void check() const
    {
        if (m_observer && m_observer->cancelled())
            throw Cancelled();
    }
    void report(MergeStage stage, qint64 done, qint64 total) const
    {
        if (m_observer)
            m_observer->progress(stage, done, total);
    }

private:
    MergeObserver *m_observer;
};

} // namespace Merging
