#include "files/ListJournal.h"

#include "base/SystemFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

constexpr qsizetype NumberLength = 11;

bool isNumber(QByteArrayView field)
{
    if (field.size() != NumberLength)
        return false;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A last line without its line end that could be the start of a number:
// the system took only part of the last write.
bool isTornNumber(QByteArrayView tail)
{
    const qsizetype tab = tail.indexOf('\t');
    if (tab >= 0)
        return isNumber(tail.first(tab)); // cut among the fields after the number
    if (tail.endsWith('\r'))
        return isNumber(tail.chopped(1)); // cut between CR and LF
    if (tail.size() > NumberLength)
        return false;
    for (const char c : tail) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Keyword and address go between tabs and inside one line.
void appendEscaped(QByteArray &out, QByteArrayView field)
{
    for (const char c : field) {
        switch (c) {
        case '\\': out.append("\\\\", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\n': out.append("\\n", 2); break;
        default: out.append(c);
        }
    }
}

QByteArray unescaped(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\' || i + 1 == field.size()) {
            out.append(c);
            continue;
        }
        switch (field[i + 1]) {
        case '\\': out.append('\\'); break;
        case 't': out.append('\t'); break;
        case 'r': out.append('\r'); break;
        case 'n': out.append('\n'); break;
        default: out.append(c); continue; // not one of ours: the backslash as it stands
        }
        ++i;
    }
    return out;
}

// What follows a number in its line: the source's fields, each after a tab.
QByteArray sourceFields(const NumberSource &source)
{
    if (!source.isKnown())
        return {};
    QByteArray fields;
    fields.append('\t');
    appendEscaped(fields, source.keyword);
    fields.append('\t');
    fields.append(QByteArray::number(source.page));
    fields.append('\t');
    appendEscaped(fields, source.address);
    fields.append('\t');
    fields.append(FoundTimeText(source.foundAt));
    return fields;
}

// The source after a number's tab: keyword, page and address at least; a
// time that does not read is left unknown, fields after it are passed over
// (a later version's). Unknown when the fields do not read.
NumberSource parseSource(QByteArrayView fields)
{
    NumberSource source;
    QByteArrayView parts[4];
    int count = 0;
    qsizetype start = 0;
    while (count < 4) {
        const qsizetype tab = fields.indexOf('\t', start);
        parts[count++] = tab < 0 ? fields.sliced(start) : fields.sliced(start, tab - start);
        if (tab < 0)
            break;
        start = tab + 1;
    }
    if (count < 3)
        return {};
    // A page is a run of digits without a leading zero, small enough that
    // its offset is a number too.
    const QByteArrayView page = parts[1];
    if (page.isEmpty() || page.size() > 7 || page[0] == '0')
        return {};
    for (const char c : page)
        if (c < '0' || c > '9')
            return {};
    source.keyword = unescaped(parts[0]);
    source.page = page.toInt();
    source.address = unescaped(parts[2]);
    if (count == 4)
        source.foundAt = ParseFoundTime(parts[3]);
    return source;
}

// A name beside the journal that is not taken yet, for its damaged copy.
QString freeDamagedCopyName(const QString &journal)
{
    QString stem = journal;
    if (stem.endsWith(QLatin1String(".txt")))
        stem.chop(4);
    for (int n = 1;; ++n) {
        const QString name = stem + QStringLiteral("-damaged") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n))
                             + QStringLiteral(".txt");
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

} // namespace

qsizetype JournalReader::read(QByteArrayView bytes)
{
    // What was used before is whole lines, and `bytes` follows it.
    const qint64 before = m_wholeBytes;
    qsizetype start = 0;
    while (!damaged() && start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            // A line not ended yet: damage already when its start cannot
            // be a number, so that a line of gigabytes is not waited for.
            const QByteArrayView rest = bytes.sliced(start);
            const qsizetype head = std::min(rest.size(), NumberLength + 1);
            bool possible = true;
            for (qsizetype i = 0; i < head && possible; ++i)
                possible = i < NumberLength ? rest[i] >= '0' && rest[i] <= '9' : rest[i] == '\t' || rest[i] == '\r';
            if (!possible) {
                m_damagedLine = m_line + 1;
                m_onlyTornTail = false;
            }
            break;
        }
        ++m_line;
        QByteArrayView text = bytes.sliced(start, end - start);
        if (text.endsWith('\r'))
            text.chop(1);
        const qsizetype tab = text.indexOf('\t');
        const QByteArrayView field = tab < 0 ? text : text.first(tab);
        if (!isNumber(field)) {
            m_damagedLine = m_line;
            break;
        }
        m_numbers.append(field.data(), field.size());
        // The lines of a page carry the same fields: read once a page.
        const QByteArrayView fields = tab < 0 ? QByteArrayView() : text.sliced(tab + 1);
        if (m_count > 0 && (fields == m_lastFields || fields == "=")) {
            if (m_sources.rowCount() > 0)
                m_sources.lengthenLast(1);
            else
                m_sources.append(1, m_lastSource);
        } else {
            m_lastFields = fields.toByteArray();
            m_lastSource = parseSource(fields);
            m_sources.append(1, m_lastSource);
        }
        ++m_count;
        start = end + 1;
        m_wholeBytes = before + start;
    }
    return start;
}

void JournalReader::finish(QByteArrayView tail)
{
    if (damaged() || tail.isEmpty())
        return;
    m_damagedLine = m_line + 1;
    m_onlyTornTail = isTornNumber(tail);
}

JournalContents ParseJournal(QByteArrayView bytes)
{
    JournalReader reader;
    const qsizetype used = reader.read(bytes);
    reader.finish(bytes.sliced(used));
    JournalContents contents;
    const QByteArray packed = reader.takeNumbers();
    contents.numbers.reserve(packed.size() / JournalReader::NumberLength);
    for (qsizetype at = 0; at < packed.size(); at += JournalReader::NumberLength)
        contents.numbers.append(packed.mid(at, JournalReader::NumberLength));
    contents.sources = reader.takeSources();
    contents.wholeBytes = reader.wholeBytes();
    contents.damagedLine = reader.damagedLine();
    contents.onlyTornTail = reader.onlyTornTail();
    return contents;
}

QByteArray JournalLines(const QList<QByteArray> &numbers, const NumberSource &source)
{
    const QByteArray fields = sourceFields(source);
    QByteArray lines;
    qsizetype size = 0;
    for (const QByteArray &number : numbers)
        size += number.size() + 4;
    size += fields.size();
    lines.reserve(size);
    // The page's first line carries the source, the others say "the same"
    // in two bytes: a page is one write, so a line of "=" never outlives
    // the line it points back to, and a million numbers do not repeat a
    // keyword and an address a million times on the disk.
    bool first = true;
    for (const QByteArray &number : numbers) {
        lines.append(number);
        if (first || fields.isEmpty())
            lines.append(fields);
        else
            lines.append("\t=", 2);
        lines.append("\r\n", 2);
        first = false;
    }
    return lines;
}

QByteArray ListJournalFileName(QByteArrayView settingsFileName)
{
    QByteArray stem = settingsFileName.toByteArray();
    if (stem.endsWith(".ini"))
        stem.chop(4);
    return stem + "-journal.txt";
}

ListJournal::ListJournal(QString path) : m_path(std::move(path))
{
    // Until the journal has been read, its length is unknown, and what is
    // written goes after whatever it holds.
    m_size = -1;
}

void ListJournal::keepBesideAnythingForeign()
{
    const SystemFile::Entry entry = SystemFile::lookAt(m_path);
    if (entry.isOwnRegularOrMissing() || entry.error != 0)
        return;
    m_displacedFrom = m_path;
    m_foundThere = SystemFile::foreignText(entry);
    QString stem = m_path;
    if (stem.endsWith(QLatin1String(".txt")))
        stem.chop(4);
    for (int n = 2; n <= 9; ++n) {
        const QString beside = stem + QStringLiteral("-%1.txt").arg(n);
        if (SystemFile::lookAt(beside).isOwnRegularOrMissing()) {
            m_path = beside;
            return;
        }
    }
}

ListJournal::Recovery ListJournal::recover()
{
    QByteArray packed;
    NumberSources sources;
    Recovery recovery = recover([&](QByteArray numbers, NumberSources batchSources, qint64, qint64) {
        packed.append(numbers);
        for (qint32 run = 0; run < batchSources.runCount(); ++run)
            sources.append(batchSources.runEndRow(run) - batchSources.runFirstRow(run), batchSources.runSource(run));
    });
    recovery.numbers.reserve(packed.size() / JournalReader::NumberLength);
    for (qsizetype at = 0; at < packed.size(); at += JournalReader::NumberLength)
        recovery.numbers.append(packed.mid(at, JournalReader::NumberLength));
    recovery.sources = std::move(sources);
    return recovery;
}

namespace {

// Copies the file's bytes from `from` on into a new file `copy`, a piece at a time.
bool copyFrom(QFile &file, qint64 from, const QString &copy)
{
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // Only a copy of its own making is taken back when it fails.
    const auto fail = [&out] {
        out.remove();
        return false;
    };
    if (!file.seek(from))
        return fail();
    QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0)
            return fail();
        if (got == 0)
            break;
        if (out.write(piece.constData(), got) != got)
            return fail();
    }
    return SystemFile::syncData(out) || fail();
}

} // namespace

ListJournal::Recovery ListJournal::recover(const Take &take, const std::atomic<bool> *cancel)
{
    Recovery recovery;
    keepBesideAnythingForeign();
    QFile file;
    const SystemFile::Opened opened = SystemFile::openForReading(file, m_path, SystemFile::Accept::RegularOnly);
    if (!opened.ok()) {
        if (!opened.regular) {
            // A device or a pipe keeps no list; writes to it say what they meet.
            m_size = -1;
        } else if (opened.error == ENOENT) {
            m_size = 0;
        } else {
            recovery.error = file.errorString();
            m_size = -1;
        }
        return recovery;
    }

    JournalReader reader;
    QByteArray buffer;
    qsizetype held = 0; // bytes of `buffer` not used yet: a line still being read
    qint64 bytesRead = 0;
    const qint64 size = opened.size;
    for (;;) {
        if (cancel && cancel->load())
            return recovery; // left as it is, m_size unknown: the program is ending
        if (buffer.size() < held + PieceBytes)
            buffer.resize(held + PieceBytes);
        const qint64 got = file.read(buffer.data() + held, PieceBytes);
        if (got < 0) {
            recovery.error = file.errorString();
            m_size = -1;
            return recovery;
        }
        bytesRead += got;
        const QByteArrayView bytes(buffer.constData(), held + qsizetype(got));
        const qsizetype used = got == 0 ? 0 : reader.read(bytes);
        held = bytes.size() - used;
        if (held > 0 && used > 0)
            std::memmove(buffer.data(), buffer.constData() + used, std::size_t(held));
        if (reader.pendingCount() > 0)
            take(reader.takeNumbers(), reader.takeSources(), bytesRead, std::max(size, bytesRead));
        if (got == 0 || reader.damaged()) {
            if (got == 0)
                reader.finish(QByteArrayView(buffer.constData(), held));
            break;
        }
    }
    const qint64 fileSize = reader.damaged() ? std::max(size, bytesRead) : bytesRead;
    buffer = {};
    recovery.damagedLine = reader.damagedLine();
    m_size = fileSize;
    if (reader.damagedLine() == 0) {
        file.close();
        return recovery;
    }

    // Damage past a torn last line may hide numbers after it: the journal is
    // kept as it was before it is cut, for a person to look at. A journal
    // too big to copy keeps what comes from the damage on, which is all the
    // cut takes away.
    if (!reader.onlyTornTail()) {
        const QString copy = freeDamagedCopyName(m_path);
        const bool whole = fileSize <= WholeCopyLimit;
        if (!copyFrom(file, whole ? 0 : reader.wholeBytes(), copy)) {
            recovery.error = QStringLiteral("Cannot create file %1").arg(copy);
            return recovery; // left as it is; later lines go after the damage
        }
        recovery.damagedCopy = copy;
        recovery.damagedCopyIsPart = !whole;
    }
    file.close();
    QFile mend;
    if (!SystemFile::openOwnRegular(mend, m_path) || !mend.resize(reader.wholeBytes()) || !SystemFile::syncData(mend)) {
        recovery.error = mend.errorString();
        return recovery;
    }
    m_size = reader.wholeBytes();
    return recovery;
}

bool ListJournal::append(const QList<QByteArray> &numbers, const NumberSource &source)
{
    return appendLines(JournalLines(numbers, source));
}

bool ListJournal::appendLines(const QByteArray &lines)
{
    m_pending.append(lines);
    return writePending();
}

bool ListJournal::writePending()
{
    if (m_pending.isEmpty())
        return true;
    // Only a regular file of the user's own, never through a link: a link
    // here would have the numbers cut or write whatever it points at, and a
    // FIFO would hold the window in write() until someone reads it. Opened
    // without waiting and refused unless regular, nothing here can block.
    bool created = false;
    QString problem;
    QFile file;
    if (!SystemFile::openOwnRegular(file, m_path, &created, &problem)) {
        m_error = problem.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno))
                                    : QStringLiteral("%1 是%2，不是普通文件").arg(m_path, problem);
        return false;
    }
    const bool existed = !created;
    // A file made here lasts a power cut once its folder's entry does: owed
    // until a sync of the folder succeeds, also when this write fails and
    // the next one finds the file there.
    m_folderEntryOwed = m_folderEntryOwed || !existed;
    // What a failed write may have left after the whole lines goes first.
    const qint64 onDisk = file.size();
    if (m_size < 0 || onDisk < m_size) {
        m_size = onDisk;
    } else if (onDisk > m_size && !file.resize(m_size)) {
        m_error = file.errorString();
        return false;
    }
    const bool written = file.seek(m_size) && file.write(m_pending) == m_pending.size()
                         && SystemFile::syncData(file);
    if (!written) {
        m_error = file.errorString();
        if (m_error.isEmpty() || file.error() == QFileDevice::NoError)
            m_error = QStringLiteral("Unable to write to %1").arg(m_path);
        file.resize(m_size);
        return false;
    }
    m_size += m_pending.size();
    m_pending.clear();
    // The lines stay where a folder cannot be synced (some never can): cut,
    // they would be lost to a mere crash too. The failure is told all the
    // same, and the sync tried again with the next page.
    if (m_folderEntryOwed && !SystemFile::syncFolder(QFileInfo(m_path).absolutePath())) {
        m_error = QStringLiteral("Unable to write to %1").arg(m_path);
        return false;
    }
    m_folderEntryOwed = false;
    m_error.clear();
    return true;
}

bool ListJournal::clear()
{
    m_pending.clear();
    if (m_size == 0 && !QFileInfo::exists(m_path))
        return true;
    QFile file;
    QString problem;
    if (!SystemFile::openOwnRegular(file, m_path, nullptr, &problem) || !file.resize(0)
        || !SystemFile::syncData(file)) {
        m_error = problem.isEmpty() ? file.errorString() : QStringLiteral("%1 是%2，不是普通文件").arg(m_path, problem);
        return false;
    }
    m_size = 0;
    m_error.clear();
    return true;
}

bool ListJournal::discard()
{
    m_pending.clear();
    // Only the journal itself goes: whatever else came to stand in its name
    // is not the program's to remove.
    const SystemFile::Entry entry = SystemFile::lookAt(m_path);
    if (entry.kind == SystemFile::Kind::Missing || !entry.isOwnRegularOrMissing())
        return true;
    QFile file(m_path);
    if (file.remove()) {
        SystemFile::syncFolder(QFileInfo(m_path).absolutePath());
        m_size = 0;
        return true;
    }
    // A folder that lets nothing go: an empty journal is a clean end too.
    return clear();
}
