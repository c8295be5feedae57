#pragma once
// The window's number boxes. They take any whole number as it is typed and
// bring it into range when editing ends (2000 in a box of 1 to 1000 becomes
// 1000, 0 becomes 1), where a plain QSpinBox refuses the keystroke that would
// leave its range and puts the old value back. Until then the box shows
// what was typed, and the run reads it as it stands (spinEditNumber).
#include <QSpinBox>
#include <QValidator>

#include <limits>

class SpinEdit : public QSpinBox
{
public:
    explicit SpinEdit(QWidget *parent = nullptr) : QSpinBox(parent)
    {
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    }

protected:
    QValidator::State validate(QString &input, int &) const override
    {
        const QString text = input.trimmed();
        if (text.isEmpty() || text == u'-' || text == u'+')
            return QValidator::Intermediate;
        const qsizetype digitsFrom = text.front() == u'-' || text.front() == u'+' ? 1 : 0;
        for (qsizetype i = digitsFrom; i < text.size(); ++i)
            if (text[i] < u'0' || text[i] > u'9')
                return QValidator::Invalid;
        const qint64 value = typed(text);
        return value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }

    void fixup(QString &input) const override
    {
        const QString text = input.trimmed();
        // No number counts as the least one, as the run reads it meanwhile.
        if (text.isEmpty() || text == u'-' || text == u'+')
            input = QString::number(minimum());
        else
            input = QString::number(qBound(qint64(minimum()), typed(text), qint64(maximum())));
    }

private:
    // A sign and decimal digits (validate has checked them); a number too
    // long for 64 bits is as far out of range as any.
    static qint64 typed(const QString &text)
    {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        if (ok)
            return value;
        return text.front() == u'-' ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
};

// The number a spin box shows as its text stands: what the user typed counts
// even before editing ends. A text that is not a number counts as the box's
// minimum, as the Windows spin edit control reads it.
inline int spinEditNumber(const QSpinBox *box)
{
    bool ok = false;
    const int value = box->cleanText().trimmed().toInt(&ok);
    return ok ? value : box->minimum();
}
