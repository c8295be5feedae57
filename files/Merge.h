#pragma once
// The data file merge: the lines of several files in one file, sorted by the
// user's collation and without repeats.
#include <QString>
#include <QStringList>

#include <new>

class UserCollation;

struct MergeResult
{
    qsizetype lineCount = 0; // lines written to the output
    // Empty when every source was read; otherwise the message of the source
    // that could not be read. The sources before it were merged.
    QString sourceFailure;
    // False when nothing was written: the merge was cancelled, or a source
    // that could not be read (or one after it) is the output itself, which
    // then keeps what it held.
    bool written = false;
    bool cancelled = false;
};

enum class MergeStage { Reading, Sorting, Writing };

// Watches a merge from another thread: asked often whether to stop, and told
// how far it has come. progress() is called on the merging thread; cancelled()
// on its helper threads too (the merge sorts on both cores), so it must be
// safe to call from any thread.
class MergeObserver
{
public:
    virtual ~MergeObserver() = default;
    virtual bool cancelled() const { return false; }
    // done out of total in this stage (bytes read, a thousandth of the
    // sorting, lines written).
    virtual void progress(MergeStage stage, qint64 done, qint64 total)
    {
        Q_UNUSED(stage);
        Q_UNUSED(done);
        Q_UNUSED(total);
    }
};

// Reads the sources one at a time in the given order, each under the list
// rule of ReadTextLines (CR LF, CR or LF end a line; a NUL ends that file's
// text), so a last line without a break never runs into the next file.
//
// Two lines are repeats only when they are the same line apart from letter
// case (each character's simple case folding; bytes GBK cannot decode must be
// the same bytes); of repeats the first met stays, byte for byte. The output
// holds the remaining lines in the order of the collation, ties between lines
// that are not repeats broken by their bytes, so the order never depends on
// the order of the input, except through which of two repeats is kept. Each
// line is followed by CR LF.
//
// A source that cannot be read ends the reading there and its failure is
// returned; the sources before it are still merged, unless the output is
// that source or one after it: then nothing is written, so no file that was
// to be read is lost. Every source is read before the output is touched, and
// the output is written whole, so it may be one of the sources. A cancelled
// merge leaves the output as it was. Raises "Cannot create file %s" or
// FileWriteError when the output cannot be written; the old output then
// stays as it was. A source that is no regular file (a FIFO, a device, a
// socket, a folder) raises "%s 不是普通文件，不能作为数据文件合并" before anything
// is read (CheckMergeSources), and the output stays as it was.
//
// With nothingReadWritesNothing, a first source that cannot be read leaves
// the output untouched instead of writing it empty (the command-line tool:
// a mistyped name must not empty an existing output). Running out of memory
// while a source is read raises OutOfMemoryReading, naming it; elsewhere
// std::bad_alloc. Either way the output stays as it was.
struct OutOfMemoryReading : std::bad_alloc
{
    explicit OutOfMemoryReading(QString path) : path(std::move(path)) {}
    QString path;
};

MergeResult MergeDataFiles(const QStringList &sources, const QString &output, const UserCollation &collation,
                           MergeObserver *observer = nullptr, bool nothingReadWritesNothing = false);
