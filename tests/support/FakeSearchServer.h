#pragma once
// A search service of the tests' own on 127.0.0.1: answers every GET with a
// page the test chose, and remembers every request line it received.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

class FakeSearchServer : public QObject
{
public:
    // Given the request target ("/baidu?...&pn=10&cl=3"), the page's body in
    // GBK; an empty optional means 404.
    using Responder = std::function<QByteArray(const QByteArray &target)>;

    explicit FakeSearchServer(Responder responder) : m_responder(std::move(responder))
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
            QByteArray body;
            QByteArray status = "200 OK";
            if (target.startsWith("/baidu")) {
                searchRequests.append(target);
                body = m_responder(target);
            } else {
                status = "404 Not Found";
            }
            QByteArray response = "HTTP/1.1 " + status + "\r\n"
                                  "Content-Type: text/html; charset=gbk\r\n"
                                  "Cache-Control: no-store\r\n"
                                  "Connection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            socket->write(response);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    Responder m_responder;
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
