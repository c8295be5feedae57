#pragma once
// Draws the 归属地 cells of the result list. The list's repaint after a
// page is most of what a page of numbers costs the window, and two things
// in it are dear: the style's way of drawing a cell lays its text out again
// every time (tens of microseconds for a line of Chinese), and a number of
// a prefix never asked before costs the phone-number library microseconds
// more. So the homes, a few hundred texts, are each laid out once for the
// column's width and drawn from that, looking as the style draws them (its
// panel and selection, its text margin, its colours, elided on the right);
// and a cell whose home the model is still learning aside is drawn without
// it and drawn again a moment later, when the home is known or, failing
// that, asked for then.
#include <QFont>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>
#include <vector>

class HomeCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // `knownIdRole` gives a cell's home as a NumberHome id where it is known
    // without asking the library, else -1; `idRole` asks it.
    HomeCellDelegate(int knownIdRole, int idRole, QObject *parent = nullptr);
    // The same drawing for another column of a few texts by id (the
    // carriers): `textOf` gives an id's text.
    HomeCellDelegate(int knownIdRole, int idRole, std::function<QString(int id)> textOf, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How long a cell waits for its home to be learnt before it is drawn
    // again: a page's homes are learnt in well under this.
    static constexpr int RedrawDelayMs = 20;

private:
    struct Laid
    {
        bool ready = false;
        QString text;      // the whole home, for the style's measures
        QStaticText shown; // as drawn: elided to the width
        QSize size;        // of its line
    };
    const Laid &laidOut(int id, const QStyleOptionViewItem &option, int textWidth) const;
    void redrawWaitingCells();

    int m_knownIdRole;
    int m_idRole;
    std::function<QString(int id)> m_textOf;
    // By id, for the font and width they were laid out for.
    mutable std::vector<Laid> m_laid;
    mutable QFont m_font;
    mutable int m_width = -1;
    // The cells drawn without their home, and where.
    mutable QRegion m_waiting;
    mutable QPointer<QWidget> m_surface;
    mutable QTimer m_redraw;
    bool m_redrawing = false;
};
