#pragma once
// The result list's homes (归属地) and carriers (运营商): the columns shown
// or hidden from the list header's menu, the choices kept in the settings
// file, and the summary
// by province, shown at the end of a run and from the list's menu. Owned by
// the window; absent in a build without the phone-number library.
#include <QObject>
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class NumberListModel;
class NumberListView;
class ProvinceChartDialog;
class QMenu;
class QWidget;
class SearchSession;

class HomeCommands : public QObject
{
    Q_OBJECT

public:
    struct Controls
    {
        QWidget *window = nullptr; // the summary's owner
        NumberListView *resultList = nullptr;
        NumberListModel *results = nullptr;
        int numberListWidth = 0; // the list's width with the numbers alone
        int numberColumnWidth = 0; // the numbers' column alone
        int numberColumnBesideHomeWidth = 0; // the numbers' column beside the homes
        int homeColumnWidth = 0;
        // 保存 of the rows a filter chooses (by row, in the order found): 只保存所选地区.
        std::function<void(const std::function<bool(qint32 row)> &keep)> saveRows;
        int carrierColumnWidth = 0;
    };

    HomeCommands(Controls controls, std::function<QString()> settingsPath, SearchSession *session,
                 QObject *parent = nullptr);

    // The column as the settings file has it.
    void loadSettings();
    // Its entries in the list's menu ("各省号码统计(&T)...").
    void addListActions(QMenu &menu);
    // The summary of the list as it is now.
    void showProvinceChart();
    // 只保存所选地区: the numbers of these provinces (as the chart names
    // them), through 保存.
    void saveProvinces(const QList<QByteArray> &provinces);
    // Created on first use; null before.
    ProvinceChartDialog *provinceChart() const { return m_chart; }

private:
    // The list's width follows the columns shown.
    void showColumns(bool homes, bool carriers);
    void columnToggled(int column, bool shown);
    void runFinished();

    Controls m_controls;
    std::function<QString()> m_settingsPath;
    ProvinceChartDialog *m_chart = nullptr;
};
