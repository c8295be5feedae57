#pragma once
// TForm1, the main window. The handlers are spread over the tree by subject:
//   app/MainWindow.cpp        layout, start-up, closing, Save
//   search/NumberExtraction.cpp  ExtractMobileNumbers
//   search/PageCapture.cpp    NavigateTo, CapturePage
//   search/SearchController.cpp  StartSearch, RequestPage, Timer1Timer, ProcessResultPage, Stop, FinishSearch
//   files/KeywordImport.cpp   SpeedButton4Click
//   files/SettingsFile.cpp    LoadSettings, SaveProgress, SpeedButton8Click
#include "platform/Browser.h"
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
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QTreeView;
class NumberListModel;
class StatusPanels;

// What the window takes from the system, handed in so tests can replace it.
struct FormEnvironment
{
    // The embedded browser; by default the web engine.
    std::function<std::unique_ptr<BrowserAdapter>(QWidget *parent)> makeBrowser;
    // The connectivity test's address lookup; by default GetLocalIPAddress.
    std::function<QByteArray()> localAddress;
    // The executable's folder and its file name as the program's home system
    // knows it (for the settings file); by default the running executable's.
    QString exeDir;
    QString exeFileName;

    static FormEnvironment system();
};

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(FormEnvironment env = FormEnvironment::system(), QWidget *parent = nullptr);
    ~TForm1() override;

    // The run state.
    SearchRun Run;
    // The search service's host (and port), from the settings file's "host".
    QByteArray SearchHost = QByteArrayLiteral("www.baidu.com");

    // Controls (owned by the window through Qt's parent/child tree).
    QWidget *CoolBar1 = nullptr;
    QToolButton *SpeedButton4 = nullptr;  // 导入
    QToolButton *SpeedButton2 = nullptr;  // 搜索
    QToolButton *SpeedButton3 = nullptr;  // 终止
    QToolButton *SpeedButton5 = nullptr;  // 保存
    QToolButton *SpeedButton8 = nullptr;  // 进程
    QToolButton *SpeedButton11 = nullptr; // 创建
    QToolButton *SpeedButton1 = nullptr;  // 合并
    QToolButton *SpeedButton6 = nullptr;  // 主页
    QToolButton *SpeedButton9 = nullptr;  // 关于
    QToolButton *SpeedButton10 = nullptr; // 退出
    QWidget *Panel2 = nullptr;
    QSpinBox *SpinEdit1 = nullptr;        // 速度[秒]
    QCheckBox *CheckBox1 = nullptr;       // 去重
    QSpinBox *SpinEdit2 = nullptr;        // 页数
    QCheckBox *CheckBox2 = nullptr;       // 自动存盘
    QLineEdit *Edit5 = nullptr;           // 搜索文件
    QTreeView *ListView1 = nullptr;       // 手机号码列表
    NumberListModel *ListModel = nullptr; // rows of ListView1
    QFrame *Panel10 = nullptr;
    QFrame *Panel11 = nullptr;
    QWidget *WebBrowser1 = nullptr;       // the browser's widget, if it has one
    StatusPanels *StatusBar1 = nullptr;
    QPushButton *Button1 = nullptr;       // hidden: RequestPage
    QPushButton *BitBtn1 = nullptr;       // hidden: FinishSearch
    QPushButton *Button2 = nullptr;       // hidden: SaveProgress
    QTimer *Timer1 = nullptr;
    QString OpenDialog1FileName;          // the import dialog's previous choice, proposed again

    BrowserAdapter &browser() { return *m_browser; }
    const FormEnvironment &environment() const { return m_env; }
    // The settings file's full path: the executable's folder + SettingsFileName.
    QString settingsFilePath() const;

    // Handlers. Each may raise HarveloError; the connections route that to
    // the default error handler.
    void FormCreate();
    void SpeedButton4Click();   // import
    void N2Click();             // search
    void N3Click();             // stop
    void N5Click();             // save the result list
    void SpeedButton8Click();   // save progress
    void SpeedButton11Click();  // keyword builder
    void SpeedButton1Click();   // merge
    void N20Click();            // home page
    void N15Click();            // about
    void SpeedButton10Click();  // exit
    void Timer1Timer();

    // Internal operations.
    void StartSearch();
    void RequestPage();         // Button1Click
    void ProcessResultPage();
    void Stop();
    void FinishSearch();        // BitBtn1Click
    void LoadSettings();
    void SaveProgress();        // Button2Click
    void NavigateTo(const QByteArray &url);
    // Reads the page the browser shows; `then` runs after the page's lines
    // have been harvested (the text arrives asynchronously).
    void CapturePage(std::function<void()> then);
    void ExtractMobileNumbers();

    // Status bar panel i (0..6).
    QString panelText(int i) const;
    void setPanelText(int i, const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery

private:
    void buildLayout();
    void requestCurrentPage(); // steps 2 to 5 of RequestPage
    void beginKeyword();       // encode the keyword at KeywordIndex, bump it, build BaseUrl

    FormEnvironment m_env;
    std::unique_ptr<BrowserAdapter> m_browser;
    // Each capture carries the run generation it was started in; a new run
    // makes older callbacks stale so they cannot act on the new run.
    quint64 m_runGeneration = 0;
    // The run whose page is being read, while its text has not arrived.
    std::optional<quint64> m_captureInFlightFor;
};

// The caption's tail and status panel 6's starting text.
QString makerContactLine();
