#pragma once
// Every message box, input box and file dialog of the program is built here,
// with the Chinese titles and buttons the users know. Tests answer them
// through one hook instead of a visible box.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace Dialogs {

// The application title, which titles plain boxes and the error box.
QString applicationTitle(); // "『Harvelo』 V2.9"

struct Request
{
    enum Kind {
        Information,   // title "信息", button "确定"
        Confirmation,  // title "确认", buttons "(&Y)是" "(&N)否"; Enter = Yes, Esc = No
        Warning,       // title "警告", button "确定"
        Plain,         // title = application title, button "确定"
        Error,         // the default error handler's box: error icon, application title
        Input,         // one-line input box: "确定" "放弃"
        OpenFile,      // one existing-or-typed file
        OpenFiles,     // several existing files
        SaveFile,      // a file to write, with an overwrite prompt
        SaveOrDiscard, // title "确认", buttons "保存" "不保存" "取消"; Enter = 保存, Esc = 取消
    };
    Kind kind = Plain;
    QString title;
    QString text;          // message, or the input box's prompt
    QString value;         // the input box's pre-filled value
    QString directory;     // file dialogs: initial folder (may be empty)
    QString fileName;      // file dialogs: proposed name (may be empty)
    QString filter;        // file dialogs: e.g. "Text files(*.txt)|*.txt|All files(*.*)|*.*"
    QString defaultSuffix; // file dialogs: e.g. "txt"
};

struct Answer
{
    enum Button { Ok, Cancel, Yes, No, Closed };
    Button button = Ok;
    QString value;       // the input box's text
    QStringList files;   // the chosen files, full paths
};

// When set, no box is shown: the hook sees the request and gives the answer.
using Hook = std::function<Answer(const Request &)>;
void setHook(Hook hook);

void showInformation(QWidget *parent, const QString &text);
void showWarning(QWidget *parent, const QString &text);
void showMessage(QWidget *parent, const QString &text); // plain box
// Yes/No confirmation: Yes, No, or Closed when the box itself was closed.
Answer::Button askYesNo(QWidget *parent, const QString &text);
// Before something unsaved goes: Yes for 保存, No for 不保存, Cancel for
// 取消 or for closing the question (nothing may go then).
Answer::Button askSaveOrDiscard(QWidget *parent, const QString &text);
// The one-line input box; false when cancelled.
bool inputQuery(QWidget *parent, const QString &title, const QString &prompt, QString &value);

// File dialogs; the filter uses the "caption|pattern|caption|pattern" form.
// Each returns false when cancelled.
bool getOpenFileName(QWidget *parent, const QString &title, const QString &directory, const QString &fileName,
                     const QString &filter, const QString &defaultSuffix, QString &chosen);
bool getOpenFileNames(QWidget *parent, const QString &title, const QString &directory, const QString &fileName,
                      const QString &filter, const QString &defaultSuffix, QStringList &chosen);
// `refusal`, when given, says why a chosen name may not be written to (an
// empty text where it may): the dialog then says so and stays open, before
// it asks whether to replace the file.
bool getSaveFileName(QWidget *parent, const QString &title, const QString &directory, const QString &fileName,
                     const QString &filter, const QString &defaultSuffix, QString &chosen,
                     const std::function<QString(const QString &path)> &refusal = {});

// The application's default error handler: the error box with the message,
// "." appended when its last character sorts above ".".
void showApplicationError(const QString &message);
QString errorBoxText(const QString &message);

} // namespace Dialogs
