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
    connect(session, &SearchSession::runFinished, this, [this] { runGuarded([this] { runFinished(); }); });
    // Open while a new run empties the list, the summary is of no list any
    // more: it shows the emptied one, not the last run's counts.
    connect(m_controls.results, &NumberListModel::modelReset, this, [this] {
        if (m_chart && m_chart->isVisible())
            m_chart->setCounts({});
    });
}

void HomeCommands::addListActions(QMenu &menu)
{
    QAction *chart = menu.addAction(QStringLiteral("各省号码统计(&T)..."));
    chart->setObjectName(QStringLiteral("provinceChartAction"));
    connect(chart, &QAction::triggered, this, [this] { runGuarded([this] { showProvinceChart(); }); });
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
    if (!m_chart) {
        m_chart = new ProvinceChartDialog(m_controls.window);
        connect(m_chart, &ProvinceChartDialog::saveChosenRequested, this,
                [this](const QList<QByteArray> &provinces) { runGuarded([&] { saveProvinces(provinces); }); });
    }
    m_chart->showCounts(CountProvinces(m_controls.results->borrowedNumbers(), NumberHome::shared()));
}

void HomeCommands::saveProvinces(const QList<QByteArray> &provinces)
{
    if (!m_controls.saveRows)
        return;
    // The list as it is now, which may have grown since the chart was shown.
    const QList<QByteArray> numbers = m_controls.results->borrowedNumbers();
    NumberHome &homes = NumberHome::shared();
    // By the chart's own buckets, so "中国（省份不详）" and "号段未分配"
    // can be chosen too.
    m_controls.saveRows([&](qint32 row) { return provinces.contains(HomeProvince(homes.describe(numbers.at(row)))); });
}

void HomeCommands::runFinished()
{
    // Only over a window the user sees: a run that ends in the tray, or
    // with nothing found, has no summary to pop up.
    if (m_controls.results->count() > 0 && m_controls.window->isVisible() && !m_controls.window->isMinimized())
        showProvinceChart();
}
