// harvelo-cli: the program's rules over files, without the window.
//
//   harvelo-cli extract [--keep-duplicates] [--where] [--complete] [--exclude FILE]... [--only REGIONS] FILE...
//   harvelo-cli merge -o OUTPUT FILE...
//
// File names are taken as the system's bytes, whatever their encoding.
//
// Exit status: 0 done, 1 a file could not be read or the output could not be
// written, 2 the command line was not understood, 3 out of memory.
#include "base/AnsiText.h"
#include "base/Collation.h"
#include "base/Error.h"
#include "base/SystemFile.h"
#include "files/ExclusionList.h"
#include "files/Merge.h"
#include "files/TextLines.h"
#include "search/CompleteScan.h"
#include "search/NumberHome.h"
#include "search/NumberScan.h"
#include "search/RegionFilter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <span>
#include <string_view>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr int ExitOutOfMemory = 3;
constexpr qsizetype PieceSize = 256 * 1024; // at home in a processor's cache

struct Command
{
    std::string_view name;
    std::string_view synopsis;
    std::string_view description;
    int (*run)(std::span<char *const> args);
};

int runExtract(std::span<char *const> args);
int runMerge(std::span<char *const> args);

// Add a command here and it is dispatched and listed in the usage text.
constexpr Command Commands[] = {
    {"extract", "extract [--keep-duplicates] [--where] [--complete] [--exclude LIST]... [--only REGIONS] FILE...",
     "Scans the lines of each FILE as one result page and prints every listed\n"
     "    number on its own line. A number is listed once across all files unless\n"
     "    --keep-duplicates is given. With --where each number is followed by a tab\n"
     "    and its home (归属地, GBK), \"号段未分配\" where the range is not assigned.\n"
     "    With --complete the numbers are found by the complete recognition instead\n"
     "    of the fixed scan: 11 digits, plain or in groups (138-1234-5678,\n"
     "    138 1234 5678, ...), with or without +86, ASCII or full-width, wherever\n"
     "    libphonenumber calls them a mobile number.\n"
     "    A file that cannot be read is reported on\n"
     "    stderr and skipped; the others are still scanned, and the exit status is 1.\n"
     "    A file too big for the memory (one endless line) is reported the same way\n"
     "    (\"内存不足 (out of memory)\"), with exit status 3; what was printed before\n"
     "    it stays, in whole lines.\n"
     "    --exclude LIST (repeatable): the numbers of the number file LIST (one\n"
     "    number a line, or the program's text and CSV files: the first 11-digit\n"
     "    number of each line) are never printed; how many were left out is said\n"
     "    on stderr (\"已排除 N 个\"). A LIST that cannot be read is reported and\n"
     "    nothing is scanned (exit status 1).\n"
     "    --only REGIONS: only numbers whose home is in one of the comma-separated\n"
     "    REGIONS, a province or a province with its city, e.g.\n"
     "    \"广东省,浙江省杭州市\", in the order found.",
     runExtract},
    {"merge", "merge -o OUTPUT FILE...",
     "Merges the lines of the FILEs into OUTPUT, sorted by the collation of the\n"
     "    user's locale (LC_ALL, else LC_COLLATE, else LANG; C when none is set) with\n"
     "    case ignored, each line once (lines that differ only in letter case are\n"
     "    one line), and prints the number of lines written. OUTPUT may be one of the\n"
     "    FILEs. A FILE that cannot be read ends the list there: the FILEs before it\n"
     "    are merged and written (unless it is the first FILE, or OUTPUT is that\n"
     "    FILE or one after it: then nothing is written), the failure is reported\n"
     "    on stderr, and the exit status is 1. When OUTPUT cannot be written it is\n"
     "    left as it was. Out of memory (\"内存不足 (out of memory)\", with the file)\n"
     "    writes nothing, leaves OUTPUT as it was, and the exit status is 3.",
     runMerge},
};

void printUsage(std::FILE *out)
{
    std::fputs("Usage: harvelo-cli COMMAND [OPTIONS] [ARGS]\n"
               "       harvelo-cli --help\n\nCommands:\n",
               out);
    for (const Command &command : Commands) {
        std::fprintf(out, "  harvelo-cli %.*s\n    %.*s\n", int(command.synopsis.size()), command.synopsis.data(),
                     int(command.description.size()), command.description.data());
    }
}

int usageError(const char *message)
{
    std::fprintf(stderr, "harvelo-cli: %s\n\n", message);
    printUsage(stderr);
    return ExitUsage;
}

// A message as the system's bytes: a file name in it comes out exactly as
// it was given.
void printError(const QString &message)
{
    std::fprintf(stderr, "%s\n", SystemFile::nameToBytes(message).constData());
}

void printOutOfMemory(const QString &file)
{
    std::fprintf(stderr, "harvelo-cli: %s: 内存不足 (out of memory)\n", SystemFile::nameToBytes(file).constData());
}

// Which file could not be written and the system's reason, in its words.
void printWriteFailure(const FileWriteError &error)
{
    std::fprintf(stderr, "harvelo-cli: %s: cannot write: %s\n", SystemFile::nameToBytes(error.path()).constData(),
                 std::strerror(error.systemError()));
}

bool isHelp(std::string_view arg)
{
    return arg == "--help" || arg == "-h";
}

// Writes numbers in large blocks: a scan lists millions of them.
class NumberOutput
{
public:
    NumberOutput() : m_buffer(Capacity) {}
    ~NumberOutput() { flush(); }

    void add(QByteArrayView number)
    {
        const std::size_t size = std::size_t(number.size());
        if (m_used + size + 1 > Capacity)
            flush();
        if (size + 1 > Capacity) { // never for a number, but nothing is cut
            if (std::fwrite(number.data(), 1, size, stdout) != size || std::fputc('\n', stdout) == EOF)
                m_failed = true;
            return;
        }
        if (size == 11) // a number: a copy of a size known here costs two moves, not a call
            std::memcpy(m_buffer.data() + m_used, number.data(), 11);
        else
            std::memcpy(m_buffer.data() + m_used, number.data(), size);
        m_buffer[m_used + size] = '\n';
        m_used += size + 1;
    }

    // The number, a tab and its home, as one line.
    void add(QByteArrayView number, QByteArrayView home)
    {
        QByteArray line;
        line.reserve(number.size() + 1 + home.size());
        line.append(number).append('\t').append(home);
        add(line);
    }

    // False when anything could not be written.
    bool flush()
    {
        if (m_used > 0) {
            if (std::fwrite(m_buffer.data(), 1, m_used, stdout) != m_used)
                m_failed = true;
            m_used = 0;
        }
        if (std::fflush(stdout) != 0)
            m_failed = true;
        return !m_failed;
    }

private:
    static constexpr std::size_t Capacity = 1 << 16;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    bool m_failed = false;
};

int runExtract(std::span<char *const> args)
{
    bool keepDuplicates = false;
    bool where = false;
    bool complete = false;
    QStringList exclusionFiles;
    std::optional<RegionFilter> only;
    QStringList files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        char *const arg = args[i];
        const std::string_view a(arg);
        if (!optionsEnded && a.starts_with("-") && a.size() > 1) {
            if (a == "--") {
                optionsEnded = true;
            } else if (a == "--keep-duplicates") {
                keepDuplicates = true;
            } else if (a == "--where") {
                if (!NumberHome::available()) {
                    if (NumberHome::moduleProblem().isEmpty())
                        return usageError("extract: --where needs a build with libphonenumber's geocoder");
                    return usageError(SystemFile::nameToBytes(NumberHome::moduleProblem()).constData());
                }
                if (const QString problem = NumberHome::shared().loadProblem(); !problem.isEmpty())
                    return usageError(SystemFile::nameToBytes(problem).constData());
                where = true;
            } else if (a == "--complete") {
                if (!MobileRanges::available())
                    return usageError("extract: --complete needs a build with libphonenumber");
                complete = true;
            } else if (a == "--exclude") {
                if (i + 1 >= args.size())
                    return usageError("extract: --exclude needs a number FILE");
                exclusionFiles.append(SystemFile::nameFromBytes(args[++i]));
            } else if (a == "--only") {
                if (i + 1 >= args.size())
                    return usageError("extract: --only needs the REGIONS (\"广东省,浙江省杭州市\")");
                if (!NumberHome::available())
                    return usageError("extract: --only needs a build with libphonenumber's geocoder");
                // Typed in the terminal's encoding; the homes are GBK.
                const RegionFilter regions =
                    RegionFilter::fromList(Ansi::fromUnicode(SystemFile::nameFromBytes(args[++i])));
                if (regions.isEmpty())
                    return usageError("extract: --only names no region");
                only = regions;
            } else if (isHelp(a)) {
                printUsage(stdout);
                return ExitOk;
            } else {
                const QByteArray message = "extract: unknown option " + QByteArray(arg);
                return usageError(message.constData());
            }
            continue;
        }
        files.append(SystemFile::nameFromBytes(arg));
    }
    if (files.isEmpty())
        return usageError("extract: no FILE given");

    // The list is read whole before anything is scanned: a list that
    // cannot be read must not let its numbers through.
    ExcludedNumbers excluded;
    if (!exclusionFiles.isEmpty()) {
        try {
            excluded = ReadExclusionFiles(exclusionFiles).numbers;
        } catch (const HarveloError &error) {
            printError(error.message());
            return ExitFailure;
        }
    }
    qint64 excludedCount = 0;

    const MobilePrefixArray prefixes = standardMobilePrefixes();
    const MobileRanges *ranges = nullptr;
    if (complete) {
        ranges = MobileRanges::shared();
        if (!ranges) {
            printError(QStringLiteral("extract: --complete: ") + MobileRanges::sharedError());
            return ExitFailure;
        }
    }
    // One memory for all files, as one program instance keeps it. Nobody
    // waits on a single number here, so its index grows in one go.
    NumberSet seen;
    NumberOutput output;
    int status = ExitOk;
    for (const QString &file : files) {
        try {
            // A file is one page. Its text goes to the scan in pieces that
            // end at line breaks (the scan never carries anything from one
            // line to the next), uncut into lines, so that the long
            // stretches without any prefix cost no more than reading them.
            const auto print = [&](QByteArrayView number) {
                // Remembered as seen all the same: with repeats
                // suppressed each excluded number counts once.
                if (!excluded.isEmpty() && excluded.contains(number)) {
                    ++excludedCount;
                    return;
                }
                if (only) {
                    const QByteArray home = NumberHome::shared().describe(number);
                    if (!only->matches(home))
                        return;
                    if (where) {
                        output.add(number, home);
                        return;
                    }
                }
                if (where)
                    output.add(number, NumberHome::shared().describe(number));
                else
                    output.add(number);
            };
            ReadTextPieces(file, PieceSize, [&](QByteArrayView piece) {
                if (ranges)
                    completeTextNumbers(piece, *ranges, seen, !keepDuplicates, print);
                else
                    scanTextNumbers(piece, prefixes, seen, !keepDuplicates, print);
            });
        } catch (const HarveloError &error) {
            // Keep what is printed so far in order with the message.
            output.flush();
            printError(error.message());
            if (status == ExitOk)
                status = ExitFailure;
        } catch (const std::bad_alloc &) {
            // One line longer than the memory: its numbers were never
            // printed, the numbers before it are whole lines. The memory is
            // free again, so the next file is scanned.
            output.flush();
            printOutOfMemory(file);
            status = ExitOutOfMemory;
        } catch (const std::length_error &) {
            output.flush();
            printOutOfMemory(file);
            status = ExitOutOfMemory;
        }
    }
    if (!output.flush()) {
        std::fprintf(stderr, "harvelo-cli: cannot write the numbers: %s\n", std::strerror(errno));
        return ExitFailure;
    }
    if (!exclusionFiles.isEmpty())
        std::fprintf(stderr, "harvelo-cli: 已排除 %lld 个\n", static_cast<long long>(excludedCount));
    return status;
}

int runMerge(std::span<char *const> args)
{
    QString output;
    bool haveOutput = false;
    QStringList files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a(args[i]);
        if (!optionsEnded && a.starts_with("-") && a.size() > 1) {
            if (a == "--") {
                optionsEnded = true;
            } else if (a == "-o" || a == "--output") {
                if (i + 1 >= args.size())
                    return usageError("merge: -o needs the OUTPUT file");
                if (haveOutput)
                    return usageError("merge: -o given twice");
                output = SystemFile::nameFromBytes(args[++i]);
                haveOutput = true;
            } else if (isHelp(a)) {
                printUsage(stdout);
                return ExitOk;
            } else {
                const QByteArray message = "merge: unknown option " + QByteArray(args[i]);
                return usageError(message.constData());
            }
            continue;
        }
        files.append(SystemFile::nameFromBytes(args[i]));
    }
    if (!haveOutput || output.isEmpty())
        return usageError("merge: no OUTPUT given (-o OUTPUT)");
    if (files.isEmpty())
        return usageError("merge: no FILE given");

    MergeResult result;
    try {
        // A first FILE that cannot be read writes nothing: a mistyped name
        // must not empty the OUTPUT.
        result = MergeDataFiles(files, output, UserCollation(), nullptr, true);
    } catch (const FileWriteError &error) {
        printWriteFailure(error);
        return ExitFailure;
    } catch (const HarveloError &error) {
        printError(error.message());
        return ExitFailure;
    } catch (const OutOfMemoryReading &error) {
        printOutOfMemory(error.path);
        return ExitOutOfMemory;
    } catch (const std::bad_alloc &) {
        printOutOfMemory(output);
        return ExitOutOfMemory;
    } catch (const std::length_error &) {
        printOutOfMemory(output);
        return ExitOutOfMemory;
    }
    if (result.written)
        std::printf("%lld\n", static_cast<long long>(result.lineCount));
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "harvelo-cli: cannot write the count: %s\n", std::strerror(errno));
        return ExitFailure;
    }
    if (!result.sourceFailure.isEmpty()) {
        printError(result.sourceFailure);
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return usageError("no command given");
    const std::string_view name(argv[1]);
    if (isHelp(name)) {
        printUsage(stdout);
        return ExitOk;
    }
    for (const Command &command : Commands) {
        if (command.name == name)
            return command.run(std::span<char *const>(argv + 2, std::size_t(argc - 2)));
    }
    const QByteArray message = "unknown command " + QByteArray(argv[1]);
    return usageError(message.constData());
}
