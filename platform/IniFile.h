#pragma once
// A profile (INI) file, standing in for the system profile routines the
// settings file was made for. Names and values are GBK bytes.
//
// Reading: a missing file, section or key gives the default. Section and key
// names compare without regard to ASCII case, blanks around names and values
// are ignored, a value in matching quotes is read without them, and a value
// is cut to its first 2047 bytes. CR LF and LF line ends both read.
//
// Writing one key replaces the value where the key exists, adds it at the end
// of its section otherwise, and creates the section and the file where they
// are missing; every other byte of the file stays as it was. The file is
// written whole (temporary file, then rename), so a failed write leaves the
// old file untouched.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class IniFile
{
public:
    static constexpr qsizetype MaxValueLength = 2047;

    explicit IniFile(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

    QByteArray readString(QByteArrayView section, QByteArrayView key, const QByteArray &defaultValue) const;
    // False when the file could not be written; it then keeps its old content.
    bool writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);

private:
    QString m_path;
};
