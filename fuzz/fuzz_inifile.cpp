// The INI file's reader and writer on any text and any names and values.
//
// Input: the file's text, then NUL, the section, then NUL-separated keys and
// values (key, value, key, value ...). Checked: reading never fails and cuts
// values to 2047 bytes; a write accepted reads back, each key its last value
// less CR and LF; every other key reads as before (a value cannot make, change
// or hide one); writing the same again changes nothing; the program's own
// section and keys are never refused.
#include "FuzzCheck.h"
#include "base/IniFile.h"

namespace {

constexpr char Default[] = "\x01<default>";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimmed(QByteArray s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// Names as the reader compares them, written out again here: ASCII letters
// without case, the two bytes of a GBK character exactly.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto c = static_cast<unsigned char>(a[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < a.size()) {
            if (a.mid(i, 2) != b.mid(i, 2))
                return false;
            ++i;
            continue;
        }
        const auto lower = [](char x) { return x >= 'A' && x <= 'Z' ? char(x + 32) : x; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Candidate names: whatever looks like a section header or a key in any
// line of the text or of a value, so an injected key would be probed.
void collectNames(const QByteArray &text, QList<QByteArray> &sections, QList<QByteArray> &keys)
{
    QByteArray unified = text;
    unified.replace('\r', '\n');
    for (const QByteArray &raw : fuzzParts(unified, '\n')) {
        const QByteArray line = trimmed(raw);
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            sections.append(trimmed(line.mid(1, close < 0 ? -1 : close - 1)));
        } else if (const qsizetype eq = line.indexOf('='); eq > 0) {
            keys.append(trimmed(line.left(eq)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts = fuzzParts(fuzzBytes(data, size), '\0');
    const QByteArray text = parts[0];
    const QByteArray section = parts.value(1, "config");
    QList<IniFile::Entry> entries;
    for (qsizetype i = 2; i + 1 < parts.size() && entries.size() < 8; i += 2)
        entries.append({parts[i], parts[i + 1]});

    QList<QByteArray> sections{section, "config"};
    QList<QByteArray> keys{"filename", "host", "speed"};
    for (const IniFile::Entry &e : entries)
        keys.append(e.key);
    collectNames(text, sections, keys);
    for (const IniFile::Entry &e : entries)
        collectNames(e.value, sections, keys);
    sections = sections.mid(0, 8);
    keys = keys.mid(0, 24);

    for (const QByteArray &s : sections) {
        QList<IniFile::Entry> lookups;
        for (const QByteArray &k : keys) {
            FUZZ_CHECK(IniFile::valueIn(text, s, k, Default).size() <= IniFile::MaxValueLength);
            lookups.append({k, Default});
        }
        // All keys from one pass read as each key by itself.
        const QList<QByteArray> together = IniFile::valuesIn(text, s, lookups);
        FUZZ_CHECK(together.size() == keys.size());
        for (qsizetype i = 0; i < keys.size(); ++i)
            FUZZ_CHECK(together[i] == IniFile::valueIn(text, s, keys[i], Default));
    }

    // The program's own names are always written.
    FUZZ_CHECK(IniFile::withEntries(text, "config", {{"filename", parts.value(2)}, {"maxpage", "76"}}));

    const auto out = IniFile::withEntries(text, section, entries);
    if (!out)
        return 0;

    for (qsizetype i = 0; i < entries.size(); ++i) {
        bool overwritten = false; // a later entry of the same name wins
        for (qsizetype j = i + 1; j < entries.size(); ++j)
            overwritten = overwritten || sameName(entries[i].key, entries[j].key);
        if (overwritten)
            continue;
        QByteArray expected = entries[i].value;
        expected.replace('\r', QByteArray()).replace('\n', QByteArray());
        expected.truncate(IniFile::MaxValueLength);
        FUZZ_CHECK(IniFile::valueIn(*out, section, entries[i].key, Default) == expected);
    }

    for (const QByteArray &s : sections) {
        for (const QByteArray &k : keys) {
            bool written = false;
            for (const IniFile::Entry &e : entries)
                written = written || (sameName(s, section) && sameName(k, e.key));
            if (!written)
                FUZZ_CHECK(IniFile::valueIn(*out, s, k, Default) == IniFile::valueIn(text, s, k, Default));
        }
    }

    const auto again = IniFile::withEntries(*out, section, entries);
    FUZZ_CHECK(again && *again == *out);
    return 0;
}
