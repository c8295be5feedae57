#include "platform/Collation.h"

namespace {

QCollator caseInsensitive(QCollator collator)
{
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numbers in text compare digit by digit ("2" after "13"), punctuation
    // and spaces count: a trailing space makes a different line.
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

} // namespace

UserCollation::UserCollation() : m_collator(caseInsensitive(QCollator())) {}

UserCollation::UserCollation(const QLocale &locale) : m_collator(caseInsensitive(QCollator(locale))) {}
