#include "search/NumberHome.h"

#include "base/AnsiText.h"
#include "base/ExecutableFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QHash>
#include <QLibrary>

#include <array>
#include <atomic>
#include <mutex>

#ifndef HARVELO_GEOCODER_FROM_BIN
#define HARVELO_GEOCODER_FROM_BIN "."
#endif

namespace {
constexpr int NumberLength = 11;
constexpr int PrefixLength = 7;
// Every prefix the cache holds starts with 1: 1000000 to 1999999.
constexpr int PrefixBase = 1000000;
constexpr int PrefixCount = 1000000;
// The library's data for China has a few hundred places; room for far more.
constexpr int MaxDescriptions = 4096;
constexpr int UnassignedId = 0;

#ifdef Q_OS_WIN
constexpr char ModuleFileName[] = "harvelo_geocoder.dll";
#else
constexpr char ModuleFileName[] = "harvelo_geocoder.so";
#endif

// Where the module that holds the library (search/geocoder) may be, first
// to last: the library folder beside the executables' folder (the build
// tree and the installed program); then, for a copy of the bin folder, the
// module's own folder ("harvelo") copied beside that copy, and the module
// copied in with the executables.
QStringList geocoderFolders()
{
    const QString exe = ExecutableFolder();
    return {QDir::cleanPath(exe + u'/' + QStringLiteral(HARVELO_GEOCODER_FROM_BIN)),
            QDir::cleanPath(exe + QStringLiteral("/../harvelo")), exe};
}

QString geocoderModule()
{
    for (const QString &folder : geocoderFolders()) {
        const QString path = folder + u'/' + QLatin1String(ModuleFileName);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

using HomeFunction = int (*)(unsigned long long nationalNumber, char *text, int capacity);

bool allDigits(QByteArrayView number)
{
    for (char c : number)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The first seven digits of an 11-digit number, as a value.
int prefixOf(QByteArrayView number)
{
    int prefix = 0;
    for (int i = 0; i < PrefixLength; ++i)
        prefix = prefix * 10 + (number[i] - '0');
    return prefix;
}

// The cache holds the prefixes that start with 1.
bool cacheable(QByteArrayView number)
{
    return number[0] == '1';
}
} // namespace

const QByteArray &NumberHome::unassigned()
{
    static const QByteArray text = Ansi::fromUnicode(u"号段未分配");
    return text;
}

QString NumberHome::moduleProblem()
{
    if (HARVELO_HAS_NUMBER_HOME == 0 || available())
        return {};
    QStringList folders;
    for (const QString &folder : geocoderFolders())
        folders.append(QDir::toNativeSeparators(folder));
    // The reason first: in the status bar the folders may not fit.
    return QStringLiteral("归属地模块 %1 无法载入：没有找到它（找过 %2）")
        .arg(QLatin1String(ModuleFileName), folders.join(QStringLiteral("、")));
}

bool NumberHome::available()
{
    // Looked for once; only loaded on the first lookup.
    static const bool found = HARVELO_HAS_NUMBER_HOME != 0 && !geocoderModule().isEmpty();
    return found;
}

QString NumberHome::modulePath()
{
    return HARVELO_HAS_NUMBER_HOME != 0 ? geocoderModule() : QString();
}

NumberHome &NumberHome::shared()
{
    static NumberHome home;
    return home;
}

struct NumberHome::State
{
    std::once_flag loaded;
    QLibrary module;
    HomeFunction home = nullptr; // null where the module would not load
    // By prefix: 0 where the library has not been asked yet, else id + 1.
    // Written once per prefix, always with the same value, so readers need
    // no lock.
    std::unique_ptr<std::atomic<quint16>[]> byPrefix;
    // Published by the count: a reader sees only descriptions written before it.
    std::array<QByteArray, MaxDescriptions> descriptions;
    std::atomic<int> descriptionCount{0};
    std::mutex asking; // around the library and the additions
    QHash<QByteArray, int> ids;

    QString problem; // why the module would not load; written once, in load()

    void load()
    {
        module.setFileName(geocoderModule());
        home = reinterpret_cast<HomeFunction>(module.resolve("harvelo_geocoder_home"));
        if (!home)
            problem = QStringLiteral("归属地模块 %1 无法载入：%2")
                          .arg(QDir::toNativeSeparators(module.fileName()), module.errorString());
        // The geocoder reads a language's data on its first question.
        if (home)
            ask(13800138000ULL);
        byPrefix = std::make_unique<std::atomic<quint16>[]>(PrefixCount);
        descriptions[UnassignedId] = unassigned();
        ids.insert(unassigned(), UnassignedId);
        descriptionCount.store(1, std::memory_order_release);
    }

    // The library's answer, as GBK. Called with `asking` held, or from load().
    QByteArray ask(quint64 nationalNumber)
    {
        // A module that would not load (a broken installation) knows no home.
        if (!home)
            return {};
        char text[256];
        const int length = home(nationalNumber, text, int(sizeof text));
        if (length < 0)
            return unassigned();
        return Ansi::fromUnicode(QString::fromUtf8(text, length));
    }

    int idOf(const QByteArray &description)
    {
        const auto found = ids.constFind(description);
        if (found != ids.constEnd())
            return *found;
        const int id = descriptionCount.load(std::memory_order_relaxed);
        if (id == MaxDescriptions)
            return -1;
        descriptions[std::size_t(id)] = description;
        ids.insert(description, id);
        descriptionCount.store(id + 1, std::memory_order_release);
        return id;
    }
};

NumberHome::NumberHome() : m_state(std::make_unique<State>()) {}

NumberHome::~NumberHome() = default;

QString NumberHome::loadProblem()
{
    preload();
    return m_state->problem;
}

void NumberHome::preload()
{
    if (available())
        std::call_once(m_state->loaded, [this] { m_state->load(); });
}

int NumberHome::homeId(QByteArrayView number)
{
    if (!available())
        return -1;
    preload();
    const int known = knownHomeId(number);
    if (known >= 0)
        return known;
    // An 11-digit number the cache has no answer for: the library is asked.
    State &s = *m_state;
    const int prefix = prefixOf(number);
    quint64 national = quint64(prefix);
    for (int i = PrefixLength; i < NumberLength; ++i)
        national = national * 10 + quint64(number[i] - '0');
    std::lock_guard lock(s.asking);
    const int id = s.idOf(s.ask(national));
    if (id < 0)
        return UnassignedId; // more places than the table has room for: ten times what the data holds
    if (cacheable(number))
        s.byPrefix[std::size_t(prefix - PrefixBase)].store(quint16(id + 1), std::memory_order_release);
    return id;
}

int NumberHome::knownHomeId(QByteArrayView number) const
{
    // Loaded once the first description is published (after the cache is made).
    if (!available() || m_state->descriptionCount.load(std::memory_order_acquire) == 0)
        return -1;
    if (number.size() != NumberLength || !allDigits(number))
        return UnassignedId;
    if (!cacheable(number))
        return -1; // every such number asks the library
    return int(m_state->byPrefix[std::size_t(prefixOf(number) - PrefixBase)].load(std::memory_order_acquire)) - 1;
}

QByteArray NumberHome::description(int id) const
{
    if (id < 0 || id >= m_state->descriptionCount.load(std::memory_order_acquire))
        return {};
    return m_state->descriptions[std::size_t(id)];
}

int NumberHome::homeCount() const
{
    return m_state->descriptionCount.load(std::memory_order_acquire);
}

QByteArray NumberHome::describe(QByteArrayView number)
{
    return description(homeId(number));
}
