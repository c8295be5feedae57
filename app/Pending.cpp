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

// ---- helper C: window, dialogs
FormEnvironment FormEnvironment::system() { return {}; }
TForm1::TForm1(FormEnvironment env, QWidget *parent) : QMainWindow(parent), m_env(std::move(env)) {}
TForm1::~TForm1() = default;
QString TForm1::settingsFilePath() const { return {}; }
void TForm1::FormCreate() {}
void TForm1::N5Click() {}
void TForm1::SpeedButton11Click() {}
void TForm1::SpeedButton1Click() {}
void TForm1::N20Click() {}
void TForm1::N15Click() {}
void TForm1::SpeedButton10Click() {}
QString TForm1::panelText(int) const { return {}; }
void TForm1::setPanelText(int, const QString &) {}
void TForm1::closeEvent(QCloseEvent *) {}
void TForm1::buildLayout() {}
void TForm1::ExtractMobileNumbers() {}
QString makerContactLine() { return {}; }
namespace Dialogs {
QString applicationTitle() { return {}; }
void setHook(Hook) {}
void showInformation(QWidget *, const QString &) {}
void showWarning(QWidget *, const QString &) {}
void showMessage(QWidget *, const QString &) {}
Answer::Button askYesNo(QWidget *, const QString &) { return Answer::Yes; }
bool inputQuery(QWidget *, const QString &, const QString &, QString &) { return false; }
bool getOpenFileName(QWidget *, const QString &, const QString &, const QString &, const QString &, const QString &, QString &) { return false; }
bool getOpenFileNames(QWidget *, const QString &, const QString &, const QString &, const QString &, const QString &, QStringList &) { return false; }
bool getSaveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &, const QString &, QString &) { return false; }
void showApplicationError(const QString &) {}
QString errorBoxText(const QString &m) { return m; }
}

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

