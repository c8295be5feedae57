#pragma once
// The locale-aware, case-insensitive string comparison of the user's locale,
// which orders and equates the lines of merged data files. Qt's collator
// stands in for the system's: ICU's collation of the locale at secondary
// strength (case and character width ignored, accents not), or, for the C
// and POSIX locales, Unicode order with case folded.
#include <QCollator>
#include <QLocale>
#include <QStringView>

class UserCollation
{
public:
    // The user's locale: LC_ALL, else LC_COLLATE, else LANG on Unix; the
    // user's default locale on Windows.
    UserCollation();
    explicit UserCollation(const QLocale &locale);

    // Negative, zero or positive as a sorts before, with or after b. The
    // empty text sorts before every other.
    int compare(QStringView a, QStringView b) const { return m_collator.compare(a, b); }
    QLocale locale() const { return m_collator.locale(); }

private:
    QCollator m_collator;
};
