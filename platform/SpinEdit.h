#pragma once
// The number a spin box shows as its text stands: what the user typed counts
// even before editing ends. A text that is not a number counts as the box's
// minimum, as the Windows spin edit control reads it.
#include <QSpinBox>

inline int spinEditNumber(const QSpinBox *box)
{
    bool ok = false;
    const int value = box->cleanText().trimmed().toInt(&ok);
    return ok ? value : box->minimum();
}
