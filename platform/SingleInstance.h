#pragma once
// One copy of the program per settings file. Two copies would write one
// settings file and one journal of the list over each other, so a second
// start asks the copy that owns the settings file to show its window (out of
// the tray too) and ends, as a tray program is expected to.
//
// Ownership is a lock file (a copy that was killed leaves a stale lock,
// which the next start takes over), and the owner listens on a local socket
// for the second start's request and answers it. Both live in a folder
// only the user can write (the session's runtime folder, or a private
// folder in the user's cache folder), never in the shared temporary folder.
#include <QObject>
#include <QString>
#include <memory>

class QDeadlineTimer;
class QLocalServer;
class QLockFile;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `settingsFile` is the settings file's full path; copies whose paths
    // name one file are one program.
    explicit SingleInstance(const QString &settingsFile, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        Owner,        // this copy owns the settings file from now on
        OtherShown,   // another copy owns it and has been asked to show itself
        OtherSilent,  // another copy owns it but did not answer
        Blocked,      // something else stands in the lock's or the socket's name; problem() says what
    };
    Claim claim();

    // The lock file and the socket; the same for every copy of one settings file.
    QString lockPath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }
    // What was found in the way, for the person, after Claim::Blocked.
    QString problem() const { return m_problem; }

signals:
    // A second start asked for the window.
    void showRequested();

private:
    void listen();
    bool askOwnerToShow(const QDeadlineTimer &deadline);

    QString m_lockPath;
    QString m_serverName;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
