#include "app/UnsavedList.h"

#include "app/NumberListModel.h"
#include "platform/Dialogs.h"

#include <algorithm>

UnsavedList::UnsavedList(NumberListModel *results, QWidget *window, QObject *parent)
    : QObject(parent), m_results(results), m_window(window)
{
    setObjectName(QStringLiteral("unsavedList"));
    connect(m_results, &NumberListModel::modelReset, this, [this] {
        ++m_generation;
        m_savedRows = 0;
    });
}

int UnsavedList::unsavedCount() const
{
    return std::max(0, m_results->count() - m_savedRows);
}

UnsavedList::SavePoint UnsavedList::savePoint() const
{
    return {m_generation, m_results->count()};
}

void UnsavedList::markSaved(SavePoint written)
{
    if (written.generation == m_generation)
        m_savedRows = std::max(m_savedRows, written.rows);
}

void UnsavedList::askBeforeEmptying(const std::function<void()> &proceed)
{
    if (unsavedCount() == 0) {
        proceed();
        return;
    }
    // Only the rows no save has written: the earlier ones are in a file.
    const QString text = QStringLiteral("列表中有 %1 个号码尚未保存。").arg(unsavedCount());
    switch (Dialogs::askSaveOrDiscard(m_window, text)) {
    case Dialogs::Answer::Yes:
        if (m_saver)
            m_saver(proceed);
        return;
    case Dialogs::Answer::No:
        proceed();
        return;
    default:
        return;
    }
}
