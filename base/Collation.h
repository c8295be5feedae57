#pragma once
// The locale-aware, case-insensitive order of the lines of merged data files.
// ICU's collation of the locale at secondary strength (case ignored, accents
// and character width not), called directly so that a line's sort key is made
// once into the caller's buffer; under the C and POSIX locales, Unicode order
// with case folded.
//
// Which locale: the same for the window and harvelo-cli, so that the same files
// merge to the same bytes in both: on Unix LC_ALL, else LC_COLLATE, else LANG
// (none of them set: C); on Windows the user's default locale.
#include <QString>
#include <QStringView>

struct UCollator;

class UserCollation
{
public:
    // The locale the environment names (see above).
    UserCollation();
    // A locale by name: "zh_CN", "en_US.UTF-8", "C", "POSIX". A codeset or
    // modifier after the name is ignored.
    explicit UserCollation(const QString &localeName);
    ~UserCollation();
    UserCollation(const UserCollation &other);
    UserCollation &operator=(const UserCollation &) = delete;

    // The locale name the environment gives, as UserCollation() reads it.
    static QString environmentLocale();

    // "C" for code point order, else the locale ICU was asked for.
    QString localeName() const { return m_name; }
    // True under C and POSIX: the order is the case-folded text's code
    // points, and there is no sort key (callers make their own).
    bool isCodePointOrder() const { return m_collator == nullptr; }

    // Negative, zero or positive as a sorts before, with or after b. The
    // empty text sorts before every other.
    int compare(QStringView a, QStringView b) const;

    // ICU locales only: the sort key of text into out, which has room for
    // capacity bytes. Returns the key's length, its terminating 0 byte
    // included; when that is more than capacity, out holds nothing useful
    // and the call is to be made again with room enough. Keys compare with
    // memcmp as their texts compare. One object must not be used from two
    // threads at once: copy it for another thread.
    qsizetype sortKey(QStringView text, char *out, qsizetype capacity) const;

private:
    QString m_name;
    UCollator *m_collator = nullptr;
};
