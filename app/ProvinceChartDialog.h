#pragma once
// The summary of a list by province: a bar for each province with its count,
// largest first, painted, and a 复制 button that puts the counts on the
// clipboard as text ("province<TAB>count" lines and the total). Rows can be
// ticked, and 只保存所选地区 saves the ticked provinces' numbers. Not modal:
// the window stays usable while it is open.
#include "search/ProvinceTally.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

// The painted bars; alone so that it can size itself to its rows.
class ProvinceBars : public QWidget
{
    Q_OBJECT

public:
    explicit ProvinceBars(QWidget *parent = nullptr);
    void setCounts(const QList<ProvinceCount> &counts);
    const QList<ProvinceCount> &counts() const { return m_counts; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The ticked rows' provinces, in the rows' order. A province stays
    // ticked when the counts are shown again.
    QList<QByteArray> checkedProvinces() const;
    bool isChecked(int row) const { return m_checked.value(row); }
    void setChecked(int row, bool checked);
    // The box of a row, where a click ticks it (the whole row takes clicks).
    QRect checkRect(int row) const;

signals:
    void checkedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int rowHeight() const;
    int nameWidth() const;
    int checkWidth() const;

    QList<ProvinceCount> m_counts;
    QList<QString> m_names; // the provinces as text, for painting
    QList<bool> m_checked;
    int m_current = 0; // the row the space bar ticks
};

class ProvinceChartDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProvinceChartDialog(QWidget *parent = nullptr);
    // The counts of these numbers, shown now.
    void showCounts(const QList<ProvinceCount> &counts);
    // The same, in the window as it is (shown or not), without bringing it up.
    void setCounts(const QList<ProvinceCount> &counts);
    const QList<ProvinceCount> &counts() const;
    ProvinceBars *bars() const { return m_bars; }

signals:
    // 只保存所选地区, with the ticked provinces.
    void saveChosenRequested(const QList<QByteArray> &provinces);

private:
    void copyCounts();
    QPushButton *m_saveChosen = nullptr;

    ProvinceBars *m_bars = nullptr;
    QLabel *m_total = nullptr;
    QScrollArea *m_scroll = nullptr;
};
