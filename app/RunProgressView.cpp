#include "app/RunProgressView.h"

#include "app/StatusPanels.h"
#include "search/RunProgress.h"

#include <QEvent>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {
constexpr int BarSteps = 1000;
// The message's indent and bevels in its panel, and a gap before the progress.
constexpr int MessageSlack = 12;
constexpr int RowHeight = 19; // the status bar's
}

RunProgressView::RunProgressView(StatusPanels *panels, QWidget *after, QWidget *parent)
    : QWidget(parent), m_panels(panels), m_after(after)
{
    setObjectName(QStringLiteral("runProgress"));
    setFixedHeight(RowHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 4, 1);
    row->setSpacing(6);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("runProgressLabel"));
    // Plain text always: nothing a run says is markup.
    label->setTextFormat(Qt::PlainText);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("runProgressBar"));
    bar->setAccessibleName(QStringLiteral("搜索进度"));
    bar->setRange(0, BarSteps);
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    // Wide enough for the longest time left it says below a day.
    bar->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("剩余约 23 小时 59 分")) + 24);
    row->addWidget(label);
    row->addWidget(bar);
    hide();

    connect(m_panels, &StatusPanels::panelTextChanged, this, [this](int i) {
        if (i == m_panels->panelCount() - 1)
            fit();
    });
    parent->installEventFilter(this);
    if (m_after)
        m_after->installEventFilter(this);
}

QSize RunProgressView::minimumSizeHint() const
{
    return QSize(0, RowHeight);
}

void RunProgressView::setRows(QBoxLayout *besidePanels, int index, QBoxLayout *ownRow)
{
    m_besidePanels = besidePanels;
    m_besideIndex = index;
    m_ownRow = ownRow;
}

void RunProgressView::showProgress(const RunProgress &progress)
{
    using State = RunProgress::State;
    m_wanted = progress.state() != State::Idle;
    const bool finished = progress.state() == State::Finished;
    m_labelText = finished ? progress.summaryText() : progress.positionText();
    bar->setVisible(!finished);
    bar->setValue(qRound(progress.fractionDone() * BarSteps));
    // The bar's format would take "%" for one of its own placeholders.
    bar->setFormat(progress.stateText().replace(u'%', QStringLiteral("%%")));
    const QString detail = progress.detailText();
    setToolTip(detail);
    bar->setAccessibleDescription(detail);
    fit();
}

bool RunProgressView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == parentWidget() && type == QEvent::Resize)
        || (watched == m_after && (type == QEvent::Show || type == QEvent::Hide)))
        fit();
    return QWidget::eventFilter(watched, event);
}

void RunProgressView::placeIn(bool ownRow)
{
    if (ownRow == m_inOwnRow || !m_besidePanels)
        return;
    m_inOwnRow = ownRow;
    // The way back goes with the progress: beside the panels it would cut
    // the message the progress stepped down for.
    if (ownRow) {
        m_besidePanels->removeWidget(this);
        m_ownRow->addWidget(this, 1);
        if (m_after) {
            m_besidePanels->removeWidget(m_after);
            m_ownRow->addWidget(m_after);
        }
    } else {
        if (m_after) {
            m_ownRow->removeWidget(m_after);
            m_besidePanels->insertWidget(m_besideIndex, m_after);
        }
        m_ownRow->removeWidget(this);
        m_besidePanels->insertWidget(m_besideIndex, this);
    }
}

void RunProgressView::fit()
{
    if (!m_wanted) {
        placeIn(false);
        hide();
        return;
    }
    const int last = m_panels->panelCount() - 1;
    const int message = m_panels->panelRect(last).left()
                        + m_panels->fontMetrics().horizontalAdvance(m_panels->panelText(last)) + MessageSlack;
    const int after = m_after && !m_after->isHidden() ? m_after->sizeHint().width() : 0;
    const QMargins margins = layout()->contentsMargins();
    const int barPart = bar->isHidden() ? 0 : bar->minimumWidth() + layout()->spacing();
    const QFontMetrics metrics = label->fontMetrics();
    const int whole = metrics.horizontalAdvance(m_labelText);
    const int shortest = std::min(whole, metrics.horizontalAdvance(QStringLiteral("关键字 1…")));
    // QLabel's own hint rounds the text's width up by a pixel or two.
    const auto labelRoomIn = [&](int room) { return room - margins.left() - margins.right() - barPart - 2; };
    const int besideRoom = parentWidget()->width() - after - message;
    int labelRoom = labelRoomIn(besideRoom);
    // Beside the panels while the whole label fits there (or, without a row
    // of its own, while a shortened one does); below them otherwise.
    const bool ownRow = m_ownRow && labelRoom < whole;
    placeIn(ownRow);
    if (ownRow)
        labelRoom = labelRoomIn(parentWidget()->width() - after);
    if (labelRoom < shortest) {
        hide();
        return;
    }
    label->setText(whole <= labelRoom ? m_labelText : metrics.elidedText(m_labelText, Qt::ElideRight, labelRoom));
    show();
}
