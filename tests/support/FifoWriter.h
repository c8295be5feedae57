#pragma once
// A FIFO whose writer answers every reader that opens it: while the writer
// runs, each open for reading gets `content` and then the end of the data.
// A program that opens the FIFO reads the content (and never hangs for
// want of a writer); one that leaves it alone is never answered. `answered`
// tells how many readers were.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <csignal>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FifoWriter
{
public:
    FifoWriter(const QString &path, QByteArray content) : m_content(std::move(content))
    {
        m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        // A reader that closes early must not kill the test with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        if (m_made)
            m_thread = std::thread([this, native = QFile::encodeName(path)] { serve(native); });
    }
    ~FifoWriter()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    FifoWriter(const FifoWriter &) = delete;
    FifoWriter &operator=(const FifoWriter &) = delete;

    bool made() const { return m_made; }
    int answered() const { return m_answered; }

private:
    void serve(const QByteArray &native)
    {
        while (!m_stop) {
            // Without a reader this open fails at once (ENXIO); with one it
            // succeeds, and the reader gets the content.
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            qsizetype done = 0;
            while (done < m_content.size()) {
                const ssize_t n = ::write(fd, m_content.constData() + done, size_t(m_content.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            ::close(fd);
            ++m_answered;
            // Gives the reader the time to see the end of the data before
            // the next open would count as a writer again.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    QByteArray m_content;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};
