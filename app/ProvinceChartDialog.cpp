/*
 * Shows how many numbers each province has as painted bars with tick boxes, and offers to copy the
 * counts or to save the ticked provinces. New counts enter through the dialog, which hands them to
 * the bars and then sizes itself from the bars' size hint. The bars keep counts, names and ticks
 * in three lists matched by row, which must be replaced together. A change of ticks comes back as
 * checkedChanged, which enables the save button; the saving itself is left to whoever receives
 * saveChosenRequested.
 */
#include "app/ProvinceChartDialog.h"

#include "base/AnsiText.h"
#include "platform/ScreenFit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The length of the largest bar; the others are drawn in proportion to it.
constexpr int BarAreaWidth = 220;
constexpr int CountWidth = 64;
constexpr int Gap = 6;
// The most rows the dialog asks to show at once; a longer list scrolls.
constexpr int VisibleRows = 16;
} // namespace

ProvinceBars::ProvinceBars(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("provinceBars"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // Takes the focus by click and by Tab, without which keyPressEvent() would get no keys.
    setFocusPolicy(Qt::StrongFocus);
}

// Ticks follow the province, not the row: if the first of two rows was ticked and the new counts
// swap them, the second is ticked afterwards. A province missing from the new counts loses its
// tick.
void ProvinceBars::setCounts(const QList<ProvinceCount> &counts)
{
    // Read before anything is replaced, because checkedProvinces() matches the old ticks with the
    // old counts by row.
    const QList<QByteArray> ticked = checkedProvinces();
    m_counts = counts;
    m_names.clear();
    m_checked.clear();
    for (const ProvinceCount &c : counts) {
        m_names.append(Ansi::toUnicode(c.province));
        m_checked.append(ticked.contains(c.province));
    }
    m_current = 0;
    // Emitted once the three lists agree again, as the dialog's handler calls checkedProvinces()
    // at once.
    emit checkedChanged();
    updateGeometry();
    resize(sizeHint());
    update();
}

int ProvinceBars::rowHeight() const
{
    // The 6 extra pixels are the space between bars: paintEvent() leaves 3 above and 3 below each
    // one.
    return fontMetrics().height() + 6;
}

int ProvinceBars::nameWidth() const
{
    // The names' column is never narrower than this four-character name, so it has a width even
    // with no rows.
    int width = fontMetrics().horizontalAdvance(QStringLiteral("黑龙江省"));
    for (const QString &name : m_names)
        width = std::max(width, fontMetrics().horizontalAdvance(name));
    return width;
}

int ProvinceBars::checkWidth() const
{
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
}

// The box is centred in its row. With rows of 20 pixels and a box 13 high, row 2 has its box at 6
// + 40 + 3 = 49.
QRect ProvinceBars::checkRect(int row) const
{
    const int width = checkWidth();
    const int height = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    return QRect(Gap, Gap + row * rowHeight() + (rowHeight() - height) / 2, width, height);
}

QList<QByteArray> ProvinceBars::checkedProvinces() const
{
    QList<QByteArray> provinces;
    for (int i = 0; i < m_counts.size(); ++i)
        if (m_checked.value(i))
            provinces.append(m_counts[i].province);
    return provinces;
}

// A row out of range or a tick that is already so is passed over, so a signal from here means a
// real change.
void ProvinceBars::setChecked(int row, bool checked)
{
    if (row < 0 || row >= m_checked.size() || m_checked[row] == checked)
        return;
    m_checked[row] = checked;
    update();
    emit checkedChanged();
}

void ProvinceBars::mousePressEvent(QMouseEvent *event)
{
    const int row = (int(event->position().y()) - Gap) / rowHeight();
    // The test against Gap is needed because the division rounds towards zero: y 3 gives (3 - 6) /
    // 20 = 0, which would tick the first row from the margin above it.
    if (event->button() != Qt::LeftButton || event->position().y() < Gap || row >= m_counts.size()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_current = row;
    // The tick is turned over, so setChecked() always finds a change and repaints, which also
    // moves the focus mark to the new current row.
    setChecked(row, !isChecked(row));
}

void ProvinceBars::keyPressEvent(QKeyEvent *event)
{
    // Past this point there is at least one row, so the last row used as the limit for Key_Down is
    // never -1.
    if (m_counts.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        setChecked(m_current, !isChecked(m_current));
        return;
    case Qt::Key_Up:
        m_current = std::max(0, m_current - 1);
        update();
        return;
    case Qt::Key_Down:
        m_current = std::min(int(m_counts.size()) - 1, m_current + 1);
        update();
        return;
    default:
        // Other keys are passed on, so that the dialog still gets its own, such as Escape.
        QWidget::keyPressEvent(event);
    }
}

QSize ProvinceBars::minimumSizeHint() const
{
    // The scroll area makes the bars no smaller than their rows need.
    return sizeHint();
}

// The widths are summed in the order paintEvent() lays them out, and the two must change together.
// An empty list keeps the height of one row for its message; five rows of 20 pixels need 6 + 100 +
// 6 = 112.
QSize ProvinceBars::sizeHint() const
{
    return QSize(Gap + checkWidth() + Gap + nameWidth() + Gap + BarAreaWidth + Gap + CountWidth,
                 Gap + rowHeight() * std::max<int>(1, int(m_counts.size())) + Gap);
}

void ProvinceBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int height = rowHeight();
    const int names = nameWidth();
    if (m_counts.isEmpty()) {
        painter.drawText(rect().adjusted(Gap, Gap, -Gap, -Gap), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("列表中还没有号码。"));
        return;
    }
    // The first count is taken as the largest, so the counts must come sorted, largest first;
    // otherwise bars would outgrow their area. The lower limit of 1 keeps the division below from
    // dividing by zero.
    const qint64 largest = std::max<qint64>(1, m_counts.first().count);
    const QColor bar = palette().color(QPalette::Highlight);
    for (int i = 0; i < m_counts.size(); ++i) {
        const int top = Gap + i * height;
        QStyleOptionButton box;
        box.initFrom(this);
        box.rect = checkRect(i);
        box.state = (m_checked[i] ? QStyle::State_On : QStyle::State_Off) | QStyle::State_Enabled;
        if (hasFocus() && i == m_current)
            box.state |= QStyle::State_HasFocus;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
        const QRect nameRect(box.rect.right() + Gap, top, names, height);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(nameRect, Qt::AlignRight | Qt::AlignVCenter, m_names[i]);
        // With a largest count of 200, a count of 50 gets 50 * 220 / 200 = 55 pixels. A very small
        // count still gets one pixel.
        const int length = int(std::max<qint64>(1, m_counts[i].count * BarAreaWidth / largest));
        const QRect barRect(nameRect.right() + Gap, top + 3, length, height - 6);
        painter.fillRect(barRect, bar);
        // The count stands right after its bar and may use what the bar left free, so its space
        // ends at the same place in each row.
        painter.drawText(QRect(barRect.right() + Gap, top, CountWidth + BarAreaWidth - length, height),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_counts[i].count));
    }
}

ProvinceChartDialog::ProvinceChartDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("provinceChart"));
    setWindowTitle(QStringLiteral("号码归属地统计"));
    auto *layout = new QVBoxLayout(this);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("provinceChartTotal"));
    m_total->setTextFormat(Qt::PlainText);
    layout->addWidget(m_total);
    m_scroll = new QScrollArea(this);
    // Made without a parent, as setWidget() makes the scroll area its owner.
    m_bars = new ProvinceBars;
    m_scroll->setWidget(m_bars);
    // The bars fill the view however few they are: a list refreshed with
    // fewer rows leaves no grey below them.
    m_scroll->setWidgetResizable(true);
    // Not needed, since setCounts() sets a minimum width that holds the bars, the vertical scroll
    // bar and the frame.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *copy = buttons->addButton(QStringLiteral("复制"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("provinceChartCopyButton"));
    copy->setToolTip(QStringLiteral("把各省的号码数复制为文字"));
    m_saveChosen = buttons->addButton(QStringLiteral("只保存所选地区"), QDialogButtonBox::ActionRole);
    m_saveChosen->setObjectName(QStringLiteral("provinceChartSaveChosenButton"));
    m_saveChosen->setToolTip(QStringLiteral("勾选左边的省份，只保存这些省份的号码（按找到的顺序）"));
    m_saveChosen->setEnabled(false);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("provinceChartCloseButton"));
    connect(m_bars, &ProvinceBars::checkedChanged, this,
            [this] { m_saveChosen->setEnabled(!m_bars->checkedProvinces().isEmpty()); });
    connect(m_saveChosen, &QPushButton::clicked, this, [this] {
        const QList<QByteArray> provinces = m_bars->checkedProvinces();
        if (!provinces.isEmpty())
            emit saveChosenRequested(provinces);
    });
    connect(copy, &QPushButton::clicked, this, &ProvinceChartDialog::copyCounts);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The counts go in before show(), because setCounts() places a hidden dialog through
// openOnScreen() but resizes an open one where it stands. The last two calls bring forward a
// dialog that was already open behind others.
void ProvinceChartDialog::showCounts(const QList<ProvinceCount> &counts)
{
    setCounts(counts);
    show();
    raise();
    activateWindow();
}

void ProvinceChartDialog::setCounts(const QList<ProvinceCount> &counts)
{
    qint64 total = 0;
    for (const ProvinceCount &c : counts)
        total += c.count;
    m_total->setText(QStringLiteral("共 %1 个号码，按归属地的省份统计：").arg(total));
    // The bars come first, as all the sizes below are taken from their new size hint.
    m_bars->setCounts(counts);
    const QSize bars = m_bars->sizeHint();
    const int rowCount = std::max<int>(1, int(counts.size()));
    const int row = bars.height() / rowCount;
    const int frames = 2 * m_scroll->frameWidth();
    const int width = bars.width() + m_scroll->verticalScrollBar()->sizeHint().width() + frames;
    // Room for a few rows at least; the rest scrolls where the screen is
    // short (a large scale factor on a small screen), so that the buttons
    // below stay on it.
    m_scroll->setMinimumSize(width, row * std::min(rowCount, 3) + frames);
    // The share of the full height that 16 rows take: 32 rows of 20 pixels make 652 with the gaps,
    // and 652 * 16 / 32 gives 326 plus the frame. Up to 16 rows the whole height is asked for.
    const int wanted = bars.height() * std::min(VisibleRows, rowCount) / rowCount + frames;
    const int scrollHint = m_scroll->sizeHint().expandedTo(m_scroll->minimumSize()).height();
    // The dialog's own hint already counts the scroll area at scrollHint, so only the difference
    // is added: 328 wanted against 200 counted makes the dialog 128 higher.
    const QSize designed = sizeHint() + QSize(0, wanted - scrollHint);
    if (!isVisible()) {
        openOnScreen(this, designed);
        return;
    }
    // Open already: the new size, kept on the screen it is on.
    const QScreen *on = screen();
    if (!on) {
        resize(designed);
        return;
    }
    const QRect area = on->availableGeometry();
    const QRect place = fitOnScreen(designed, minimumSizeHint(), DesignedFrame, area);
    resize(place.size());
    QRect frame = frameGeometry();
    frame.setSize(place.size().grownBy(DesignedFrame));
    // Moves the frame no further than needed to bring it onto the screen. The + 1 is there because
    // QRect::right() is the last pixel inside: on an area from 0 to 1919 a frame 400 wide can
    // start at 1520. If the frame is larger than the area, the inner std::max keeps the upper
    // limit from falling below the lower one, which std::clamp requires, and the frame starts at
    // the area's left or top edge.
    const QPoint topLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)),
                         std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    if (topLeft != frameGeometry().topLeft())
        move(topLeft);
}

const QList<ProvinceCount> &ProvinceChartDialog::counts() const
{
    return m_bars->counts();
}

void ProvinceChartDialog::copyCounts()
{
    QApplication::clipboard()->setText(Ansi::toUnicode(ProvinceCountsText(counts())));
}
