#pragma once
// Whether the result list holds numbers no save has written yet (rows a run
// listed, or rows given back after a crash), and the question asked before
// such a list is emptied by 导入 or 搜索: "列表中有 N 个号码尚未保存。" with
// 保存, 不保存 and 取消. A list saved since its last row, or an empty one,
// goes without a question.
#include <QObject>

#include <functional>

class NumberListModel;
class QWidget;

class UnsavedList : public QObject
{
    Q_OBJECT

public:
    // How far the list is written: a save takes one before it writes and
    // hands it back once the file is on the disk, so that rows listed while
    // the file was being written still count as unsaved.
    struct SavePoint
    {
        quint64 generation = 0;
        int rows = 0;
    };
    // Writes the list, asking for a file first; calls `saved` once the file
    // is written, and never when the user cancels or the save fails.
    using Saver = std::function<void(std::function<void()> saved)>;

    UnsavedList(NumberListModel *results, QWidget *window, QObject *parent);

    void setSaver(Saver saver) { m_saver = std::move(saver); }

    int unsavedCount() const;
    SavePoint savePoint() const;
    void markSaved(SavePoint written);

    // Calls `proceed` (which empties the list) at once when nothing would be
    // lost, after a successful save when the user answers 保存, at once on
    // 不保存, and never on 取消.
    void askBeforeEmptying(const std::function<void()> &proceed);

private:
    NumberListModel *m_results;
    QWidget *m_window;
    Saver m_saver;
    // Each emptying starts a new list: a save of the one before says
    // nothing about it.
    quint64 m_generation = 0;
    int m_savedRows = 0;
};
