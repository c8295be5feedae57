#include "app/MainWindow.h"

#include "app/NumberListModel.h"
#include "search/NumberScan.h"

#include <QCheckBox>
#include <QTreeView>

void MainWindow::ExtractMobileNumbers()
{
    if (Run.PageLines.isEmpty())
        return;

    // The list is not repainted while a page is listed, and it is scrolled
    // once, to the page's last row, when the page is done (also when the
    // scan fails half-way: the rows listed so far stay). Nothing is drawn in
    // between, so the user sees the same as with a scroll after every row,
    // while a list of 100,000 rows is laid out once per page instead of once
    // per number.
    struct PageListing
    {
        QTreeView *view;
        NumberListModel *model;
        int rowsBefore;
        ~PageListing()
        {
            if (model->count() > rowsBefore)
                view->scrollTo(model->index(model->count() - 1));
            view->setUpdatesEnabled(true);
        }
    } listing{resultList, resultModel, resultModel->count()};
    resultList->setUpdatesEnabled(false);

    scanPageLines(Run.PageLines, Run.MobilePrefixes, Run.SeenNumbers, dedupeBox->isChecked(),
                  [this](const QByteArray &number) {
                      resultModel->appendNumber(number);
                      ++Run.FoundCount;
                      setPanelText(5, QString::number(Run.FoundCount));
                  });
}
