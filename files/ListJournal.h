#pragma once
// The journal of the result list: every number the list shows, in the
// list's order, in a file beside the settings file. A page's numbers are
// written through to the disk in one write before the run asks for the next
// page, so a crash, a kill or a power cut costs at most the page in hand.
// A 退出 removes the file; a journal found at start-up is a list that never
// reached a 退出, and it comes back.
//
// The file is GBK text a person can read: one number a line, each line
// ended by CR LF. A line may carry more after a tab; the reader takes the
// number before the first tab, so later versions can add fields to a line
// without a new format. After the number come where it was found: the
// keyword, the page (1-based), the page's address and the time it was
// listed ("yyyy-MM-dd HH:mm:ss", local), each after a tab; a backslash, a
// tab, CR or LF inside the keyword or the address is written as \\, \t, \r
// or \n. The page's other lines carry "=" instead: the same source as the
// line before. A line of a number alone (a journal of an older version)
// gives a number without a source, and so does a line whose source fields
// do not read: the number is never dropped for them.
#include "files/NumberSources.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <utility>

// What a journal's bytes hold.
struct JournalContents
{
    QList<QByteArray> numbers; // every whole number before the damage, in order
    NumberSources sources;     // where each of them was found
    qint64 wholeBytes = 0;     // where the last whole line read ends
    qint64 damagedLine = 0;    // 1-based line where the damage begins; 0: none
    // The damage is only a last line without its line end whose bytes are
    // the beginning of a number: a write the system cut short.
    bool onlyTornTail = false;
};

// Reads lines (ended by LF, with or without CR before it) up to the first
// line that is not a number: anything other than 11 ASCII digits before the
// line's first tab, or the end of the bytes without a line end.
JournalContents ParseJournal(QByteArrayView bytes);

// Reads a journal piece by piece as it comes from the disk, so that a
// journal of gigabytes is never held whole: each piece's whole lines are
// read, and a line cut by the piece's end waits for the next piece. The
// numbers come out laid end to end, 11 bytes each, with their sources row
// for row, and are taken a batch at a time.
class JournalReader
{
public:
    static constexpr qsizetype NumberLength = 11;

    // Reads the whole lines of `bytes`, which follow the bytes read before;
    // returns how many bytes it used (the rest is a line not ended yet, to
    // be given again with what follows it). Nothing is read once damage is
    // met: damaged() says so.
    qsizetype read(QByteArrayView bytes);
    // The end of the journal: `tail` is what read() left unused.
    void finish(QByteArrayView tail);
    bool damaged() const { return m_damagedLine > 0; }

    // The numbers read since the last take, and their sources.
    QByteArray takeNumbers() { return std::exchange(m_numbers, {}); }
    NumberSources takeSources() { return std::exchange(m_sources, {}); }
    qsizetype pendingCount() const { return m_numbers.size() / NumberLength; }

    qint64 numberCount() const { return m_count; }
    qint64 wholeBytes() const { return m_wholeBytes; }
    qint64 damagedLine() const { return m_damagedLine; }
    bool onlyTornTail() const { return m_onlyTornTail; }

private:
    QByteArray m_numbers;
    NumberSources m_sources;
    QByteArray m_lastFields; // the fields of the line before, for the page's other lines
    NumberSource m_lastSource;
    qint64 m_count = 0;
    qint64 m_line = 0;
    qint64 m_wholeBytes = 0;
    qint64 m_damagedLine = 0;
    bool m_onlyTornTail = false;
};

// The journal's lines for `numbers`, found at `source` (none: the numbers
// alone), each followed by CR LF.
QByteArray JournalLines(const QList<QByteArray> &numbers, const NumberSource &source = {});

// The journal's file name beside a settings file: "harvelo.ini" gives
// "harvelo-journal.txt"; a name without ".ini" keeps its whole self.
QByteArray ListJournalFileName(QByteArrayView settingsFileName);

class ListJournal
{
public:
    explicit ListJournal(QString path);

    // Where the journal is kept: its own name, or, when something other
    // than a regular file of the user's own stands there, the first free
    // name beside it (see recover()).
    const QString &path() const { return m_path; }
    // The name asked for when something else stood there, and what it was
    // ("符号链接", "命名管道", "其他用户的普通文件"); both empty otherwise.
    const QString &displacedFrom() const { return m_displacedFrom; }
    const QString &foundThere() const { return m_foundThere; }

    // What the last end that was not a clean one left behind.
    struct Recovery
    {
        QList<QByteArray> numbers;
        NumberSources sources;
        qint64 damagedLine = 0; // 1-based; 0: the journal was whole
        QString damagedCopy;    // where the damaged journal was kept as it was; empty: not kept
        QString error;          // the journal could not be read or mended; empty when it could
        // The copy holds the damaged part only, from the damaged line on
        // (a journal too big to copy whole; the lines before it stay in
        // the journal itself).
        bool damagedCopyIsPart = false;
    };
    // Reads the journal and mends it: damage is cut off (a journal that holds
    // more than a torn last line is first copied aside whole, so that
    // nothing after the damage is thrown away), so that later lines follow
    // whole ones.
    //
    // A link (even to a file of the user's own), a pipe, a device, a folder
    // or another user's file in the journal's name is never opened, written,
    // cut or removed: the journal is kept under the first name beside it
    // that is free or a journal of the user's own ("…-journal-2.txt", the one
    // an earlier start kept there, which comes back), and displacedFrom()
    // says so. With no such name left, nothing is restored and every write
    // fails, saying what stands in the name.
    Recovery recover();

    // The same, a piece at a time, for a journal that may be too big to be
    // read at once: `take` is handed the numbers read so far in a batch
    // (packed as JournalReader gives them) with their sources, the bytes
    // read and the file's size, and Recovery::numbers stays empty. When
    // `cancel` is set on the way the journal is left as it is.
    using Take = std::function<void(QByteArray packed, NumberSources sources, qint64 bytesRead, qint64 size)>;
    Recovery recover(const Take &take, const std::atomic<bool> *cancel = nullptr);

    // A damaged journal bigger than this keeps only its damaged part in the
    // copy beside it: a copy of gigabytes would double what the disk holds.
    static constexpr qint64 WholeCopyLimit = qint64(64) << 20;
    // recover() reads a piece of a megabyte at a time: a batch (some 30,000
    // numbers) the window lists in a few milliseconds, and a journal of
    // gigabytes is never held whole.
    static constexpr qsizetype PieceBytes = qsizetype(1) << 20;

    // Journals `numbers`, found at `source`, after everything journaled so
    // far: one write, then synced to the disk. On failure the numbers are kept and go out, in
    // order, ahead of the next append; the file is cut back to its whole
    // lines. Returns false then, with errorString() saying why.
    bool append(const QList<QByteArray> &numbers, const NumberSource &source = {});
    // The same for lines made by JournalLines.
    bool appendLines(const QByteArray &lines);
    // The list was emptied: so is the journal, and whatever was waiting to
    // be written is dropped.
    bool clear();
    // A clean end of the program: the journal goes.
    bool discard();

    QString errorString() const { return m_error; }
    // Bytes of numbers the disk has not taken yet.
    qsizetype pendingBytes() const { return m_pending.size(); }

private:
    bool writePending();
    void keepBesideAnythingForeign();

    QString m_path;
    QString m_displacedFrom;
    QString m_foundThere;
    qint64 m_size = 0;     // the file's bytes known to be whole lines on the disk
    QByteArray m_pending;  // lines not on the disk yet
    bool m_folderEntryOwed = false; // made the file; its folder not synced since
    QString m_error;
};
