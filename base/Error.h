#pragma once
// The one failure type of the program. A command raises it with the exact
// text the user is to read; the application's default error handler is the
// only place that shows it.
#include <QString>
#include <exception>

class HarveloError : public std::exception
{
public:
    explicit HarveloError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
