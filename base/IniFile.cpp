#include "base/IniFile.h"

#include "base/SystemFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <optional>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView trimmedBlanks(QByteArrayView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// ASCII letters compare without case; the two bytes of a GBK character
// compare exactly, since a trail byte may look like an ASCII letter.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto c = static_cast<unsigned char>(a[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

struct Line
{
    qsizetype begin = 0;  // first byte
    qsizetype end = 0;    // one past the last byte before the line break
    qsizetype next = 0;   // first byte of the next line
    enum Kind { Other, Section, Key } kind = Other;
    QByteArrayView name;  // section or key name, trimmed
    QByteArrayView value; // key value, trimmed
};

QList<Line> parse(QByteArrayView text)
{
    QList<Line> lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        // CR LF, LF and a CR alone each end a line: a file whose last line
        // ends in a lone CR must not glue the next key written onto it.
        qsizetype brk = pos;
        while (brk < text.size() && text[brk] != '\n' && text[brk] != '\r')
            ++brk;
        line.end = brk;
        if (brk == text.size())
            line.next = brk;
        else if (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n')
            line.next = brk + 2;
        else
            line.next = brk + 1;
        pos = line.next;

        const QByteArrayView content = trimmedBlanks(text.sliced(line.begin, line.end - line.begin));
        if (content.startsWith('[')) {
            qsizetype close = content.indexOf(']');
            if (close < 0)
                close = content.size();
            line.kind = Line::Section;
            line.name = trimmedBlanks(content.sliced(1, close - 1));
        } else if (!content.isEmpty() && content[0] != ';' && content[0] != '#') {
            const qsizetype eq = content.indexOf('=');
            if (eq > 0) {
                line.kind = Line::Key;
                line.name = trimmedBlanks(content.first(eq));
                line.value = trimmedBlanks(content.sliced(eq + 1));
            }
        }
        lines.append(line);
    }
    return lines;
}

struct Found
{
    qsizetype section = -1; // index of the section's header line
    qsizetype key = -1;     // index of the key's line
    qsizetype lastKey = -1; // index of the section's last key line
};

Found find(const QList<Line> &lines, QByteArrayView section, QByteArrayView key)
{
    Found f;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        if (l.kind == Line::Section) {
            if (f.section >= 0)
                break; // only the first section of that name counts
            if (sameName(l.name, section))
                f.section = i;
        } else if (f.section >= 0 && l.kind == Line::Key) {
            f.lastKey = i;
            if (f.key < 0 && sameName(l.name, key))
                f.key = i;
        }
    }
    return f;
}

// The file's bytes; empty when it does not exist, nothing when it exists
// but cannot be read or is no regular file (a FIFO would hold the reader
// until someone writes to it, a device might never end).
std::optional<QByteArray> load(const QString &path)
{
    QFile file;
    const SystemFile::Opened opened =
        SystemFile::openForReading(file, path, SystemFile::Accept::RegularOnly, QIODevice::Unbuffered);
    if (opened.error == ENOENT || opened.error == ENOTDIR)
        return QByteArray();
    if (!opened.ok())
        return std::nullopt;
    // Read to the end piece by piece, each read checked: readAll() takes a
    // read that fails after the first bytes for the end of the file, and a
    // write would then put that first part in place of the whole file.
    QByteArray text;
    text.reserve(qsizetype(opened.size));
    char piece[1 << 14];
    for (;;) {
        const qint64 got = file.read(piece, sizeof piece);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(piece, qsizetype(got));
    }
}

QByteArrayView unquoted(QByteArrayView v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v;
}

// A name is written only if the reader will find it as itself: a line
// break, an "=" in a key, a "]" in a section name, blanks at either end, or
// a key that would read as a section or a comment would make it another
// name, or none, and could shadow or invent a key.
bool readableName(QByteArrayView name, bool section)
{
    if (name.contains('\r') || name.contains('\n'))
        return false;
    if (!name.isEmpty() && (isBlank(name.front()) || isBlank(name.back())))
        return false;
    if (section)
        return !name.contains(']');
    return !name.isEmpty() && !name.contains('=') && name.front() != '[' && name.front() != ';' &&
           name.front() != '#';
}

// The value as it goes into "key=value": without line breaks, which would
// start lines of their own, and in double quotes where the reader would
// otherwise strip its blanks or its quotes.
QByteArray storedValue(QByteArrayView value)
{
    QByteArray v;
    v.reserve(value.size() + 2);
    for (const char c : value)
        if (c != '\r' && c != '\n')
            v.append(c);
    const bool blankEnds = !v.isEmpty() && (isBlank(v.front()) || isBlank(v.back()));
    const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    if (blankEnds || quoted)
        return '"' + v + '"';
    return v;
}

QByteArray withEntry(const QByteArray &text, QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    const QList<Line> lines = parse(text);
    const Found f = find(lines, section, key);

    const QByteArray entry = key.toByteArray() + '=' + storedValue(value);
    QByteArray out;
    out.reserve(text.size() + entry.size() + section.size() + 8);
    if (f.key >= 0) {
        // The rewritten line is a line of its own to a reader that knows
        // only CR LF: it ends in CR LF, and so does the line before it,
        // whatever ended them before. A lone CR kept at either end would
        // glue the key to its neighbour, and hide it.
        const Line &l = lines[f.key];
        const Line &before = lines[f.key > 0 ? f.key - 1 : 0];
        if (f.key > 0) {
            out.append(text.constData(), before.end);
            out.append("\r\n");
        }
        out.append(entry + "\r\n");
        out.append(text.constData() + l.next, text.size() - l.next);
    } else if (f.section >= 0) {
        // The line the key follows ends in CR LF, whatever ended it before
        // (a lone CR, a lone LF, or nothing at the end of the file): a
        // reader that knows only CR LF would otherwise read the new line as
        // part of it.
        const Line &after = lines[f.lastKey >= 0 ? f.lastKey : f.section];
        out.append(text.constData(), after.end);
        out.append("\r\n");
        out.append(entry + "\r\n");
        out.append(text.constData() + after.next, text.size() - after.next);
    } else {
        // Likewise the file's last line, before the new section.
        out = text;
        if (!out.isEmpty() && !out.endsWith("\r\n")) {
            if (out.endsWith('\n') || out.endsWith('\r'))
                out.chop(1);
            out.append("\r\n");
        }
        out.append('[' + section.toByteArray() + "]\r\n" + entry + "\r\n");
    }
    return out;
}

} // namespace

QByteArray IniFile::valueIn(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                            const QByteArray &defaultValue)
{
    return valuesIn(text, section, {Entry{key.toByteArray(), defaultValue}}).front();
}

QList<QByteArray> IniFile::valuesIn(QByteArrayView text, QByteArrayView section, const QList<Entry> &keys)
{
    const QList<Line> lines = parse(text);
    QList<QByteArray> values;
    values.reserve(keys.size());
    for (const Entry &k : keys) {
        const Found f = find(lines, section, k.key);
        // Cut before copying: a value of many megabytes is never copied whole.
        const QByteArrayView v = f.key >= 0 ? unquoted(lines[f.key].value) : QByteArrayView(k.value);
        values.append(v.first(qMin(v.size(), MaxValueLength)).toByteArray());
    }
    return values;
}

std::optional<QByteArray> IniFile::withEntries(QByteArrayView text, QByteArrayView section,
                                               const QList<Entry> &entries)
{
    if (!readableName(section, true))
        return std::nullopt;
    for (const Entry &e : entries)
        if (!readableName(e.key, false))
            return std::nullopt;
    QByteArray out = text.toByteArray();
    for (const Entry &e : entries)
        out = withEntry(out, section, e.key, e.value);
    return out;
}

QByteArray IniFile::readString(QByteArrayView section, QByteArrayView key, const QByteArray &defaultValue) const
{
    return readStrings(section, {Entry{key.toByteArray(), defaultValue}}).front();
}

QList<QByteArray> IniFile::readStrings(QByteArrayView section, const QList<Entry> &keys) const
{
    // A file that cannot be read reads as no file.
    return valuesIn(load(m_path).value_or(QByteArray()), section, keys);
}

bool IniFile::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    return writeStrings(section, {Entry{key.toByteArray(), value.toByteArray()}});
}

bool IniFile::writeStrings(QByteArrayView section, const QList<Entry> &entries)
{
    const auto loaded = load(m_path);
    if (!loaded)
        return false; // rewriting a file we cannot read would lose its content
    const auto out = withEntries(*loaded, section, entries);
    if (!out)
        return false;

    QSaveFile file(m_path);
    // Unbuffered: a buffered QSaveFile commits even when its last flush fell
    // short (a full disk), leaving a cut file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(*out) != out->size())
        return false;
    return file.commit();
}
