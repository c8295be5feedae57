#pragma once
// The summary of a list by province: a bar for each province with its count,
// largest first, painted, and a 复制 button that puts the counts on the
// clipboard as text ("province<TAB>count" lines and the total). Not modal:
// the window stays usable while it is open.
#include "search/ProvinceTally.h"

#include <QDialog>

class QLabel;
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int rowHeight() const;
    int nameWidth() const;

    QList<ProvinceCount> m_counts;
    QList<QString> m_names; // the provinces as text, for painting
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

private:
    void copyCounts();

    ProvinceBars *m_bars = nullptr;
    QLabel *m_total = nullptr;
    QScrollArea *m_scroll = nullptr;
};
