#include "app/HomeCommands.h"

#include "app/BusyCursor.h"
#include "app/NumberListModel.h"
#include "app/NumberListView.h"
#include "app/ProvinceChartDialog.h"
#include "base/SystemFile.h"
#include "files/Settings.h"
#include "platform/Guard.h"
#include "search/NumberHome.h"
#include "search/ProvinceTally.h"
#include "search/SearchSession.h"

#include <QMenu>

HomeCommands::HomeCommands(Controls controls, std::function<QString()> settingsPath, SearchSession *session,
                           QObject *parent)
    : QObject(parent), m_controls(controls), m_settingsPath(std::move(settingsPath))
{
    NumberListView *list = m_controls.resultList;
    list->setColumnWidth(NumberListModel::HomeColumn, m_controls.homeColumnWidth);
    list->setColumnWidth(NumberListModel::CarrierColumn, m_controls.carrierColumnWidth);
    connect(list, &NumberListView::columnShownChanged, this, [this](int column, bool shown) {
        if (column == NumberListModel::HomeColumn || column == NumberListModel::CarrierColumn)
            runGuarded([&] { columnToggled(column, shown); });
    });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
        QMenu menu(list);
        QAction *chart = menu.addAction(QStringLiteral("各省号码统计(&T)..."));
        chart->setObjectName(QStringLiteral("provinceChartAction"));
        connect(chart, &QAction::triggered, this, [this] { runGuarded([this] { showProvinceChart(); }); });
        menu.exec(list->viewport()->mapToGlobal(at));
    });
    connect(session, &SearchSession::runFinished, this, [this] { runGuarded([this] { runFinished(); }); });
}

void HomeCommands::loadSettings()
{
    // As for the other settings: what is no regular file (a FIFO would hold
    // the start-up) reads as missing.
    const QString path = m_settingsPath();
    const bool readable = SystemFile::isRegularOrMissing(path);
    showColumns(readable ? ReadHomeColumnShown(path) : true, readable ? ReadCarrierColumnShown(path) : true);
}

void HomeCommands::showColumns(bool homes, bool carriers)
{
    NumberListView *list = m_controls.resultList;
    list->setColumnShown(NumberListModel::HomeColumn, homes);
    list->setColumnShown(NumberListModel::CarrierColumn, carriers);
    // The numbers give up the room their digits do not need, the browser
    // beside the list the rest; with both hidden, the list is as it always was.
    const bool beside = homes || carriers;
    const int numbers = beside ? m_controls.numberColumnBesideHomeWidth : m_controls.numberColumnWidth;
    list->setColumnWidth(NumberListModel::NumberColumn, numbers);
    list->setFixedWidth(m_controls.numberListWidth - m_controls.numberColumnWidth + numbers
                        + (homes ? m_controls.homeColumnWidth : 0) + (carriers ? m_controls.carrierColumnWidth : 0));
}

void HomeCommands::columnToggled(int column, bool shown)
{
    NumberListView *list = m_controls.resultList;
    showColumns(list->isColumnShown(NumberListModel::HomeColumn), list->isColumnShown(NumberListModel::CarrierColumn));
    if (column == NumberListModel::HomeColumn)
        WriteHomeColumnShown(m_settingsPath(), shown);
    else
        WriteCarrierColumnShown(m_settingsPath(), shown);
}

void HomeCommands::showProvinceChart()
{
    const BusyCursor busy;
    if (!m_chart)
        m_chart = new ProvinceChartDialog(m_controls.window);
    m_chart->showCounts(CountProvinces(m_controls.results->borrowedNumbers(), NumberHome::shared()));
}

void HomeCommands::runFinished()
{
    // Only over a window the user sees: a run that ends in the tray, or
    // with nothing found, has no summary to pop up.
    if (m_controls.results->count() > 0 && m_controls.window->isVisible() && !m_controls.window->isMinimized())
        showProvinceChart();
}
