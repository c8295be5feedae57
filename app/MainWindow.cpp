#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/CommandBar.h"
#include "app/ExclusionCommands.h"
#include "app/FileCommands.h"
#include "app/HomeCellDelegate.h"
#include "app/HomeCommands.h"
#include "app/MakerLinks.h"
#include "app/NumberListModel.h"
#include "app/NumberListOrder.h"
#include "app/NumberListView.h"
#include "app/ResultJournal.h"
#include "app/RunProgressView.h"
#include "app/SearchCommands.h"
#include "app/StatusPanels.h"
#include "app/TrayCommands.h"
#include "app/UnsavedList.h"
#include "app/WelcomePage.h"
#include "app/WrappingRow.h"
#include "base/AnsiText.h"
#include "files/ListJournal.h"
#include "platform/Browser.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/ScreenFit.h"
#include "platform/SpinEdit.h"
#include "resources/Pictures.h"
#include "search/MobileRanges.h"
#include "search/NumberCarrier.h"
#include "search/NumberHome.h"
#include "search/SearchSession.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int ClientWidth = 688;
constexpr int ClientHeight = 504;

constexpr int CoolBarHeight = 30;
constexpr int ButtonStep = 56;
constexpr int ButtonWidth = 55;
constexpr int ButtonHeight = 23;
constexpr int SettingsRowHeight = 28;
constexpr int ListWidth = 177;
constexpr int ListColumnWidth = 175;
// Beside the 归属地 column the numbers take the room their digits need, and
// the list widens by the rest ("新疆伊犁哈萨克自治州" is the longest home).
constexpr int NumberColumnBesideHomeWidth = 100;
constexpr int HomeColumnWidth = 150;
// "虚拟运营商", the longest carrier, with the cell's margins.
constexpr int CarrierColumnWidth = 84;

QFont windowFont()
{
    QFont font;
    // "宋体" as the users' systems have it, then whatever CJK face this
    // system has, so the Chinese captions never fall back to boxes.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")});
    // Pixels rather than points: the layout is built on fixed pixel sizes, and a point size would
    // grow or shrink against them with the screen's DPI.
    font.setPixelSize(12);
    return font;
}

// The panel brings its own empty vertical layout, so a caller fills it through
// layout()->addWidget(). The one-pixel margins keep the child off the bevel line.
QFrame *bevelledPanel(const QString &name, QFrame::Shadow shadow, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | shadow);
    panel->setLineWidth(1);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    return panel;
}

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A fixed width keeps the label at the size of its text, so spare room in the row goes to the
    // stretching file field instead.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

QSpinBox *spinEdit(const QString &name, int minimum, int maximum, int value, QWidget *parent)
{
    auto *spin = new SpinEdit(parent);
    spin->setObjectName(name);
    // The range goes in before the value, because a spin box clamps a value to the range in force
    // at that moment, and a new one allows only 0 to 99.
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setFixedWidth(56);
    return spin;
}

// A check box with its caption on the left of the box.
QCheckBox *leftCaptionCheckBox(const QString &name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

// An opener supplied by the environment takes precedence; openWithDesktop() is used only when that
// function is empty.
void openAddress(const WindowEnvironment &env, const QString &address)
{
    // The desktop's answer is not looked at: it shows its own complaint
    // where it has no browser or mail program.
    (env.openAddress ? env.openAddress : openWithDesktop)(address);
}

} // namespace

// The order is fixed: initialise() copies the control pointers and the session pointer into the
// command objects, so buildLayout() must have set them by then.
MainWindow::MainWindow(WindowEnvironment env, QWidget *parent) : QMainWindow(parent), m_env(std::move(env))
{
    setObjectName(QStringLiteral("mainWindow"));
    buildLayout();
    initialise();
}

// Defined here because the header only forward-declares BrowserAdapter, and unique_ptr needs the
// full type to delete it. As a member, m_browser is destroyed before the QObject base deletes the
// children, so session, which is given a raw pointer to it, outlives it briefly.
MainWindow::~MainWindow() = default;

void MainWindow::buildLayout()
{
    setFont(windowFont());
    setWindowTitle(Dialogs::applicationTitle() + QStringLiteral(" — 【") + makerContactLine() + QStringLiteral("】"));
    setWindowIcon(programIcon());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    auto *column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The command bar: flat buttons placed directly on the bar.
    auto *bar = new CommandBar(QSize(ButtonWidth, ButtonHeight), ButtonStep, CoolBarHeight, client);
    commandBar = bar;
    commandBar->setObjectName(QStringLiteral("commandBar"));
    bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    struct CommandButton
    {
        QToolButton *MainWindow::*member;
        const char *name;
        QString caption;
        QString tooltip;
        const char *glyph;
    };
    const CommandButton buttons[] = {
        {&MainWindow::importButton, "importButton", QStringLiteral("导入"), QStringLiteral("导入关键字列表"), "import"},
        {&MainWindow::searchButton, "searchButton", QStringLiteral("搜索"), QStringLiteral("开始手机搜索"), "search"},
        {&MainWindow::stopButton, "stopButton", QStringLiteral("终止"), QStringLiteral("终止手机搜索"), "stop"},
        {&MainWindow::saveButton, "saveButton", QStringLiteral("保存"), QStringLiteral("保存搜索结果"), "save"},
        {&MainWindow::progressButton, "progressButton", QStringLiteral("进程"), QStringLiteral("保存搜索进程"), "watch"},
        {&MainWindow::builderButton, "builderButton", QStringLiteral("创建"), QStringLiteral("创建关键词"), "pencil"},
        {&MainWindow::mergeButton, "mergeButton", QStringLiteral("合并"), QStringLiteral("合并数据文件"), "merge"},
        {&MainWindow::homePageButton, "homePageButton", QStringLiteral("主页"), QStringLiteral("访问软件主页"), "pencil"},
        {&MainWindow::aboutButton, "aboutButton", QStringLiteral("关于"), QStringLiteral("关于本软件"), "computer"},
        {&MainWindow::exitButton, "exitButton", QStringLiteral("退出"), QStringLiteral("退出软件系统"), "exit"},
    };
    for (const CommandButton &command : buttons) {
        auto *button = new QToolButton(commandBar);
        button->setObjectName(QLatin1String(command.name));
        button->setText(command.caption);
        button->setToolTip(command.tooltip);
        button->setIcon(buttonGlyph(QLatin1String(command.glyph)));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        bar->addButton(button);
        this->*command.member = button;
    }
    column->addWidget(commandBar);

    // The settings row.
    auto *wrappingRow = new WrappingRow(SettingsRowHeight, QMargins(4, 2, 4, 2), 4, client);
    settingsRow = wrappingRow;
    settingsRow->setObjectName(QStringLiteral("settingsRow"));
    QHBoxLayout *row = wrappingRow->firstLine();
    speedBox = spinEdit(QStringLiteral("speedBox"), 1, 1000, 5, settingsRow);
    dedupeBox = leftCaptionCheckBox(QStringLiteral("dedupeBox"), QStringLiteral("去重"), settingsRow);
    completeBox = leftCaptionCheckBox(QStringLiteral("completeBox"), QStringLiteral("全面识别"), settingsRow);
    if (MobileRanges::available()) {
        completeBox->setToolTip(
            QStringLiteral("也识别分段写的（138-1234-5678）、带+86的、全角数字和19开头的手机号，并去掉未分配号段和长串数字里的号码"));
    } else {
        completeBox->setEnabled(false);
        completeBox->setToolTip(QStringLiteral("本版本没有号码库（libphonenumber），不能全面识别"));
    }
    pageLimitBox = spinEdit(QStringLiteral("pageLimitBox"), 1, 76, 76, settingsRow);
    autosaveBox = leftCaptionCheckBox(QStringLiteral("autosaveBox"), QStringLiteral("自动存盘"), settingsRow);
    keywordFileEdit = new QLineEdit(settingsRow);
    keywordFileEdit->setObjectName(QStringLiteral("keywordFileEdit"));
    keywordFileEdit->setReadOnly(true);
    row->addWidget(rowLabel(QStringLiteral("速度[秒]："), settingsRow));
    row->addWidget(speedBox);
    row->addSpacing(8);
    row->addWidget(dedupeBox);
    row->addSpacing(8);
    row->addWidget(completeBox);
    row->addSpacing(8);
    row->addWidget(rowLabel(QStringLiteral("页数："), settingsRow));
    row->addWidget(pageLimitBox);
    row->addSpacing(8);
    row->addWidget(autosaveBox);
    // The keyword file's path goes on a line of its own when the window is
    // too narrow for the whole row.
    wrappingRow->setTail({rowLabel(QStringLiteral("搜索文件："), settingsRow), keywordFileEdit}, 8);
    column->addWidget(settingsRow);

    // The result list beside the browser.
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    resultModel = new NumberListModel(this);
    resultList = new NumberListView(client);
    resultList->setObjectName(QStringLiteral("resultList"));
    resultOrder = new NumberListOrder(resultModel, this);
    resultList->setModel(resultOrder);
    resultList->setFixedWidth(ListWidth);
    resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultList->setColumnWidth(0, ListColumnWidth);
    resultList->setItemDelegateForColumn(NumberListModel::HomeColumn,
                                         new HomeCellDelegate(NumberListModel::KnownHomeIdRole,
                                                              NumberListModel::HomeIdRole, resultList));
    resultList->setItemDelegateForColumn(
        NumberListModel::CarrierColumn,
        new HomeCellDelegate(NumberListModel::CarrierIdRole, NumberListModel::CarrierIdRole,
                             [](int id) { return NumberCarrier::name(NumberCarrier::Carrier(id)); }, resultList));
    middle->addWidget(resultList);

    browserFrame = bevelledPanel(QStringLiteral("browserFrame"), QFrame::Raised, client);
    browserPanel = bevelledPanel(QStringLiteral("browserPanel"), QFrame::Sunken, browserFrame);
    browserFrame->layout()->addWidget(browserPanel);
    middle->addWidget(browserFrame, 1);
    column->addLayout(middle, 1);

    auto makeBrowser = m_env.makeBrowser ? m_env.makeBrowser : makeWebEngineBrowser;
    m_browser = makeBrowser(browserPanel);
    // A scripted browser has no widget; the panel then shows the first
    // page, and nothing after it.
    browserView = m_browser ? m_browser->widget() : nullptr;
    welcomePage = new WelcomePage(browserPanel);
    browserPanel->layout()->addWidget(welcomePage);
    if (browserView) {
        browserView->setObjectName(QStringLiteral("browserView"));
        // Shown in the first page's place at the first search.
        browserView->hide();
        browserPanel->layout()->addWidget(browserView);
    }

    statusBar = new StatusPanels({39, 50, 39, 50, 39, 50}, client);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setPanelText(0, QStringLiteral("总数："));
    statusBar->setPanelText(2, QStringLiteral("进程："));
    statusBar->setPanelText(4, QStringLiteral("手机："));
    statusBar->setPanelText(6, makerContactLine());
    reopenSearchButton = new QToolButton(client);
    reopenSearchButton->setObjectName(QStringLiteral("reopenSearchButton"));
    reopenSearchButton->setText(QStringLiteral("重新打开搜索页"));
    reopenSearchButton->setToolTip(QStringLiteral("在右侧浏览器中重新打开暂停的搜索页"));
    // Raised, so that it reads as a button beside the panels' plain text.
    reopenSearchButton->setAutoRaise(false);
    reopenSearchButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    reopenSearchButton->hide();
    runProgress = new RunProgressView(statusBar, reopenSearchButton, client);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bottom->addWidget(statusBar, 1);
    bottom->addWidget(runProgress);
    bottom->addWidget(reopenSearchButton);
    column->addLayout(bottom);
    // Where the window is too narrow for the progress beside the panels
    // (a large scale factor on a small screen), it takes a row below them.
    auto *progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(0);
    column->addLayout(progressRow);
    runProgress->setRows(bottom, 1, progressRow);

    session = new SearchSession(m_browser.get(), this);
    if (m_env.readPagesAside)
        session->setPageWork(SearchSession::PageWork::Aside);

    // Centred at its designed size; on a screen too small for it (a large
    // scale factor), shrunk to the screen.
    openOnScreen(this, QSize(ClientWidth, ClientHeight));
    resultList->setFocus();
}

void MainWindow::initialise()
{
    // The run record and its lists exist, empty, from here on.

    // Tooltips on lime.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(0x00, 0xFF, 0x00));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    QToolTip::setFont(windowFont());

    // The tray icon, and minimising bound to hiding there.
    tray = new TrayCommands(this, {.contact = [this] { openContactMail(); },
                                   .homePage = [this] { openHomePage(); },
                                   .about = [this] { showAbout(); },
                                   .exit = [this] { exitProgram(); }});

    const RunOptionBoxes options{speedBox, dedupeBox, pageLimitBox, autosaveBox, completeBox};
    unsavedList = new UnsavedList(resultModel, this, this);
    files = new FileCommands(m_env, session,
                             {.window = this,
                              .keywordFile = keywordFileEdit,
                              .options = options,
                              .results = resultModel,
                              .status = statusBar,
                              .mergeButton = mergeButton,
                              .unsaved = unsavedList,
                              .saveButton = saveButton,
                              .offWhileImporting = {importButton, searchButton, progressButton}},
                             this);
    exclusion = new ExclusionCommands(this, [this] { return files->settingsFilePath(); }, this);
    search = new SearchCommands(session,
                                {.window = this,
                                 .importButton = importButton,
                                 .searchButton = searchButton,
                                 .stopButton = stopButton,
                                 .options = options,
                                 .resultList = resultList,
                                 .results = resultModel,
                                 .status = statusBar,
                                 .reopenButton = reopenSearchButton,
                                 .tray = tray,
                                 .progress = runProgress,
                                 .exclusion = exclusion,
                                 .unsaved = unsavedList},
                                m_env.localAddress, [this] { files->saveProgress(); }, this);

    // 保存 in the question opens the save dialog; the list goes once the file is written.
    unsavedList->setSaver([this](std::function<void()> saved) { files->saveResults({}, saved); });

    const std::pair<QToolButton *, std::function<void()>> commands[] = {
        {importButton, [this] { files->importKeywords(); }},
        {searchButton, [this] { search->startSearch(); }},
        {stopButton, [this] { search->stopSearch(); }},
        {saveButton, [this] { files->saveResults(); }},
        {progressButton, [this] { files->saveProgressAndConfirm(); }},
        {builderButton, [this] { files->showKeywordBuilder(); }},
        {mergeButton, [this] { files->mergeDataFiles(); }},
        {homePageButton, [this] { openHomePage(); }},
        {aboutButton, [this] { showAbout(); }},
        {exitButton, [this] { exitProgram(); }},
        {reopenSearchButton, [this] { search->reopenSearchPage(); }},
    };
    for (const auto &[button, command] : commands)
        connect(button, &QToolButton::clicked, this, [command] { runGuarded(command); });
    connect(session, &SearchSession::runStarted, this, &MainWindow::leaveWelcomePage);

    files->loadSettings();
    exclusion->loadSettings();
    if (NumberHome::available()) {
        homes = new HomeCommands({.window = this,
                                  .resultList = resultList,
                                  .results = resultModel,
                                  .numberListWidth = ListWidth,
                                  .numberColumnWidth = ListColumnWidth,
                                  .numberColumnBesideHomeWidth = NumberColumnBesideHomeWidth,
                                  .homeColumnWidth = HomeColumnWidth,
                                  .saveRows = [this](const std::function<bool(qint32)> &keep) { files->saveResults(keep); },
                                  .carrierColumnWidth = CarrierColumnWidth},
                                 [this] { return files->settingsFilePath(); }, session, this);
        homes->loadSettings();
        // The geocoder's module and data take some 15 ms to load: aside, a
        // while after the window is up (started at once, the thread still
        // competed with the window's first paint), so that neither start-up
        // nor the first page waits for them.
        QTimer::singleShot(1500, this, [this] {
            QThreadPool::globalInstance()->start([window = QPointer<MainWindow>(this)] {
                const QString problem = NumberHome::shared().loadProblem();
                if (problem.isEmpty())
                    return;
                // Told on the window's thread, where the window may have gone meanwhile.
                QMetaObject::invokeMethod(qApp, [window, problem] {
                    if (window)
                        window->tellHomeProblem(problem);
                }, Qt::QueuedConnection);
            });
        });
    }

    // The list's menu: the summary by province (with the homes) and the
    // exclusion list, which has no room in the settings row on a small
    // screen.
    resultList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(resultList, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(resultList);
        if (homes)
            homes->addListActions(menu);
        QAction *exclusionList = menu.addAction(QStringLiteral("排除名单(&E)..."));
        exclusionList->setObjectName(QStringLiteral("exclusionListAction"));
        exclusionList->setToolTip(QStringLiteral("搜索时不列出这些文件中的号码"));
        connect(exclusionList, &QAction::triggered, this, [this] { runGuarded([this] { exclusion->showDialog(); }); });
        menu.exec(resultList->viewport()->mapToGlobal(at));
    });

    // The journal lives beside the settings file, in the folder chosen at
    // start-up: it is written page by page and cannot follow the settings
    // file's place from save to save.
    if (m_env.keepListJournal) {
        journal = new ResultJournal(files->journalFilePath(),
                                    {.window = this, .results = resultModel, .status = statusBar, .session = session, .dedupe = dedupeBox},
                                    this);
        // While the journal is read the list is not whole: what would act
        // on all of it waits, and the status bar counts what has come back.
        connect(journal, &ResultJournal::restoringChanged, this, [this](bool restoring) {
            static const QList<QToolButton *MainWindow::*> waiting = {&MainWindow::importButton, &MainWindow::searchButton,
                                                                      &MainWindow::saveButton};
            for (QToolButton *MainWindow::*button : waiting)
                (this->*button)->setEnabled(!restoring);
            resultList->header()->setSectionsClickable(!restoring);
        });
        journal->restore();
    }
    // A copy of the program without its 归属地 module lists no homes: said
    // once, and why, instead of a column that is silently missing.
    const QString homeProblem = NumberHome::moduleProblem();
    if (!homeProblem.isEmpty())
        tellHomeProblem(homeProblem);
}

void MainWindow::tellHomeProblem(const QString &problem)
{
    // Beside what the start has said already (a restored list), not over it.
    const QString said = statusBar->panelText(6);
    statusBar->setPanelText(6, said.isEmpty() || said == makerContactLine() ? problem : said + QStringLiteral("；") + problem);
}

void MainWindow::leaveWelcomePage()
{
    if (!welcomePage)
        return;
    // Started before it is shown, or the view would start the engine with a
    // page of its own instead of the browser's.
    m_browser->prepare();
    delete std::exchange(welcomePage, nullptr);
    if (browserView)
        browserView->show();
}

SearchRun &MainWindow::run()
{
    return session->run();
}

const SearchRun &MainWindow::run() const
{
    return session->run();
}

// Dereferences the adapter without a check, so it may be called only when the factory in
// buildLayout() returned one.
BrowserAdapter &MainWindow::browser()
{
    return *m_browser;
}

const WindowEnvironment &MainWindow::environment() const
{
    return m_env;
}

QString MainWindow::panelText(int i) const
{
    return statusBar->panelText(i);
}

void MainWindow::setPanelText(int i, const QString &text)
{
    statusBar->setPanelText(i, text);
}

void MainWindow::openHomePage()
{
    openAddress(m_env, homePageUrl());
}

void MainWindow::openContactMail()
{
    openAddress(m_env, contactMailUrl());
}

// Does nothing when no about box was handed in. If the box exists but is hidden, the tray first
// gets the chance to raise another open dialog, and a true answer ends the call there. If the box
// is already visible, that test is skipped and showModal() is called again.
void MainWindow::showAbout()
{
    // From the tray while another dialog is open: that dialog comes first.
    if (aboutDialog && !aboutDialog->isVisible() && tray->bringOpenDialogToFront())
        return;
    if (aboutDialog)
        aboutDialog->showModal();
}

void MainWindow::exitProgram()
{
    // Goes through close() rather than quitting directly, so the question in closeEvent() is asked
    // here too.
    close();
}

// The question comes before any shutdown step, so answering No leaves the pacing and the journal
// as they were. After that the order matters: pacing is cancelled first, so no tick can add to the
// list once the journal has been ended.
void MainWindow::closeEvent(QCloseEvent *event)
{
    // Only an explicit No keeps the program open; closing the question
    // itself lets the close go ahead.
    if (Dialogs::askYesNo(this, QStringLiteral("确认退出Harvelo吗?")) == Dialogs::Answer::No) {
        // An ignored close event makes close() leave the window open.
        event->ignore();
        return;
    }
    // The program ends once the event loop sees the close; a tick due in
    // that instant must not read or save anything more.
    session->cancelPacing();
    event->accept();
    // A 退出: the next start begins with an empty list.
    if (journal)
        journal->endCleanly();
    // Hidden in the tray, the window's close is not the last window closing
    // as Qt counts it; the program ends here all the same.
    QCoreApplication::quit();
}
