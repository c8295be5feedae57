// Input for bench/merge_bench.sh: the same files on every run.
//
//   merge_bench numbers DIR [LINES]   LINES eleven-digit mobile numbers (default
//                                     10,000,000) with repeats, in DIR/numbers1..4.txt
//   merge_bench tel DIR [LINES]       the same numbers as "tel:" links, in DIR/tel1..4.txt
//   merge_bench radix OUTPUT FILE...  the plain way to merge files of numbers, for
//                                     comparison: read them whole, parse each line's
//                                     value, one thread, an LSD radix sort, repeats
//                                     dropped, CR LF lines written
//   merge_bench mixed DIR [LINES]     LINES mixed lines (default 1,000,000): GBK
//                                     Chinese words, Latin words in both cases,
//                                     digits, in DIR/mixed1..2.txt
//   merge_bench text DIR [LINES]      LINES text lines (default 5,000,000), one in
//                                     five a repeat of an earlier one, half of
//                                     those in other letter case, in DIR/text1..2.txt
#include "base/AnsiText.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

bool writeFiles(const QString &dir, const char *stem, int files, qint64 lines,
                const std::function<void(QByteArray &)> &appendLine)
{
    for (int f = 0; f < files; ++f) {
        QFile file(dir + QStringLiteral("/%1%2.txt").arg(QLatin1String(stem)).arg(f + 1));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return false;
        }
        QByteArray block;
        const qint64 count = lines / files + (f < lines % files ? 1 : 0);
        for (qint64 i = 0; i < count; ++i) {
            appendLine(block);
            block.append("\r\n", 2);
            if (block.size() > (1 << 20)) {
                file.write(block);
                block.clear();
            }
        }
        file.write(block);
        if (!file.flush())
            return false;
    }
    return true;
}

// The words the text lines are made of: sixteen Chinese ones, in GBK, and
// ten Latin ones.
QList<QByteArray> chineseWords()
{
    QList<QByteArray> words;
    for (const char16_t *w : {u"广州", u"服装", u"北京", u"上海", u"深圳", u"批发", u"市场", u"电子", u"五金",
                               u"家具", u"建材", u"物流", u"酒店", u"装修", u"公司", u"工厂"})
        words.append(Ansi::fromUnicode(QStringView(w)));
    return words;
}

QList<QByteArray> latinWords()
{
    return {"Shop", "Trade", "Mall", "Guangzhou", "Textile", "Logistics", "Hotel", "Factory", "Electronics", "Market"};
}

// The yardstick for the merge of numbers: what a plain program does with a
// file of numbers that all have 11 digits, on one core.
int radixMerge(const char *output, char *const *files, int fileCount)
{
    std::vector<quint64> values;
    std::vector<char> text;
    for (int f = 0; f < fileCount; ++f) {
        std::FILE *in = std::fopen(files[f], "rb");
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", files[f]);
            return 1;
        }
        std::fseek(in, 0, SEEK_END);
        text.resize(std::size_t(std::ftell(in)));
        std::rewind(in);
        const std::size_t got = std::fread(text.data(), 1, text.size(), in);
        std::fclose(in);
        quint64 value = 0;
        bool any = false;
        for (std::size_t i = 0; i < got; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (unsigned(c - '0') < 10u) {
                value = value * 10 + (c - '0');
                any = true;
            } else if (c == '\n') {
                if (any)
                    values.push_back(value);
                value = 0;
                any = false;
            }
        }
        if (any)
            values.push_back(value);
    }
    // Below 10^11 < 2^40: five passes of a byte each.
    std::vector<quint64> other(values.size());
    for (int shift = 0; shift < 40; shift += 8) {
        std::size_t count[257] = {};
        for (const quint64 v : values)
            ++count[((v >> shift) & 255) + 1];
        for (int b = 0; b < 256; ++b)
            count[b + 1] += count[b];
        for (const quint64 v : values)
            other[count[(v >> shift) & 255]++] = v;
        values.swap(other);
    }
    std::FILE *out = std::fopen(output, "wb");
    if (!out)
        return 1;
    std::vector<char> buffer;
    buffer.reserve(1 << 20);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0 && values[i] == values[i - 1])
            continue;
        char line[13];
        quint64 v = values[i];
        for (int d = 10; d >= 0; --d, v /= 10)
            line[d] = char('0' + v % 10);
        line[11] = '\r';
        line[12] = '\n';
        buffer.insert(buffer.end(), line, line + 13);
        if (buffer.size() > (1 << 20) - 16) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: merge_bench numbers|tel|mixed|text DIR [LINES] | radix OUTPUT FILE...\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "radix") == 0)
        return argc > 3 ? radixMerge(argv[2], argv + 3, argc - 3) : 2;
    std::mt19937_64 random(20140601);

    // Drawn from 6 numbers for every 10 lines, so most appear more than once.
    const auto numberDraw = [&](qint64 lines) {
        const quint64 distinct = quint64(lines) * 6 / 10 + 1;
        return [&random, distinct](char *line) {
            static const char *const prefixes[] = {"13", "15", "18", "14", "16", "17"};
            const quint64 r = random() % distinct;
            // r / 6 to nine digits by a bijection, so distinct draws stay distinct.
            const quint64 body = (r / 6 * 387'420'489ull) % 1'000'000'000ull;
            std::snprintf(line, 12, "%s%09llu", prefixes[r % 6], static_cast<unsigned long long>(body));
        };
    };

    if (std::strcmp(argv[1], "numbers") == 0) {
        const qint64 lines = argc > 3 ? std::atoll(argv[3]) : 10'000'000;
        auto draw = numberDraw(lines);
        return writeFiles(dir, "numbers", 4, lines, [&](QByteArray &out) {
            char line[12];
            draw(line);
            out.append(line, 11);
        }) ? 0 : 1;
    }

    // The same numbers as links a page lists them with: every line starts
    // with the same four bytes.
    if (std::strcmp(argv[1], "tel") == 0) {
        const qint64 lines = argc > 3 ? std::atoll(argv[3]) : 10'000'000;
        auto draw = numberDraw(lines);
        return writeFiles(dir, "tel", 4, lines, [&](QByteArray &out) {
            char line[12];
            draw(line);
            out.append("tel:", 4);
            out.append(line, 11);
        }) ? 0 : 1;
    }

    if (std::strcmp(argv[1], "mixed") == 0) {
        const qint64 lines = argc > 3 ? std::atoll(argv[3]) : 1'000'000;
        const QList<QByteArray> chinese = chineseWords();
        const QList<QByteArray> latin = latinWords();
        return writeFiles(dir, "mixed", 2, lines, [&](QByteArray &out) {
            switch (random() % 4) {
            case 0: // two or three Chinese words, sometimes with a number
                out += chinese[random() % chinese.size()] + chinese[random() % chinese.size()];
                if (random() % 2)
                    out += chinese[random() % chinese.size()];
                if (random() % 3 == 0)
                    out += QByteArray::number(quint64(random() % 1000));
                break;
            case 1: { // a Latin word with a number, in either case
                QByteArray word = latin[random() % latin.size()] + QByteArray::number(quint64(random() % 20000));
                if (random() % 2)
                    word = word.toUpper();
                out += word;
                break;
            }
            case 2: // a mobile number
                out += "13" + QByteArray::number(quint64(100'000'000 + random() % 300'000));
                break;
            default: // a phrase of both kinds
                out += latin[random() % latin.size()] + ' ' + chinese[random() % chinese.size()] + ' '
                    + QByteArray::number(quint64(random() % 500));
                break;
            }
        }) ? 0 : 1;
    }
    if (std::strcmp(argv[1], "text") == 0) {
        const qint64 lines = argc > 3 ? std::atoll(argv[3]) : 5'000'000;
        const QList<QByteArray> chinese = chineseWords();
        const QList<QByteArray> latin = latinWords();
        // Line number k of the distinct ones, made from its digits in
        // mixed radix, so different k give different lines.
        const auto line = [&](quint64 k, bool upper) -> QByteArray {
            const QByteArray a = chinese[k % 16];
            const QByteArray b = chinese[k / 16 % 16];
            QByteArray word = latin[k / 256 % 10];
            if (upper)
                word = word.toUpper();
            const QByteArray number = QByteArray::number(k / 2560);
            switch (k / 2560 % 4) {
            case 0: return a + b + ' ' + word + number;
            case 1: return word + ' ' + a + b + ' ' + number;
            case 2: return a + b + number + word;
            default: return word + number + ' ' + a + b;
            }
        };
        const quint64 distinct = quint64(lines) * 4 / 5 + 1;
        quint64 made = 0;
        return writeFiles(dir, "text", 2, lines, [&](QByteArray &out) {
            if (made > 0 && random() % 5 == 0) {
                out += line((random() % made) * 2'654'435'761ull % distinct, random() % 2);
                return;
            }
            // The distinct lines in a scrambled order (a bijection of 0..distinct-1).
            out += line(made * 2'654'435'761ull % distinct, false);
            ++made;
        }) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: merge_bench numbers|tel|mixed|text DIR [LINES] | radix OUTPUT FILE...\n");
    return 2;
}
