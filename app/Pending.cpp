// TEMPORARY: placeholders so the tree links while the pieces are written.
// Whoever implements a function deletes its placeholder here. This file must
// be gone before anything is called done.
#include "app/MainWindow.h"
#include "platform/Dialogs.h"
#include "files/TextLines.h"
#include "search/NumberScan.h"
#include "search/PageText.h"

#include <QCloseEvent>
#include <QWidget>

// ---- lead: controller, capture, browser
void TForm1::N2Click() {}
void TForm1::N3Click() {}
void TForm1::Timer1Timer() {}
void TForm1::StartSearch() {}
void TForm1::RequestPage() {}
void TForm1::ProcessResultPage() {}
void TForm1::Stop() {}
void TForm1::FinishSearch() {}
void TForm1::NavigateTo(const QByteArray &) {}
void TForm1::CapturePage(std::function<void()>) {}
void TForm1::requestCurrentPage() {}
void TForm1::beginKeyword() {}

