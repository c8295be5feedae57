#pragma once
// The start position typed at the Search command's prompt, converted with
// the integer rules users of the program on Windows know.
#include <QByteArrayView>
#include <optional>

// Leading spaces are skipped; a "+" or "-" may follow; "$", "x", "X", "0x"
// or "0X" introduce hexadecimal digits (up to a 32-bit pattern, so "$FFFFFFFF"
// is -1). Any other byte, trailing spaces included, no digits at all, or a
// value outside 32 bits gives no value.
std::optional<qint32> ParseStartPosition(QByteArrayView text);
