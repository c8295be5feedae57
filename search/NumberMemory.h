#pragma once
// The remembered numbers that suppress repeats. It keeps the numbers in the
// order they were first remembered (that order is what the program shows and
// reasons about), and answers "seen before?" without walking the list, so a
// page costs the same with a million remembered numbers as with none.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class NumberMemory
{
public:
    bool contains(QByteArrayView number) const;
    void append(const QByteArray &number);
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The remembered numbers, oldest first.
    QList<QByteArray> toList() const;

private:
    // (members chosen by the implementation)
};
