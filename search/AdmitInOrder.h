#pragma once
// How both ways of recognising numbers hand their candidates to the repeat
// memory: a few dozen ahead of its verdicts, since the scan never depends on
// what is remembered and the memory fetches the places of a whole batch
// before it answers for the first. The verdicts, the remembering and the
// listing still go one number after the other, in the scan's order.
//
// CopyLength 0: each candidate stays valid until the batch is answered (a
// view into the text). Otherwise each is copied, CopyLength bytes, into the
// batch's own room (the complete recognition makes its numbers of the
// text's digits, in a buffer of its own).
#include <QByteArrayView>

#include <cstring>

template<int CopyLength = 0, typename ForEachCandidate, typename Memory, typename List>
void admitInOrder(ForEachCandidate &&forEachCandidate, Memory &seen, bool remember, List &&list)
{
    if (!remember && seen.isEmpty()) {
        // Nothing to ask: every candidate is listed.
        forEachCandidate([&](QByteArrayView number) { list(number); });
        return;
    }
    constexpr int Ahead = 64;
    QByteArrayView pending[Ahead];
    bool admitted[Ahead];
    [[maybe_unused]] char held[Ahead][CopyLength > 0 ? CopyLength : 1];
    int count = 0;
    auto drain = [&] {
        seen.admitAll(pending, count, remember, admitted);
        for (int i = 0; i < count; ++i) {
            if (admitted[i])
                list(pending[i]);
        }
        count = 0;
    };
    forEachCandidate([&](QByteArrayView number) {
        if constexpr (CopyLength > 0) {
            std::memcpy(held[count], number.data(), CopyLength);
            number = QByteArrayView(held[count], CopyLength);
        }
        pending[count++] = number;
        if (count == Ahead)
            drain();
    });
    drain();
}
