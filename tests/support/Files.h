#pragma once
// Small helpers the file tests share.
#include "base/Error.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The message a failing call raises, or "<no failure>".
template<typename F>
QString failureOf(F &&f)
{
    try {
        f();
    } catch (const HarveloError &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

// Puts exactly these bytes in the file; false when it cannot.
inline bool writeBytes(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// The file's bytes, or "<missing>".
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
