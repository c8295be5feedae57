#include "files/Settings.h"

#include "base/AnsiText.h"
#include "base/Error.h"
#include "base/IniFile.h"

#include <QDir>
#include <QtGlobal>

namespace {
constexpr char Section[] = "config";
constexpr char HomeColumnKey[] = "guishudi";
constexpr char CompleteRecognitionKey[] = "quanmian";
constexpr char CarrierColumnKey[] = "yunyingshang";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

// Lowers ASCII letters only, then swaps the last three bytes for "ini": "Tool.EXE" becomes
// "tool.ini". The name must therefore end in a three-letter extension.
QByteArray SettingsFileName(const QByteArray &exeFileName)
{
    QByteArray name = exeFileName;
    for (char &c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    name.chop(3);
    return name + "ini";
}

// Skips leading spaces only; a trailing space or other stray character gives defaultValue. A sign
// is accepted before decimal digits but not before a hex prefix.
qint32 ProfileInteger(QByteArrayView text, qint32 defaultValue)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const QByteArrayView s = text.sliced(i);

    qsizetype digitsFrom = -1;
    if (s.startsWith('$'))
        digitsFrom = 1;
    else if (s.startsWith("0x") || s.startsWith("0X"))
        digitsFrom = 2;
    if (digitsFrom > 0) {
        const qsizetype digits = s.size() - digitsFrom;
        // Eight hex digits fill 32 bits, so the shifts below can't push any out.
        if (digits < 1 || digits > 8)
            return defaultValue;
        quint32 pattern = 0;
        for (qsizetype k = digitsFrom; k < s.size(); ++k) {
            const int d = hexDigit(s[k]);
            if (d < 0)
                return defaultValue;
            pattern = pattern << 4 | quint32(d);
        }
        // The bits are reinterpreted as signed: "$FFFFFFFF" gives -1.
        return qint32(pattern);
    }

    qsizetype k = 0;
    const bool negative = s.startsWith('-');
    if (negative || s.startsWith('+'))
        k = 1;
    // Catches empty text and a lone sign.
    if (k == s.size())
        return defaultValue;
    qint64 value = 0;
    for (; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9')
            return defaultValue;
        value = value * 10 + (s[k] - '0');
        // Stopping here keeps long input from overflowing value. 2147483648 itself must pass,
        // since negated it is the valid minimum; without a minus the range check below rejects it.
        if (value > qint64(1) << 31)
            return defaultValue;
    }
    if (negative)
        value = -value;
    if (value < qint64(INT32_MIN) || value > qint64(INT32_MAX))
        return defaultValue;
    return qint32(value);
}

StoredSettings ReadSettings(const QString &path)
{
    StoredSettings s;
    const QList<QByteArray> v = IniFile(path).readStrings(Section, {
        {"filename", QByteArray()},
        {"process", QByteArray()},
        {"quchong", QByteArray()},
        {"autosave", QByteArray()},
        {"speed", QByteArray()},
        {"maxpage", QByteArray()},
        {"host", s.host},
    });
    // The indexes follow the key order in the list above, so both must change together.
    s.filename = v[0];
    s.process = ProfileInteger(v[1], s.process);
    s.quchong = ProfileTicked(ProfileInteger(v[2], 0));
    s.autosave = ProfileTicked(ProfileInteger(v[3], 0));
    // Out-of-range numbers are clamped, not replaced by the default: 5000 becomes 1000.
    s.speed = qBound(1, ProfileInteger(v[4], s.speed), 1000);
    s.maxpage = qBound(1, ProfileInteger(v[5], s.maxpage), 76);
    s.host = v[6];
    return s;
}

void WriteSettings(const QString &path, const StoredSettings &s)
{
    // One whole-file write for all six keys: a crash or a full disk leaves
    // the old settings or the new ones, never a mix of both.
    const bool written = IniFile(path).writeStrings(Section, {
        {"filename", s.filename},
        {"process", QByteArray::number(s.process)},
        {"quchong", s.quchong ? "1" : "0"},
        {"autosave", s.autosave ? "1" : "0"},
        {"speed", QByteArray::number(s.speed)},
        {"maxpage", QByteArray::number(s.maxpage)},
    });
    if (!written)
        throw HarveloError(Ansi::ascii("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}

bool ReadHomeColumnShown(const QString &path)
{
    return ProfileTicked(ProfileInteger(IniFile(path).readString(Section, HomeColumnKey, "1"), 1));
}

void WriteHomeColumnShown(const QString &path, bool shown)
{
    if (!IniFile(path).writeString(Section, HomeColumnKey, shown ? "1" : "0"))
        throw HarveloError(Ansi::ascii("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}

bool ReadCompleteRecognition(const QString &path)
{
    return ProfileTicked(ProfileInteger(IniFile(path).readString(Section, CompleteRecognitionKey, "0"), 0));
}

void WriteCompleteRecognition(const QString &path, bool complete)
{
    if (!IniFile(path).writeString(Section, CompleteRecognitionKey, complete ? "1" : "0"))
        throw HarveloError(Ansi::ascii("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}

namespace {
constexpr char ExclusionCountKey[] = "paichu";
// Enough for any list a person keeps; a damaged count reads no further.
constexpr qint32 MaxExclusionFiles = 1000;
}

QStringList ReadExclusionFileList(const QString &path)
{
    const IniFile file(path);
    const qint32 count = qBound(0, ProfileInteger(file.readString(Section, ExclusionCountKey, "0"), 0), MaxExclusionFiles);
    QList<IniFile::Entry> keys;
    for (qint32 i = 1; i <= count; ++i)
        keys.append({ExclusionCountKey + QByteArray::number(i), QByteArray()});
    QStringList files;
    for (const QByteArray &value : file.readStrings(Section, keys))
        if (!value.isEmpty())
            files.append(Ansi::toUnicode(value));
    return files;
}

void WriteExclusionFileList(const QString &path, const QStringList &files)
{
    QList<IniFile::Entry> entries{{ExclusionCountKey, QByteArray::number(files.size())}};
    for (qsizetype i = 0; i < files.size(); ++i) {
        QByteArray value = Ansi::fromUnicode(files.at(i));
        value.replace('\r', QByteArray()).replace('\n', QByteArray());
        entries.append({ExclusionCountKey + QByteArray::number(i + 1), value});
    }
    if (!IniFile(path).writeStrings(Section, entries))
        throw HarveloError(Ansi::ascii("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}

bool ReadCarrierColumnShown(const QString &path)
{
    return ProfileTicked(ProfileInteger(IniFile(path).readString(Section, CarrierColumnKey, "1"), 1));
}

void WriteCarrierColumnShown(const QString &path, bool shown)
{
    if (!IniFile(path).writeString(Section, CarrierColumnKey, shown ? "1" : "0"))
        throw HarveloError(Ansi::ascii("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}
