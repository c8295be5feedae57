#include "app/ExclusionListDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

ExclusionListDialog::ExclusionListDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("exclusionListDialog"));
    setWindowTitle(QStringLiteral("排除名单"));
    auto *layout = new QVBoxLayout(this);
    auto *about = new QLabel(QStringLiteral("搜索时不列出这些文件中的号码，例如已经联系过的、要求不再联系的。\n"
                                            "每次开始搜索时读取一次；文件可以是本程序保存的文本或 CSV 文件，\n"
                                            "也可以是每行一个号码的任何文本文件。"),
                             this);
    about->setTextFormat(Qt::PlainText);
    layout->addWidget(about);

    fileList = new QTreeWidget(this);
    fileList->setObjectName(QStringLiteral("exclusionFileList"));
    fileList->setColumnCount(2);
    fileList->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("号码数")});
    fileList->setRootIsDecorated(false);
    fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList->setUniformRowHeights(true);
    fileList->header()->setStretchLastSection(false);
    fileList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    fileList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    fileList->setMinimumSize(420, 140);
    layout->addWidget(fileList, 1);

    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("exclusionTotal"));
    m_total->setTextFormat(Qt::PlainText);
    layout->addWidget(m_total);

    auto *buttons = new QDialogButtonBox(this);
    addButton = buttons->addButton(QStringLiteral("添加..."), QDialogButtonBox::ActionRole);
    addButton->setObjectName(QStringLiteral("exclusionAddButton"));
    removeButton = buttons->addButton(QStringLiteral("移除"), QDialogButtonBox::ActionRole);
    removeButton->setObjectName(QStringLiteral("exclusionRemoveButton"));
    removeButton->setEnabled(false);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("exclusionCloseButton"));
    layout->addWidget(buttons);

    connect(addButton, &QPushButton::clicked, this, &ExclusionListDialog::addRequested);
    connect(removeButton, &QPushButton::clicked, this, [this] {
        QStringList chosen;
        for (const QTreeWidgetItem *item : fileList->selectedItems())
            chosen.append(item->data(0, Qt::UserRole).toString());
        if (!chosen.isEmpty())
            emit removeRequested(chosen);
    });
    connect(fileList, &QTreeWidget::itemSelectionChanged, this,
            [this] { removeButton->setEnabled(!fileList->selectedItems().isEmpty()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ExclusionListDialog::setRows(const QList<Row> &rows)
{
    fileList->clear();
    qsizetype total = 0;
    int unreadable = 0;
    for (const Row &row : rows) {
        auto *item = new QTreeWidgetItem(fileList);
        item->setText(0, QDir::toNativeSeparators(row.path));
        item->setToolTip(0, QDir::toNativeSeparators(row.path));
        item->setData(0, Qt::UserRole, row.path);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (row.count) {
            item->setText(1, QString::number(*row.count));
            total += *row.count;
        } else {
            ++unreadable;
            item->setText(1, QStringLiteral("无法读取"));
            item->setToolTip(1, row.reason);
            item->setForeground(1, Qt::red);
        }
    }
    QString text = rows.isEmpty() ? QStringLiteral("名单是空的：搜索列出找到的全部号码。")
                                  : QStringLiteral("共 %1 个文件，%2 个号码。").arg(rows.size()).arg(total);
    if (unreadable > 0)
        text += QStringLiteral("有 %1 个文件无法读取，移除它或使它可以读取后才能开始搜索。").arg(unreadable);
    m_total->setText(text);
    removeButton->setEnabled(false);
}

QStringList ExclusionListDialog::files() const
{
    QStringList paths;
    for (int i = 0; i < fileList->topLevelItemCount(); ++i)
        paths.append(fileList->topLevelItem(i)->data(0, Qt::UserRole).toString());
    return paths;
}
