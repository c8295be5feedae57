// The settings rules: the integer rule, the tick rule, the file name, and a
// settings file of any content loaded, saved and loaded again.
//
// Input: the settings file's text. Its lines are also given to the integer
// rule, which is checked against a plain 64-bit reading of the same rule.
#include "FuzzCheck.h"
#include "files/Settings.h"

#include <QTemporaryDir>

#include <optional>

namespace {

std::optional<qint32> referenceInteger(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const QByteArray s = text.mid(i);
    const bool dollar = s.startsWith('$');
    if (dollar || s.startsWith("0x") || s.startsWith("0X")) {
        const QByteArray digits = s.mid(dollar ? 1 : 2);
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        quint64 v = 0;
        for (const char c : digits) {
            const int d = QByteArray("0123456789abcdef").indexOf(char(c >= 'A' && c <= 'F' ? c + 32 : c));
            if (d < 0)
                return std::nullopt;
            v = v * 16 + quint64(d);
        }
        return qint32(quint32(v));
    }
    qsizetype k = 0;
    const bool negative = s.startsWith('-');
    if (negative || s.startsWith('+'))
        k = 1;
    if (k == s.size())
        return std::nullopt;
    qint64 v = 0;
    for (; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9')
            return std::nullopt;
        v = v * 10 + (s[k] - '0');
        if (v > (qint64(1) << 40))
            return std::nullopt;
    }
    v = negative ? -v : v;
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return qint32(v);
}

QString settingsPath()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("harvelo.ini"));
}

bool same(const StoredSettings &a, const StoredSettings &b)
{
    return a.filename == b.filename && a.process == b.process && a.quchong == b.quchong &&
           a.autosave == b.autosave && a.speed == b.speed && a.maxpage == b.maxpage && a.host == b.host;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzzBytes(data, size);

    QByteArray unified = input;
    unified.replace('\r', '\n');
    for (const QByteArray &line : fuzzParts(unified, '\n')) {
        const auto expected = referenceInteger(line);
        FUZZ_CHECK(ProfileInteger(line, 5) == expected.value_or(5));
        FUZZ_CHECK(ProfileInteger(line, -77) == expected.value_or(-77));
        // The tick rule looks at the low eight bits only.
        FUZZ_CHECK(ProfileTicked(expected.value_or(0)) == ((quint32(expected.value_or(0)) & 0xFF) != 0));
    }

    const QByteArray name = SettingsFileName(input.left(260));
    FUZZ_CHECK(name.endsWith("ini") && name.size() == qMax<qsizetype>(input.left(260).size() - 3, 0) + 3);
    for (const char c : name)
        FUZZ_CHECK(c < 'A' || c > 'Z');

    // Loaded, saved and loaded again, the settings are what was loaded.
    const QString path = settingsPath();
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(input) == input.size());
    file.close();
    const StoredSettings loaded = ReadSettings(path);
    FUZZ_CHECK(loaded.speed >= 1 && loaded.speed <= 1000);
    FUZZ_CHECK(loaded.maxpage >= 1 && loaded.maxpage <= 76);
    FUZZ_CHECK(loaded.filename.size() <= 2047 && loaded.host.size() <= 2047);
    WriteSettings(path, loaded);
    FUZZ_CHECK(same(ReadSettings(path), loaded));
    return 0;
}
