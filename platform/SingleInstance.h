#pragma once
// One copy of the program per settings file. Two copies would write one
// settings file and one journal of the list over each other, so a second
// start asks the copy that owns the settings file to show its window (out of
// the tray too) and ends, as a tray program is expected to.
//
// Ownership is a lock file (a copy that was killed leaves a stale lock,
// which the next start takes over), and the owner listens on a local socket
// for the second start's request.
#include <QObject>
#include <QString>
#include <memory>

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
    };
    Claim claim();

    // The lock file and the socket; the same for every copy of one settings file.
    QString lockPath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }

signals:
    // A second start asked for the window.
    void showRequested();

private:
    bool askOwnerToShow();

    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
