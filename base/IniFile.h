#pragma once
// A profile (INI) file, standing in for the system profile routines the
// settings file was made for. Names and values are GBK bytes.
//
// Reading: a missing file, section or key gives the default. Section and key
// names compare without regard to ASCII case (the two bytes of a GBK
// character compare exactly), blanks around names and values are ignored, a
// value in matching quotes is read without them, and a value is cut to its
// first 2047 bytes. CR LF, LF and a CR alone all end a line.
//
// Writing a key replaces the value where the key exists, adds it at the end
// of its section otherwise, and creates the section and the file where they
// are missing. Every line written ends in CR LF, and so does the line a new
// key or section is added after (a reader that knows only CR LF would
// otherwise take the new line for part of it); every other byte of the file
// stays as it was, a lone CR or LF elsewhere included. What is written
// can never make, change or hide another key: CR and LF are dropped from a
// value, a value that the read rules would change (blanks at its ends, or
// quotes around it) is written in double quotes, and a name that would not
// read back as itself is refused. So a value reads back as written, less its
// line breaks and cut to 2047 bytes.
//
// The file is written whole (temporary file, then rename), once for all the
// keys of one write, so a failed write or a crash leaves the old file
// untouched.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

class IniFile
{
public:
    static constexpr qsizetype MaxValueLength = 2047;

    struct Entry
    {
        QByteArray key;
        QByteArray value;
    };

    explicit IniFile(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

    QByteArray readString(QByteArrayView section, QByteArrayView key, const QByteArray &defaultValue) const;
    // Several keys of one section, each given with its default, from one
    // read of the file: a big settings file is read and parsed once, not
    // once per key. The values come in the order of the keys.
    QList<QByteArray> readStrings(QByteArrayView section, const QList<Entry> &keysWithDefaults) const;
    // False when the file could not be written, or a name is refused; the
    // file then keeps its old content.
    bool writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    // All entries, in order, in one whole-file write: the file ends up with
    // all of them or, on failure, with its old content.
    bool writeStrings(QByteArrayView section, const QList<Entry> &entries);

    // The same rules on the file's bytes in memory.
    static QByteArray valueIn(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                              const QByteArray &defaultValue);
    static QList<QByteArray> valuesIn(QByteArrayView text, QByteArrayView section,
                                      const QList<Entry> &keysWithDefaults);
    // The text with the entries written into it; nothing when a name would
    // not read back as itself.
    static std::optional<QByteArray> withEntries(QByteArrayView text, QByteArrayView section,
                                                 const QList<Entry> &entries);

private:
    QString m_path;
};
