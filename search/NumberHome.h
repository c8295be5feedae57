#pragma once
// Where a mobile number is registered (its 归属地), from the offline
// geocoder of libphonenumber, in Chinese, as GBK bytes. The library is
// loaded on the first lookup or by preload(), never at start-up, and each
// 7-digit prefix is asked of it once: for the ranges the scan lists, the
// library's answer (valid or not, and the place) depends on the first seven
// digits only, and a cached answer costs nanoseconds where the library
// costs microseconds.
//
// The library itself is in a module of its own (search/geocoder), loaded on
// the first lookup: linked into the program it would slow every start. A
// build without the library, or a program without its module, has
// NumberHome::available() false and lists no 归属地.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class NumberHome
{
public:
    // What a number the library calls not valid is shown with.
    static const QByteArray &unassigned(); // "号段未分配"

    // False in a build without the library, or where its module is not found.
    static bool available();
    // Where the module holding the library is; empty where it is missing.
    // Other users of the library load the same module.
    static QString modulePath();
    // Why a build with the library has no 归属地: "归属地模块 … 无法载入：…"
    // naming the folders looked in; empty where the module is found, or in
    // a build without the library.
    static QString moduleProblem();
    // The same where the module was found but would not load (a library it
    // needs is missing); loads it first (see preload()). Empty where it loaded.
    QString loadProblem();
    // The one instance the program shares; safe to use from any thread.
    static NumberHome &shared();

    NumberHome();
    ~NumberHome();
    NumberHome(const NumberHome &) = delete;
    NumberHome &operator=(const NumberHome &) = delete;

    // Loads the library's data now (it takes tens of milliseconds), so that
    // the first lookup does not wait for it. Any thread.
    void preload();

    // The number's home: "江苏省常州市", "北京市", "中国" where the
    // library knows only the country, unassigned() for a number it calls not
    // valid or anything that is not 11 digits. Empty when !available().
    QByteArray describe(QByteArrayView number);
    // The same as a small id: equal ids, equal descriptions. Ids count from
    // 0 in the order the descriptions were first met; -1 when !available().
    int homeId(QByteArrayView number);
    // homeId() where the answer is known without asking the library (the
    // prefix has been asked before, or the text is no number); -1 where
    // the library would have to be asked, or !available(). Never waits.
    int knownHomeId(QByteArrayView number) const;
    // The description of an id homeId() gave.
    QByteArray description(int id) const;
    // How many ids have been given: they are 0 to homeCount() - 1.
    int homeCount() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
