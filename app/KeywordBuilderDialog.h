#pragma once
// KeywordBuilderDialog, the keyword list builder: every category word joined
// to every search marker, saved as a keyword list file for the Import
// command. Created hidden at start and shown modally on demand; closing only
// hides it, so its boxes keep what the user typed while the program runs.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

// What the builder takes from the system, handed in so tests can replace it.
struct BuilderEnvironment
{
    // The save dialog proposes the executable's folder, or the home folder
    // where the program may not create files (an installed program).
    QString exeDir;
    QString homeDir;
    std::function<bool(const QString &folder)> canCreateFiles;

    static BuilderEnvironment system();
};

class KeywordBuilderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KeywordBuilderDialog(QWidget *parent = nullptr, BuilderEnvironment env = BuilderEnvironment::system());

    // Controls (owned through Qt's parent/child tree).
    QLabel *wordsLabel = nullptr;         // 产品分类词语
    QPlainTextEdit *wordsEdit = nullptr;
    QLabel *markersLabel = nullptr;       // 手机搜索标志
    QPlainTextEdit *markersEdit = nullptr;
    QLabel *listLabel = nullptr;          // 百度搜索关键词列表文件内容
    QPlainTextEdit *listEdit = nullptr;
    QToolButton *buildButton = nullptr;   // 创建
    QToolButton *saveButton = nullptr;    // 保存

    // Handlers; each may raise HarveloError, which the buttons route to the
    // default error handler.
    void buildList(); // fills the list box with words x markers
    void saveList();  // writes the list box's text to a file of the user's choice

    // The folder the save dialog opens in.
    QString proposedFolder() const;

    // A box's text as the files hold it: GBK bytes, CR LF line breaks.
    static QByteArray boxText(const QPlainTextEdit *box);
    static void setBoxText(QPlainTextEdit *box, const QByteArray &text);

    void setVisible(bool visible) override;

private:
    BuilderEnvironment m_env;
    bool m_placed = false; // centred once, then left where the user puts it
};
