#pragma once
// The settings and progress file: its name, its value rules, and the keys
// read at start-up and written by "进程".
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The settings file's name from the executable's file name (without its
// folder): ASCII capitals
// lowered, the last three characters swapped for "ini" ("FINDER.EXE" gives
// "finder.ini"). Made for names ending in ".exe": "tool" gives "tini".
QByteArray SettingsFileName(const QByteArray &exeFileName);

// An integer as the settings file writes it: leading blanks, then an optional
// sign and decimal digits, or "$", "0x" or "0X" and up to eight hex digits
// taken as a 32-bit pattern ("$FFFFFFFF" is -1). Anything else, or a decimal
// number outside 32 bits, gives defaultValue.
qint32 ProfileInteger(QByteArrayView text, qint32 defaultValue);

// A check box stored as an integer is ticked when any of the low eight bits is set.
inline bool ProfileTicked(qint32 value) { return (value & 0xFF) != 0; }

struct StoredSettings
{
    QByteArray filename;              // the keyword file last imported
    qint32 process = 0;               // 0-based index of the keyword to resume at
    bool quchong = false;             // suppress duplicate numbers
    bool autosave = false;
    qint32 speed = 5;                 // pacing seconds, 1..1000
    qint32 maxpage = 76;              // pages per keyword, 1..76
    QByteArray host = "www.baidu.com"; // search service host[:port]; read only
};

// Every key with its default where the file, the key or a number is missing;
// speed and maxpage clamped into their ranges. Never fails.
StoredSettings ReadSettings(const QString &path);

// The six keys in file order ("filename", "process", "quchong", "autosave",
// "speed", "maxpage"), the numbers as given, all in one whole-file write;
// "host" is left alone. The filename loses any CR and LF (it is shown, never
// opened, from here). A refused write raises "Unable to write to %s" and
// leaves the file as it was.
void WriteSettings(const QString &path, const StoredSettings &settings);

// Whether the result list shows its 归属地 column: the key "guishudi", "1"
// or "0", shown where the key is missing or not a number. It is written on
// its own, when the user shows or hides the column, and WriteSettings
// leaves it alone (as readers that do not know it ignore it). A refused
// write raises "Unable to write to %s".
bool ReadHomeColumnShown(const QString &path);
void WriteHomeColumnShown(const QString &path, bool shown);

// Whether runs find numbers by the complete recognition (全面识别) instead
// of the fixed scan: the key "quanmian", "1" or "0"; off where the key is
// missing or not a number, so that a file of before runs as it did. Written
// on its own when the user ticks or clears the box, as the 归属地 column's
// key is, and left alone by WriteSettings. A refused write raises
// "Unable to write to %s".
bool ReadCompleteRecognition(const QString &path);
void WriteCompleteRecognition(const QString &path, bool complete);

// The exclusion list's files (see ExclusionList): the key "paichu" holds
// how many, "paichu1", "paichu2", ... each file's path (GBK), so a path may
// hold any character but CR and LF. Keys past the count are left over from
// a longer list and ignored. Written on its own, when the user changes the
// list; WriteSettings leaves the keys alone, as older readers ignore them.
// A refused write raises "Unable to write to %s".
QStringList ReadExclusionFileList(const QString &path);
void WriteExclusionFileList(const QString &path, const QStringList &files);

// The same for the 运营商 column, under the key "yunyingshang".
bool ReadCarrierColumnShown(const QString &path);
void WriteCarrierColumnShown(const QString &path, bool shown);
