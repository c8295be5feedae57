#include "app/MainWindow.h"

#include "app/NumberListModel.h"
#include "app/StatusPanels.h"
#include "files/TextLines.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/LocalAddress.h"
#include "resources/Pictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 688;
constexpr int ClientHeight = 504;
// The outer size the window was designed at, frame included; used to centre it.
constexpr int FrameWidth = 696;
constexpr int FrameHeight = 538;

constexpr int CoolBarHeight = 30;
constexpr int ButtonStep = 56;
constexpr int ButtonWidth = 55;
constexpr int ButtonHeight = 23;
constexpr int SettingsRowHeight = 28;
constexpr int ListWidth = 177;
constexpr int ListColumnWidth = 175;

QFont windowFont()
{
    QFont font;
    // "宋体" as the users' systems have it, then whatever CJK face this
    // system has, so the Chinese captions never fall back to boxes.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")});
    font.setPixelSize(12);
    return font;
}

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
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

QSpinBox *spinEdit(const QString &name, int minimum, int maximum, int value, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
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

} // namespace

QString makerContactLine()
{
    return QStringLiteral("QQ:12345678 手机:13800000000");
}

FormEnvironment FormEnvironment::system()
{
    FormEnvironment env;
    env.makeBrowser = makeWebEngineBrowser;
    env.localAddress = GetLocalIPAddress;
    env.exeDir = QCoreApplication::applicationDirPath();
    // The settings file is named by cutting "exe" off the executable's name;
    // an executable here usually has no extension, so give it the one that
    // rule was made for.
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (QFileInfo(name).suffix().isEmpty())
        name += QLatin1String(".exe");
    env.exeFileName = name;
    return env;
}

TForm1::TForm1(FormEnvironment env, QWidget *parent) : QMainWindow(parent), m_env(std::move(env))
{
    setObjectName(QStringLiteral("Form1"));
    buildLayout();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildLayout()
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
    CoolBar1 = new QFrame(client);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    static_cast<QFrame *>(CoolBar1)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    CoolBar1->setFixedHeight(CoolBarHeight);
    struct CommandButton
    {
        QToolButton *TForm1::*member;
        const char *name;
        QString caption;
        QString tooltip;
        const char *glyph;
        void (TForm1::*handler)();
    };
    const CommandButton buttons[] = {
        {&TForm1::SpeedButton4, "SpeedButton4", QStringLiteral("导入"), QStringLiteral("导入关键字列表"), "import",
         &TForm1::SpeedButton4Click},
        {&TForm1::SpeedButton2, "SpeedButton2", QStringLiteral("搜索"), QStringLiteral("开始手机搜索"), "search",
         &TForm1::N2Click},
        {&TForm1::SpeedButton3, "SpeedButton3", QStringLiteral("终止"), QStringLiteral("终止手机搜索"), "stop",
         &TForm1::N3Click},
        {&TForm1::SpeedButton5, "SpeedButton5", QStringLiteral("保存"), QStringLiteral("保存搜索结果"), "save",
         &TForm1::N5Click},
        {&TForm1::SpeedButton8, "SpeedButton8", QStringLiteral("进程"), QStringLiteral("保存搜索进程"), "watch",
         &TForm1::SpeedButton8Click},
        {&TForm1::SpeedButton11, "SpeedButton11", QStringLiteral("创建"), QStringLiteral("创建关键词"), "pencil",
         &TForm1::SpeedButton11Click},
        {&TForm1::SpeedButton1, "SpeedButton1", QStringLiteral("合并"), QStringLiteral("合并数据文件"), "merge",
         &TForm1::SpeedButton1Click},
        {&TForm1::SpeedButton6, "SpeedButton6", QStringLiteral("主页"), QStringLiteral("访问软件主页"), "pencil",
         &TForm1::N20Click},
        {&TForm1::SpeedButton9, "SpeedButton9", QStringLiteral("关于"), QStringLiteral("关于本软件"), "computer",
         &TForm1::N15Click},
        {&TForm1::SpeedButton10, "SpeedButton10", QStringLiteral("退出"), QStringLiteral("退出软件系统"), "exit",
         &TForm1::SpeedButton10Click},
    };
    int x = 0;
    for (const CommandButton &command : buttons) {
        auto *button = new QToolButton(CoolBar1);
        button->setObjectName(QLatin1String(command.name));
        button->setText(command.caption);
        button->setToolTip(command.tooltip);
        button->setIcon(buttonGlyph(QLatin1String(command.glyph)));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(x, (CoolBarHeight - ButtonHeight) / 2, ButtonWidth, ButtonHeight);
        connect(button, &QToolButton::clicked, this, guarded(this, command.handler));
        this->*command.member = button;
        x += ButtonStep;
    }
    column->addWidget(CoolBar1);

    // The settings row.
    Panel2 = new QWidget(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(SettingsRowHeight);
    auto *row = new QHBoxLayout(Panel2);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    SpinEdit1 = spinEdit(QStringLiteral("SpinEdit1"), 1, 1000, 5, Panel2);
    CheckBox1 = leftCaptionCheckBox(QStringLiteral("CheckBox1"), QStringLiteral("去重"), Panel2);
    SpinEdit2 = spinEdit(QStringLiteral("SpinEdit2"), 1, 76, 76, Panel2);
    CheckBox2 = leftCaptionCheckBox(QStringLiteral("CheckBox2"), QStringLiteral("自动存盘"), Panel2);
    Edit5 = new QLineEdit(Panel2);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit5->setReadOnly(true);
    row->addWidget(rowLabel(QStringLiteral("速度[秒]："), Panel2));
    row->addWidget(SpinEdit1);
    row->addSpacing(8);
    row->addWidget(CheckBox1);
    row->addSpacing(8);
    row->addWidget(rowLabel(QStringLiteral("页数："), Panel2));
    row->addWidget(SpinEdit2);
    row->addSpacing(8);
    row->addWidget(CheckBox2);
    row->addSpacing(8);
    row->addWidget(rowLabel(QStringLiteral("搜索文件："), Panel2));
    row->addWidget(Edit5, 1);
    column->addWidget(Panel2);

    // The result list beside the browser.
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    ListModel = new NumberListModel(this);
    ListView1 = new QTreeView(client);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(ListModel);
    ListView1->setFixedWidth(ListWidth);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->setColumnWidth(0, ListColumnWidth);
    middle->addWidget(ListView1);

    Panel10 = bevelledPanel(QStringLiteral("Panel10"), QFrame::Raised, client);
    Panel11 = bevelledPanel(QStringLiteral("Panel11"), QFrame::Sunken, Panel10);
    Panel10->layout()->addWidget(Panel11);
    middle->addWidget(Panel10, 1);
    column->addLayout(middle, 1);

    auto makeBrowser = m_env.makeBrowser ? m_env.makeBrowser : makeWebEngineBrowser;
    m_browser = makeBrowser(Panel11);
    // A scripted browser has no widget; the panel then stays blank.
    WebBrowser1 = m_browser ? m_browser->widget() : nullptr;
    if (WebBrowser1) {
        WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
        Panel11->layout()->addWidget(WebBrowser1);
    }

    StatusBar1 = new StatusPanels({39, 50, 39, 50, 39, 50}, client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setPanelText(0, QStringLiteral("总数："));
    StatusBar1->setPanelText(2, QStringLiteral("进程："));
    StatusBar1->setPanelText(4, QStringLiteral("手机："));
    StatusBar1->setPanelText(6, makerContactLine());
    column->addWidget(StatusBar1);

    // Hidden buttons whose clicks the program itself uses as operations.
    Button1 = new QPushButton(client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, guarded(this, &TForm1::RequestPage));
    BitBtn1 = new QPushButton(client);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->hide();
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TForm1::FinishSearch));
    Button2 = new QPushButton(QStringLiteral("进程"), client);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();
    connect(Button2, &QPushButton::clicked, this, guarded(this, &TForm1::SaveProgress));

    // A run always sets its own interval.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(8000);
    connect(Timer1, &QTimer::timeout, this, guarded(this, &TForm1::Timer1Timer));

    resize(ClientWidth, ClientHeight);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - FrameWidth) / 2, area.y() + (area.height() - FrameHeight) / 2);
    }
    ListView1->setFocus();
}

void TForm1::FormCreate()
{
    // The run's lists are members of Run and exist empty from here on.

    // Tooltips on lime.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(0x00, 0xFF, 0x00));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    QToolTip::setFont(windowFont());

    // Minimising to the tray is bound here once the tray icon exists.

    LoadSettings();
}

QString TForm1::settingsFilePath() const
{
    return QDir(m_env.exeDir).filePath(Ansi::toUnicode(Run.SettingsFileName));
}

QString TForm1::panelText(int i) const
{
    return StatusBar1->panelText(i);
}

void TForm1::setPanelText(int i, const QString &text)
{
    StatusBar1->setPanelText(i, text);
}

void TForm1::N5Click()
{
    QString path;
    if (!Dialogs::getSaveFileName(this, QStringLiteral("搜索结果保存为"), QString(), QString(),
                                  QStringLiteral("Text files(*.txt)|*.txt|All files(*.*)|*.*"),
                                  QStringLiteral("txt"), path))
        return;
    WriteTextLines(path, ListModel->numbers());
}

void TForm1::SpeedButton11Click()
{
    // Opens the keyword list builder once it has its controls.
}

void TForm1::SpeedButton1Click()
{
    // The data file merge comes with its own command.
}

void TForm1::N20Click()
{
    // Opens the maker's home page once the outside links exist.
}

void TForm1::N15Click()
{
    // Shows the about box once it has its content.
}

void TForm1::SpeedButton10Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Only an explicit No keeps the program open; closing the question
    // itself lets the close go ahead.
    if (Dialogs::askYesNo(this, QStringLiteral("确认退出Harvelo吗?")) == Dialogs::Answer::No) {
        event->ignore();
        return;
    }
    // The program ends once the event loop sees the close; a tick due in
    // that instant must not read or save anything more.
    Timer1->stop();
    event->accept();
}
