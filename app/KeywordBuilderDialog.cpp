#include "app/KeywordBuilderDialog.h"

#include "base/AnsiText.h"
#include "base/Error.h"
#include "base/FolderAccess.h"
#include "files/KeywordBuilder.h"
#include "files/TextLines.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/ScreenFit.h"
#include "resources/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QToolButton>

namespace {

// The outer size the dialog was designed at, frame included. The client
// area is what remains inside the frame the windows are designed with
// (DesignedFrame: 4 pixels each side, 30 for the caption).
constexpr int FrameWidth = 318;
constexpr int FrameHeight = 272;
constexpr int ClientWidth = FrameWidth - 8;
constexpr int ClientHeight = FrameHeight - 34;

QLabel *placedLabel(const QString &name, const QString &text, int x, int y, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QPlainTextEdit *placedBox(const QString &name, const QRect &geometry, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    // Long lines wrap on screen only; a line stays one line however it is shown.
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    return box;
}

QToolButton *flatButton(const QString &name, const QString &caption, const QString &glyph, const QRect &geometry,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(buttonGlyph(glyph));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(geometry);
    return button;
}

} // namespace

BuilderEnvironment BuilderEnvironment::system()
{
    BuilderEnvironment env;
    env.exeDir = QCoreApplication::applicationDirPath();
    env.homeDir = QDir::homePath();
    env.canCreateFiles = FolderAccess::canCreateFiles;
    return env;
}

KeywordBuilderDialog::KeywordBuilderDialog(QWidget *parent, BuilderEnvironment env)
    : QDialog(parent), m_env(std::move(env))
{
    setObjectName(QStringLiteral("keywordBuilderDialog"));
    setWindowTitle(QStringLiteral("创建关键词列表文件"));
    // A close box only: no help, minimise or maximise box, and a fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    // Modal to the main window only: the tray icon and its menu stay usable.
    setWindowModality(Qt::WindowModal);
    // The font of the window that owns the dialog ("宋体" 12 px and the CJK
    // faces after it), so both read alike.
    setAttribute(Qt::WA_WindowPropagation);

    wordsLabel = placedLabel(QStringLiteral("wordsLabel"), QStringLiteral("产品分类词语"), 40, 8, this);
    wordsEdit = placedBox(QStringLiteral("wordsEdit"), QRect(8, 24, 137, 65), this);
    markersLabel = placedLabel(QStringLiteral("markersLabel"), QStringLiteral("手机搜索标志"), 200, 8, this);
    markersEdit = placedBox(QStringLiteral("markersEdit"), QRect(168, 24, 137, 65), this);
    listLabel = placedLabel(QStringLiteral("listLabel"), QStringLiteral("百度搜索关键词列表文件内容"), 72, 104, this);
    listEdit = placedBox(QStringLiteral("listEdit"), QRect(8, 120, 297, 73), this);
    buildButton = flatButton(QStringLiteral("buildButton"), QStringLiteral("创建"), QStringLiteral("build"),
                             QRect(72, 204, 65, 25), this);
    saveButton = flatButton(QStringLiteral("saveButton"), QStringLiteral("保存"), QStringLiteral("save"),
                            QRect(176, 204, 65, 25), this);

    wordsEdit->setPlainText(QStringLiteral("广州 服装\n广州 服饰\n广州 制衣\n广州 时装"));
    markersEdit->setPlainText(QStringLiteral("手机："));

    connect(buildButton, &QToolButton::clicked, this, guarded(this, &KeywordBuilderDialog::buildList));
    connect(saveButton, &QToolButton::clicked, this, guarded(this, &KeywordBuilderDialog::saveList));
}

QByteArray KeywordBuilderDialog::boxText(const QPlainTextEdit *box)
{
    // The box separates lines with "\n" whatever was typed or pasted (a CR,
    // a CR LF, a line separator); the files want CR LF.
    QByteArray text = Ansi::fromUnicode(box->toPlainText());
    text.replace('\n', QByteArrayView("\r\n"));
    return text;
}

void KeywordBuilderDialog::setBoxText(QPlainTextEdit *box, const QByteArray &text)
{
    const QString shown = Ansi::toUnicode(text);
    // The conversion gives nothing for a text past its limits; a box left
    // empty without a word would pass for a list of nothing.
    if (shown.isEmpty() && !text.isEmpty())
        throw HarveloError(QStringLiteral("关键字列表有 %1 字节，无法显示").arg(text.size()));
    box->setPlainText(shown); // CR LF becomes one break
}

void KeywordBuilderDialog::buildList()
{
    setBoxText(listEdit, BuildKeywordList(BoxLines(boxText(wordsEdit)), BoxLines(boxText(markersEdit))));
}

QString KeywordBuilderDialog::proposedFolder() const
{
    if (m_env.homeDir.isEmpty() || !m_env.canCreateFiles || m_env.canCreateFiles(m_env.exeDir))
        return m_env.exeDir;
    return m_env.homeDir;
}

void KeywordBuilderDialog::saveList()
{
    QString path;
    // The same folder and name every time, whatever was chosen before.
    if (!Dialogs::getSaveFileName(this, QStringLiteral("生成搜索关键词列表文件"), proposedFolder(),
                                  QStringLiteral("搜索关键词列表文件.txt"),
                                  QStringLiteral("Text files(*.txt)|*.txt|All files(*.*)|*.*"), QStringLiteral("txt"),
                                  path))
        return;
    // Exactly what the box holds: after a build every line ends with CR LF,
    // after the user's own edits there may be no final break.
    WriteTextFile(path, boxText(listEdit));
}

void KeywordBuilderDialog::setVisible(bool visible)
{
    // Centred on the screen the first time; later showings keep the place
    // the user left it at.
    if (visible && !m_placed) {
        m_placed = true;
        openOnScreen(this, QSize(ClientWidth, ClientHeight));
    }
    QDialog::setVisible(visible);
}
