// The merge's door (files/Merge.h): which sources are read and what happens
// when one cannot be, the stages in their order, and the one place a cancel
// ends up. Everything about lines and their order lives beside it in this
// folder.
#include "files/Merge.h"

#include "base/Error.h"
#include "base/SystemFile.h"
#include "files/KeywordText.h"
#include "files/TextLines.h"
#include "files/merge/MergeWatch.h"
#include "files/merge/Merger.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

MergeResult MergeDataFiles(const QStringList &sources, const QString &output, const UserCollation &collation,
                           MergeObserver *observer, bool nothingReadWritesNothing)
{
    // A FIFO would be waited on or read as empty, a device might never end:
    // refused before anything is read, so the output stays as it was. An
    // output that is one of them is refused alike, before it is written.
    CheckMergeSources(QStringList(sources) << output);
    MergeResult result;
    const Merging::Watch watch(observer);
    try {
        // Every source is read before the output is opened, so the output may
        // be one of them; the texts stay, and the lines are views into them.
        qint64 total = 0;
        for (const QString &source : sources)
            total += std::max<qint64>(SystemFile::size(source), 0);
        qint64 done = 0;
        std::vector<QByteArray> texts;
        texts.reserve(size_t(sources.size()));
        for (qsizetype i = 0; i < sources.size(); ++i) {
            try {
                watch.check();
                try {
                    // A file saved as UTF-8 is merged in GBK, the merge's
                    // text; one with characters GBK cannot hold is not
                    // merged, since "?" in their place would change its lines.
                    GbkText gbk = ToGbkText(ReadTextFile(sources[i], [&](qint64 got) {
                        done += got;
                        watch.report(MergeStage::Reading, done, total);
                        watch.check();
                    }));
                    if (!gbk.unencodableLines.isEmpty())
                        throw HarveloError(QStringLiteral("%1 第 %2 行有 GBK 编码无法表示的字符，不能合并")
                                               .arg(QDir::toNativeSeparators(sources[i]), LineNumbersText(gbk.unencodableLines)));
                    texts.push_back(std::move(gbk.text));
                } catch (const std::bad_alloc &) {
                    throw OutOfMemoryReading(sources[i]);
                }
            } catch (const HarveloError &error) {
                // The sources read so far are still merged and the caller
                // reports this one after the merge, unless the output is a
                // source not read: writing it would lose that file.
                result.sourceFailure = error.message();
                if (i == 0 && nothingReadWritesNothing)
                    return result;
                for (qsizetype unread = i; unread < sources.size(); ++unread) {
                    if (SystemFile::sameFile(sources[unread], output))
                        return result;
                }
                break;
            }
        }

        Merging::Merger merger(collation, watch);
        merger.take(texts);
        merger.sort();
        watch.check();
        TextLineWriter writer(output);
        watch.report(MergeStage::Writing, 0, merger.lineCount());
        result.lineCount = merger.write(writer);
        writer.commit();
        watch.report(MergeStage::Writing, result.lineCount, merger.lineCount());
        result.written = true;
    } catch (const Merging::Cancelled &) {
        result.cancelled = true;
        result.lineCount = 0;
    }
    return result;
}
