#pragma once
// Two lines' folded forms compared without making either: how a repeat is
// confirmed once the hashes agree, and how the C locale orders a long line.
// Folding as it goes, it stops at the first difference, which on distinct
// lines is usually within the first few bytes.
#include "files/merge/FoldedText.h"

namespace Merging {

// Negative, zero or positive as a's folded form sorts before, with or after
// b's (memcmp order).
int compareFolded(QByteArrayView a, QByteArrayView b, Undecodable undecodable = Undecodable::AsByte);

} // namespace Merging
