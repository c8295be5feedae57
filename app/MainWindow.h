#pragma once
// The main window: its layout, start-up and closing, and the links to the
// outside (home page, contact, about box). The commands that have state and
// rules of their own live in the classes it owns and wires: FileCommands
// (import, save, 进程, merge, builder), SearchCommands (搜索, 终止 and the
// result list) and TrayCommands (the tray icon's menu, minimising to it).
#include "app/WindowEnvironment.h"
#include "search/SearchRun.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class AboutDialog;
class BrowserAdapter;
class ExclusionCommands;
class FileCommands;
class HomeCommands;
class NumberListModel;
class NumberListOrder;
class NumberListView;
class ResultJournal;
class RunProgressView;
class SearchCommands;
class SearchSession;
class StatusPanels;
class TrayCommands;
class UnsavedList;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(WindowEnvironment env = WindowEnvironment::system(), QWidget *parent = nullptr);
    ~MainWindow() override;

    // The search run, its record and its pacing timer (owned by the window).
    SearchSession *session = nullptr;
    SearchRun &run();
    const SearchRun &run() const;

    // Controls (owned by the window through Qt's parent/child tree).
    QWidget *commandBar = nullptr;
    QToolButton *importButton = nullptr;        // 导入
    QToolButton *searchButton = nullptr;        // 搜索
    QToolButton *stopButton = nullptr;          // 终止
    QToolButton *saveButton = nullptr;          // 保存
    QToolButton *progressButton = nullptr;      // 进程
    QToolButton *builderButton = nullptr;       // 创建
    QToolButton *mergeButton = nullptr;         // 合并
    QToolButton *homePageButton = nullptr;      // 主页
    QToolButton *aboutButton = nullptr;         // 关于
    QToolButton *exitButton = nullptr;          // 退出
    QWidget *settingsRow = nullptr;
    QSpinBox *speedBox = nullptr;               // 速度[秒]
    QCheckBox *dedupeBox = nullptr;             // 去重
    QCheckBox *completeBox = nullptr;           // 全面识别
    QSpinBox *pageLimitBox = nullptr;           // 页数
    QCheckBox *autosaveBox = nullptr;           // 自动存盘
    QLineEdit *keywordFileEdit = nullptr;       // 搜索文件
    NumberListView *resultList = nullptr;       // 手机号码列表
    NumberListModel *resultModel = nullptr;     // rows of resultList, in the order found
    NumberListOrder *resultOrder = nullptr;     // the rows as resultList shows them (sorted or found)
    QFrame *browserFrame = nullptr;
    QFrame *browserPanel = nullptr;
    QWidget *browserView = nullptr;             // the browser's widget, if it has one
    // The pane's first page, in the browser's place until the first search
    // starts; gone (null) from then on.
    QWidget *welcomePage = nullptr;
    StatusPanels *statusBar = nullptr;
    // Beside the status bar while a check page holds the run: loads the
    // held search again in the pane.
    QToolButton *reopenSearchButton = nullptr;  // 重新打开搜索页
    // Beside the status bar's panels: how far the run has come, and its sum.
    RunProgressView *runProgress = nullptr;
    // The about box, created once after the window and kept for the
    // program's life (main() hands it in; tests may leave it out). The
    // keyword list builder is handed to the file commands the same way.
    AboutDialog *aboutDialog = nullptr;
    // The commands the window owns and wires.
    FileCommands *files = nullptr;
    SearchCommands *search = nullptr;
    HomeCommands *homes = nullptr; // the 归属地 column and its summary; null without the library
    ExclusionCommands *exclusion = nullptr; // the files whose numbers a run never lists
    // The notification-area icon and its menu; minimising hides to it.
    TrayCommands *tray = nullptr;
    // Whether the list holds numbers no save has written, and the question
    // before 导入 or 搜索 empties such a list.
    UnsavedList *unsavedList = nullptr;
    // The result list's journal; absent when the environment keeps none.
    ResultJournal *journal = nullptr;

    BrowserAdapter &browser();
    const WindowEnvironment &environment() const;

    // Commands. Each may raise HarveloError; the connections route that to
    // the default error handler.
    void openHomePage();
    void openContactMail(); // tray menu
    void showAbout();
    void exitProgram();

    // Says in the status bar why the 归属地 cannot be listed.
    void tellHomeProblem(const QString &problem);

    // Status bar panel i (0..6).
    QString panelText(int i) const;
    void setPanelText(int i, const QString &text);

protected:
    // Asks before the program ends, however the window is closed.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void initialise();
    // The first search: the browser takes the pane, for good.
    void leaveWelcomePage();

    WindowEnvironment m_env;
    std::unique_ptr<BrowserAdapter> m_browser;
};
