// The plain comparison of two lines in the output's order: under C the
// folded forms with U+FFFD for undecodable bytes, else ICU's comparison of
// the collator texts; then the bytes.
#include "files/merge/LineOrder.h"

#include "base/Collation.h"
#include "files/merge/CollatorText.h"
#include "files/merge/FoldedCompare.h"

namespace Merging {

int compareLines(QByteArrayView a, const QString *aText, QByteArrayView b, const QString *bText,
                 const UserCollation &collation)
{
    if (collation.isCodePointOrder()) {
        const int c = compareFolded(a, b, Undecodable::AsReplacement);
        if (c != 0)
            return c;
    } else {
        const QString ownA = aText ? QString() : collatorText(a);
        const QString ownB = bText ? QString() : collatorText(b);
        const int c = collation.compare(aText ? *aText : ownA, bText ? *bText : ownB);
        if (c != 0)
            return c;
    }
    return compareBytes(a, b);
}

} // namespace Merging
