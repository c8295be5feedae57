#include "app/WorkAside.h"

#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

void runWorkAside(const std::function<void()> &work)
{
    std::exception_ptr failure;
    const std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued to this thread: a thread that ends before the loop runs still
    // ends it, once it does.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    // The program may be quitting, which ends every loop: the work still
    // finishes, since it holds the caller's data.
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}
