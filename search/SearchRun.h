#pragma once
// Everything a search run keeps between two ticks of the pacing timer.
// A plain record: the handlers of the main window read and write its fields
// directly. Strings are GBK bytes, counters signed 32-bit.
#include "base/LineList.h"
#include "search/NumberMemory.h"

#include <QByteArray>
#include <QList>
#include <array>

struct SearchRun
{
    LineList KeywordList;            // imported lines, untrimmed
    qint32 KeywordIndex = 0;         // next keyword not yet begun (1-based number of the current one during a run)
    qint32 PageOffset = 0;           // "pn" of the next request; a multiple of 10
    QByteArray BaseUrl;              // address of the current keyword up to and including "&pn="
    QByteArray PageUrl;              // address requested last
    bool StopRequested = false;
    bool HasNextPage = false;
    qint32 FoundCount = 0;           // rows listed since the run began
    qint32 ExcludedCount = 0;        // numbers left out by the exclusion list since the run began
    qint32 ElapsedSeconds = 0;       // pacing seconds since the run began or the last autosave point
    std::array<QByteArray, 6> MobilePrefixes; // "13","15","18","14","16","17" once a run starts
    NumberMemory SeenNumbers;        // never cleared while the program runs
    QList<QByteArray> PageLines;     // lines of the page read last
    QByteArray SettingsFileName;     // set by loadSettings
};
