#pragma once
// A search service of the tests' own on 127.0.0.1: answers every GET with a
// page the test chose, and remembers every request line it received.
// Besides pages, a reply can be a redirect or come late, and paths other
// than the search path can be served (a check page, say).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <optional>

// One answer of the service.
struct FakeReply
{
    QByteArray body;
    QByteArray contentType = "text/html; charset=gbk";
    QByteArray location; // not empty: a 302 redirect there
    int delayMs = 0;     // how long the service takes to answer
    // Not negative: only the body's first `firstBytes` bytes go with the
    // headers, the rest `restAfterMs` later (a slow link, a page still
    // being made); a negative restAfterMs never sends the rest.
    qsizetype firstBytes = -1;
    int restAfterMs = 0;
    FakeReply() = default;
    FakeReply(QByteArray page) : body(std::move(page)) {}
    static FakeReply redirect(QByteArray to)
    {
        FakeReply r;
        r.location = std::move(to);
        return r;
    }
};

class FakeSearchServer : public QObject
{
public:
    // Given the request target ("/baidu?...&pn=10&cl=3"), the answer: the
    // page's body in GBK, or a redirect.
    using Responder = std::function<FakeReply(const QByteArray &target)>;
    // Any other path: its answer, or std::nullopt for 404.
    using OtherPaths = std::function<std::optional<FakeReply>(const QByteArray &target)>;

    explicit FakeSearchServer(Responder responder, OtherPaths others = {})
        : m_responder(std::move(responder)), m_others(std::move(others))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray hostAndPort() const { return "127.0.0.1:" + QByteArray::number(port()); }

    // Request targets of the search path, in the order received (the
    // browser's own side requests, such as the icon, are left out).
    QList<QByteArray> searchRequests;
    // Request targets of the other paths served.
    QList<QByteArray> otherRequests;

private:
    void serve(QTcpSocket *socket)
    {
        auto *buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray requestLine = buffer->left(buffer->indexOf("\r\n"));
            buffer->remove(0, end + 4);
            const QList<QByteArray> parts = requestLine.split(' ');
            const QByteArray target = parts.size() >= 2 ? parts.at(1) : QByteArray();
            std::optional<FakeReply> reply;
            if (target.startsWith("/baidu")) {
                searchRequests.append(target);
                reply = m_responder(target);
            } else if (m_others) {
                reply = m_others(target);
                if (reply)
                    otherRequests.append(target);
            }
            QByteArray status = "200 OK";
            QByteArray headers;
            if (!reply) {
                status = "404 Not Found";
                reply.emplace();
            } else if (!reply->location.isEmpty()) {
                status = "302 Found";
                headers = "Location: " + reply->location + "\r\n";
            }
            const QByteArray &body = reply->body;
            QByteArray response = "HTTP/1.1 " + status + "\r\n" + headers
                                  + "Content-Type: " + reply->contentType + "\r\n"
                                  "Cache-Control: no-store\r\n"
                                  "Connection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            const qsizetype rest = reply->firstBytes >= 0 && reply->firstBytes < body.size()
                                       ? body.size() - reply->firstBytes
                                       : 0;
            const int restAfterMs = reply->restAfterMs;
            const auto send = [socket, response, rest, restAfterMs] {
                if (rest == 0) {
                    socket->write(response);
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(response.chopped(rest));
                socket->flush();
                if (restAfterMs < 0)
                    return;
                QTimer::singleShot(restAfterMs, socket, [socket, tail = response.right(rest)] {
                    socket->write(tail);
                    socket->disconnectFromHost();
                });
            };
            if (reply->delayMs > 0)
                QTimer::singleShot(reply->delayMs, socket, send);
            else
                send();
        });
    }

    QTcpServer m_server;
    Responder m_responder;
    OtherPaths m_others;
};

// The value of one query key of a request target, still percent-encoded.
inline QByteArray queryValue(const QByteArray &target, const QByteArray &key)
{
    const qsizetype q = target.indexOf('?');
    if (q < 0)
        return {};
    for (const QByteArray &pair : target.mid(q + 1).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq >= 0 && pair.left(eq) == key)
            return pair.mid(eq + 1);
    }
    return {};
}

// The request target of a result page as the program asks for it.
inline QByteArray searchTarget(const QByteArray &encodedWord, int pn)
{
    return "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=" + encodedWord + "&pn=" + QByteArray::number(pn) + "&cl=3";
}
