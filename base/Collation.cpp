/*
 * Orders text by the rules of a locale, through an ICU collator that each object opens or clones
 * for itself and closes at its end. The locale name is first cut to language and country; C, POSIX
 * or an empty name leaves the collator null, and that null is what later selects the plain
 * case-folded comparison. Sort keys need a collator, so callers check isCodePointOrder() first.
 */
#include "base/Collation.h"

#include "base/Error.h"

#include <QLocale>
#include <QtGlobal>

#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <limits>

namespace {

// "zh_CN.UTF-8@pinyin" -> "zh_CN": ICU wants the language and country only.
QString bareLocaleName(const QString &name)
{
    QString bare = name;
    for (const QChar stop : {QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype at = bare.indexOf(stop);
        if (at >= 0)
            bare.truncate(at);
    }
    return bare;
}

bool isCodePointLocale(const QString &bare)
{
    return bare.isEmpty() || bare == QLatin1String("C") || bare == QLatin1String("POSIX");
}

UCollator *openCollator(const QString &bare)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(bare.toLatin1().constData(), &status);
    // A locale ICU has no rules for gives a warning status and a fallback collator, which
    // U_FAILURE lets through; only real errors throw.
    if (U_FAILURE(status) || !collator)
        throw HarveloError(QStringLiteral("Collation for %1 not available").arg(bare));
    // What the comparison of the program on Windows does: case ignored
    // (secondary strength), digits one by one ("2" after "13"), spaces and
    // punctuation counted (a trailing space makes another line).
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    // ICU calls do nothing once status holds a failure, so one check covers all four settings. No
    // object owns the collator yet, hence the close before the throw.
    if (U_FAILURE(status)) {
        ucol_close(collator);
        throw HarveloError(QStringLiteral("Collation for %1 not available").arg(bare));
    }
    return collator;
}

const UChar *units(QStringView text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

int32_t length32(QStringView text)
{
    // Longer texts never reach the collator: the merge compares such lines
    // in pieces of its own.
    Q_ASSERT(text.size() <= std::numeric_limits<int32_t>::max());
    return int32_t(text.size());
}

} // namespace

QString UserCollation::environmentLocale()
{
#ifdef Q_OS_WIN
    return QLocale::system().name();
#else
    // A variable set to nothing counts as unset: with LC_ALL empty and LANG "zh_CN.UTF-8", the
    // latter is returned, codeset included.
    for (const char *variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
#endif
}

UserCollation::UserCollation() : UserCollation(environmentLocale()) {}

UserCollation::UserCollation(const QString &localeName)
{
    const QString bare = bareLocaleName(localeName);
    // Tested after the cut, so "C.UTF-8" also ends up here as "C".
    if (isCodePointLocale(bare)) {
        m_name = QStringLiteral("C");
        return;
    }
    m_name = bare;
    m_collator = openCollator(bare);
}

UserCollation::UserCollation(const UserCollation &other) : m_name(other.m_name)
{
    // Copies of a code point order stay without a collator.
    if (!other.m_collator)
        return;
    UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
    m_collator = ucol_clone(other.m_collator, &status);
#else
    m_collator = ucol_safeClone(other.m_collator, nullptr, nullptr, &status);
#endif
    if (U_FAILURE(status) || !m_collator)
        throw HarveloError(QStringLiteral("Collation for %1 not available").arg(m_name));
}

UserCollation::~UserCollation()
{
    if (m_collator)
        ucol_close(m_collator);
}

int UserCollation::compare(QStringView a, QStringView b) const
{
    if (!m_collator)
        return a.compare(b, Qt::CaseInsensitive);
    return int(ucol_strcoll(m_collator, units(a), length32(a), units(b), length32(b)));
}

qsizetype UserCollation::sortKey(QStringView text, char *out, qsizetype capacity) const
{
    Q_ASSERT(m_collator);
    // Clamped before narrowing: a capacity of 3221225472 would otherwise turn negative as an
    // int32_t.
    const int32_t room = int32_t(std::min<qsizetype>(capacity, std::numeric_limits<int32_t>::max()));
    return ucol_getSortKey(m_collator, units(text), length32(text), reinterpret_cast<uint8_t *>(out), room);
}
