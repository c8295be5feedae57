#pragma once
// A label that opens an outside address: bold, underlined, blue; red while
// the mouse is over it; a left press (not the release) opens the address at
// once, and from then on the label rests fuchsia for as long as it lives,
// the way a browser marks a visited link.
#include "platform/AddressOpener.h"

#include <QColor>
#include <QLabel>

class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    LinkLabel(const QString &caption, QString address, AddressOpener opener, QWidget *parent = nullptr);

    QString address() const { return m_address; }
    bool visited() const { return m_visited; }
    // The colour the caption is drawn in right now.
    QColor textColour() const;

    static QColor restColour() { return Qt::blue; }
    static QColor hoverColour() { return Qt::red; }
    static QColor visitedColour() { return QColor(0xFF, 0x00, 0xFF); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void paintIn(const QColor &colour);

    QString m_address;
    AddressOpener m_open;
    bool m_visited = false;
};
