#include "platform/Dialogs.h"

#include "platform/ScreenFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

namespace Dialogs {

namespace {

Hook &currentHook();

} // namespace

void showWarning(QWidget *parent, const QString &text);

namespace {

Hook &currentHook()
{
    static Hook hook;
    return hook;
}

const QString OkText = QStringLiteral("确定");
const QString CancelText = QStringLiteral("放弃");

Answer ask(const Request &request)
{
    return currentHook()(request);
}

// The width a box needs for its whole title to show in its title bar: the
// title in the title bar's font (bold, as most window managers draw it),
// and room beside it for the window's icon and up to three buttons, each as
// wide as the program's home system draws them (46 pixels) or twice the
// font's height where that is more. Never wider than the screen.
int titleBarWidth(const QWidget &box)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int button = std::max(46, 2 * metrics.height());
    const int wanted = metrics.horizontalAdvance(box.windowTitle()) + 2 * metrics.height() + 3 * button;
    const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() - DesignedFrame.left() - DesignedFrame.right() : wanted;
    return std::min(wanted, room);
}

// Every box is modal to the window it is shown over, never to the whole
// program: the tray icon and its menu must stay usable while a box waits,
// so that the window can always be found again (as the about box does).
// It opens wide enough for its title, and no bigger than the screen.
int runModal(QDialog &dialog)
{
    dialog.setWindowModality(Qt::WindowModal);
    if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
        // The box sizes itself to its text as it is shown; a strut in its
        // grid keeps it as wide as its title.
        if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
            grid->addItem(new QSpacerItem(titleBarWidth(*box), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
    } else {
        dialog.setMinimumWidth(std::max(dialog.minimumWidth(), titleBarWidth(dialog)));
        if (const QScreen *screen = dialog.screen()) {
            const QRect area = screen->availableGeometry().marginsRemoved(DesignedFrame);
            dialog.resize(dialog.sizeHint().expandedTo(dialog.minimumSizeHint()).boundedTo(area.size()));
        }
    }
    return dialog.exec();
}

// A message box whose close box means neither Yes nor No: QMessageBox would
// treat it as its escape button, but callers must be able to tell Esc (No)
// from simply closing the question.
class QuestionBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;
    bool closedByFrame = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        closedByFrame = true;
        QDialog::closeEvent(event);
    }
};

Answer::Button runBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                      bool yesNo)
{
    QuestionBox box(icon, title, text, QMessageBox::NoButton, parent);
    // Messages carry file names, keywords, page text and the system's error
    // text: shown as rich text, a name like "<a href=...>" would become a
    // working link to the desktop's handlers.
    box.setTextFormat(Qt::PlainText);
    if (!yesNo) {
        auto *ok = box.addButton(OkText, QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        runModal(box);
        return Answer::Ok;
    }
    auto *yes = box.addButton(QStringLiteral("(&Y)是"), QMessageBox::YesRole);
    auto *no = box.addButton(QStringLiteral("(&N)否"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    runModal(box);
    if (box.closedByFrame || box.clickedButton() == nullptr)
        return Answer::Closed;
    return box.clickedButton() == yes ? Answer::Yes : Answer::No;
}

// "Text files(*.txt)|*.txt|All files(*.*)|*.*" becomes Qt's
// "Text files(*.txt) (*.txt)" and "All files(*.*) (*)"; the dialog hides
// the pattern part, so the user reads the captions as written.
QStringList nameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            // "*.*" means every file where the filter comes from, not only
            // names that contain a dot.
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        result.append(parts[i] + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return result;
}

// A file dialog that refuses some names at once, before Qt's own question
// whether to replace an existing file.
class RefusingFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;
    std::function<QString(const QString &)> refusal;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (refusal && !files.isEmpty()) {
            const QString why = refusal(files.first());
            if (!why.isEmpty()) {
                showWarning(this, why);
                return;
            }
        }
        QFileDialog::accept();
    }
};

bool runFileDialog(QWidget *parent, Request::Kind kind, const QString &title, const QString &directory,
                   const QString &fileName, const QString &filter, const QString &defaultSuffix,
                   QStringList &chosen, const std::function<QString(const QString &)> &refusal = {})
{
    if (currentHook()) {
        Request request;
        request.kind = kind;
        request.title = title;
        request.directory = directory;
        request.fileName = fileName;
        request.filter = filter;
        request.defaultSuffix = defaultSuffix;
        const Answer answer = ask(request);
        if (answer.button != Answer::Ok || answer.files.isEmpty())
            return false;
        chosen = answer.files;
        return true;
    }

    RefusingFileDialog dialog(parent, title, directory);
    dialog.refusal = refusal;
    // Qt's own dialog everywhere, so the program behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setSizeGripEnabled(true);
    const QStringList filters = nameFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    if (kind == Request::SaveFile) {
        // A name typed without an extension takes the chosen type's, as the
        // home platform's dialog does ("*.csv" chosen: "结果" is saved as
        // "结果.csv"); "All files" keeps the default one.
        const QStringList parts = filter.split(QLatin1Char('|'));
        const auto takeSuffix = [&dialog, filters, parts, defaultSuffix](const QString &chosen) {
            // The type list shows the captions alone, and says which by them.
            qsizetype at = filters.indexOf(chosen);
            for (qsizetype i = 0; at < 0 && 2 * i < parts.size(); ++i)
                if (parts[2 * i] == chosen)
                    at = i;
            const QString pattern = at >= 0 && 2 * at + 1 < parts.size() ? parts[2 * at + 1].trimmed() : QString();
            const bool oneType = pattern.startsWith(QLatin1String("*.")) && pattern != QLatin1String("*.*")
                                 && !pattern.contains(QLatin1Char(';'));
            dialog.setDefaultSuffix(oneType ? pattern.mid(2) : defaultSuffix);
        };
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, takeSuffix);
    }
    switch (kind) {
    case Request::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case Request::OpenFiles:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    default:
        // A typed name that does not exist is accepted; opening it reports.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    }
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (runModal(dialog) != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    chosen = files;
    return true;
}

void showBox(QWidget *parent, Request::Kind kind, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (currentHook()) {
        Request request;
        request.kind = kind;
        request.title = title;
        request.text = text;
        ask(request);
        return;
    }
    runBox(parent, icon, title, text, false);
}

} // namespace

QString applicationTitle()
{
    return QStringLiteral("『Harvelo』 V2.9");
}

void setHook(Hook hook)
{
    currentHook() = std::move(hook);
}

void showInformation(QWidget *parent, const QString &text)
{
    showBox(parent, Request::Information, QMessageBox::Information, QStringLiteral("信息"), text);
}

void showWarning(QWidget *parent, const QString &text)
{
    showBox(parent, Request::Warning, QMessageBox::Warning, QStringLiteral("警告"), text);
}

void showMessage(QWidget *parent, const QString &text)
{
    showBox(parent, Request::Plain, QMessageBox::NoIcon, applicationTitle(), text);
}

Answer::Button askYesNo(QWidget *parent, const QString &text)
{
    const QString title = QStringLiteral("确认");
    if (currentHook()) {
        Request request;
        request.kind = Request::Confirmation;
        request.title = title;
        request.text = text;
        return ask(request).button;
    }
    return runBox(parent, QMessageBox::Question, title, text, true);
}

Answer::Button askSaveOrDiscard(QWidget *parent, const QString &text)
{
    const QString title = QStringLiteral("确认");
    if (currentHook()) {
        Request request;
        request.kind = Request::SaveOrDiscard;
        request.title = title;
        request.text = text;
        const Answer::Button button = ask(request).button;
        return button == Answer::Yes || button == Answer::No ? button : Answer::Cancel;
    }
    QuestionBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    auto *save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    auto *discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    auto *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    runModal(box);
    if (box.closedByFrame)
        return Answer::Cancel;
    if (box.clickedButton() == save)
        return Answer::Yes;
    if (box.clickedButton() == discard)
        return Answer::No;
    return Answer::Cancel;
}

bool inputQuery(QWidget *parent, const QString &title, const QString &prompt, QString &value)
{
    if (currentHook()) {
        Request request;
        request.kind = Request::Input;
        request.title = title;
        request.text = prompt;
        request.value = value;
        const Answer answer = ask(request);
        if (answer.button != Answer::Ok)
            return false;
        value = answer.value;
        return true;
    }
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    // A prompt may quote outside text too (see runBox).
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(value);
    dialog.setOkButtonText(OkText);
    dialog.setCancelButtonText(CancelText);
    if (runModal(dialog) != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

bool getOpenFileName(QWidget *parent, const QString &title, const QString &directory, const QString &fileName,
                     const QString &filter, const QString &defaultSuffix, QString &chosen)
{
    QStringList files;
    if (!runFileDialog(parent, Request::OpenFile, title, directory, fileName, filter, defaultSuffix, files))
        return false;
    chosen = files.first();
    return true;
}

bool getOpenFileNames(QWidget *parent, const QString &title, const QString &directory, const QString &fileName,
                      const QString &filter, const QString &defaultSuffix, QStringList &chosen)
{
    return runFileDialog(parent, Request::OpenFiles, title, directory, fileName, filter, defaultSuffix, chosen);
}

bool getSaveFileName(QWidget *parent, const QString &title, const QString &directory, const QString &fileName,
                     const QString &filter, const QString &defaultSuffix, QString &chosen,
                     const std::function<QString(const QString &)> &refusal)
{
    QStringList files;
    if (!runFileDialog(parent, Request::SaveFile, title, directory, fileName, filter, defaultSuffix, files, refusal))
        return false;
    chosen = files.first();
    return true;
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showApplicationError(const QString &message)
{
    const QString text = errorBoxText(message);
    if (currentHook()) {
        Request request;
        request.kind = Request::Error;
        request.title = applicationTitle();
        request.text = text;
        ask(request);
        return;
    }
    runBox(QApplication::activeWindow(), QMessageBox::Critical, applicationTitle(), text, false);
}

} // namespace Dialogs
