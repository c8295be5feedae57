#pragma once
// The exclusion list: the number files whose numbers a run never lists,
// each with the count of numbers it holds, added and removed here. Every
// change is kept at once (ExclusionCommands writes the settings file); the
// files are read again when a run starts.
#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTreeWidget;

class ExclusionListDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExclusionListDialog(QWidget *parent = nullptr);

    // The files shown, in order, with their counts (nothing: the file could
    // not be read, `reason` says why).
    struct Row
    {
        QString path;
        std::optional<qsizetype> count;
        QString reason;
    };
    void setRows(const QList<Row> &rows);
    QStringList files() const;

    QTreeWidget *fileList = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;

signals:
    void addRequested();
    void removeRequested(const QStringList &files);

private:
    QLabel *m_total = nullptr;
};
