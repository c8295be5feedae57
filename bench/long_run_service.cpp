// A long run of the real program, for watching: prepares a folder with a
// copy of harvelo, a settings file that points the search host at a fake
// service on 127.0.0.1 (pace 1 second, 76 pages a keyword) and a keyword
// file, then serves result pages until stopped. Every page holds ten numbers
// never listed before and the next-page link, so the list grows by ten a
// page for as long as the run goes on.
//
//   cmake --build build --target long_run_service harvelo
//   build/bin/long_run_service FOLDER [keywords]     # prints what to start
//   then start FOLDER/harvelo, 导入 FOLDER/keywords.txt, 搜索
#include "base/AnsiText.h"
#include "support/FakeSearchServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: long_run_service FOLDER [keywords]\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const int keywordCount = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    qint64 next = 13000000000;
    int pages = 0;
    FakeSearchServer server([&](const QByteArray &) {
        QByteArray body = "<html><head><meta charset=gbk></head><body>";
        for (int i = 0; i < 10; ++i)
            body += "<p>" + Ansi::fromUnicode(u"联系电话：") + QByteArray::number(next++) + "</p>";
        body += "<p><a href=#>" + Ansi::fromUnicode(u"下一页>") + "</a></p></body></html>";
        if (++pages % 50 == 0)
            std::printf("%d pages served\n", pages), std::fflush(stdout);
        return body;
    });
    if (!server.listen())
        return 1;

    const QString exe = folder.filePath(QStringLiteral("harvelo"));
    QFile::remove(exe);
    if (!QFile::copy(QStringLiteral(HARVELO_BIN_DIR "/harvelo"), exe))
        return 1;
    QFile ini(folder.filePath(QStringLiteral("harvelo.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[config]\r\nhost=" + server.hostAndPort() + "\r\nspeed=1\r\nmaxpage=76\r\nquchong=1\r\n");
    ini.close();
    QFile keywords(folder.filePath(QStringLiteral("keywords.txt")));
    if (!keywords.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i < keywordCount; ++i)
        keywords.write(Ansi::fromUnicode(u"广州 服装 ") + QByteArray::number(i) + "\r\n");
    keywords.close();
    std::printf("serving on %s; start %s, import %s\n", server.hostAndPort().constData(),
                qPrintable(exe), qPrintable(keywords.fileName()));
    std::fflush(stdout);
    return app.exec();
}
