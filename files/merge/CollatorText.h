#pragma once
// A GBK line as the UTF-16 text the collator reads. Kept apart from the
// folded form: the collator does its own case handling and must see every
// character as it is, while undecodable bytes, which it cannot order, all
// become U+FFFD (the bytes themselves break the tie later).
#include <QByteArrayView>
#include <QString>

namespace Merging {

QString collatorText(QByteArrayView line);

} // namespace Merging
