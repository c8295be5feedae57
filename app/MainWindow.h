#pragma once
// The main window. Its members are defined by subject:
//   app/MainWindow.cpp      layout, start-up, closing
//   app/FileCommands.cpp    import, save results, settings file, merge, keyword builder
//   app/SearchCommands.cpp  search, stop, the paced page requests and the result list
//   app/HelpCommands.cpp    home page, contact, about box
//   app/TrayCommands.cpp    the tray icon's menu, minimising to the tray
#include "app/MakerLinks.h"
#include "platform/AddressOpener.h"
#include "platform/Browser.h"
#include "search/SearchSession.h"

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
class KeywordBuilderDialog;
class NumberListModel;
class NumberListView;
class TrayCommands;
class StatusPanels;

// What the window takes from the system, handed in so tests can replace it.
struct WindowEnvironment
{
    // The embedded browser; by default the web engine.
    std::function<std::unique_ptr<BrowserAdapter>(QWidget *parent)> makeBrowser;
    // The connectivity test's address lookup; by default GetLocalIPAddress.
    std::function<QByteArray()> localAddress;
    // The executable's folder and its file name as the program's home system
    // knows it (for the settings file); by default the running executable's.
    QString exeDir;
    QString exeFileName;
    // Hands web and mail addresses to the desktop; by default openWithDesktop.
    AddressOpener openAddress;
    // Where the settings file goes when the executable's folder cannot take
    // it (an installed program); empty keeps it beside the executable.
    QString userConfigDir;

    static WindowEnvironment system();
};

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(WindowEnvironment env = WindowEnvironment::system(), QWidget *parent = nullptr);
    ~MainWindow() override;

    // The search run, its record and its pacing timer (owned by the window).
    SearchSession *session = nullptr;
    SearchRun &run() { return session->run(); }
    const SearchRun &run() const { return session->run(); }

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
    QSpinBox *pageLimitBox = nullptr;           // 页数
    QCheckBox *autosaveBox = nullptr;           // 自动存盘
    QLineEdit *keywordFileEdit = nullptr;       // 搜索文件
    NumberListView *resultList = nullptr;       // 手机号码列表
    NumberListModel *resultModel = nullptr;     // rows of resultList
    QFrame *browserFrame = nullptr;
    QFrame *browserPanel = nullptr;
    QWidget *browserView = nullptr;             // the browser's widget, if it has one
    StatusPanels *statusBar = nullptr;
    // The two dialogs, created once after the window and kept for the
    // program's life (main() hands them in; tests may leave them out).
    AboutDialog *aboutDialog = nullptr;
    KeywordBuilderDialog *keywordBuilder = nullptr;
    // The notification-area icon and its menu; minimising hides to it.
    TrayCommands *tray = nullptr;
    QString lastImportedFile;          // the import dialog's previous choice, proposed again
    QString lastMergeSource;           // the merge's first source last chosen, proposed again

    BrowserAdapter &browser() { return *m_browser; }
    const WindowEnvironment &environment() const { return m_env; }
    // The settings file's full path: the executable's folder + SettingsFileName,
    // or the user's configuration folder where that folder cannot take it.
    QString settingsFilePath() const;

    // Commands. Each may raise HarveloError; the connections route that to
    // the default error handler.
    void importKeywords();
    void startSearch();
    void stopSearch();
    void saveResults();
    void saveProgressAndConfirm(); // 进程
    void showKeywordBuilder();
    void mergeDataFiles();
    void openHomePage();
    void openContactMail(); // tray menu
    void showAbout();
    void exitProgram();

    // The settings file: read once at start-up, written by 进程, at the end
    // of a run and by the autosave.
    void loadSettings();
    void saveProgress();

    // Status bar panel i (0..6).
    QString panelText(int i) const;
    void setPanelText(int i, const QString &text);

protected:
    // Asks before the program ends, however the window is closed.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void initialise();
    void connectSearchSession();
    void listNumbers(const QList<QByteArray> &numbers, qint32 foundCount);

    WindowEnvironment m_env;
    std::unique_ptr<BrowserAdapter> m_browser;
};
