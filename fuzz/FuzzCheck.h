#pragma once
// What the fuzz targets share: a check that stops the run with the failed
// condition (libFuzzer then saves the input), and the input as bytes.
#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                  \
    do {                                                                                                       \
        if (!(condition)) {                                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                 \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (0)

// The input, not copied: valid for the call only.
inline QByteArray fuzzBytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input cut at every `separator`; a trailing separator gives an empty last part.
inline QList<QByteArray> fuzzParts(const QByteArray &input, char separator)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = input.indexOf(separator, start);
        if (at < 0) {
            parts.append(input.mid(start));
            return parts;
        }
        parts.append(input.mid(start, at - start));
        start = at + 1;
    }
}

// The text's CR LF lines, a last line without CR LF included (but no empty
// one after a final CR LF), each cut to `cut` bytes where that is not -1.
inline QList<QByteArray> crlfLines(const QByteArray &text, qsizetype cut = -1)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = text.indexOf("\r\n", start);
        if (at < 0)
            break;
        lines.append(text.mid(start, at - start).left(cut < 0 ? at - start : cut));
        start = at + 2;
    }
    if (start < text.size())
        lines.append(text.mid(start).left(cut < 0 ? text.size() - start : cut));
    return lines;
}
