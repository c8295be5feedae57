#include "search/ProvinceTally.h"

#include "base/AnsiText.h"
#include "search/NumberHome.h"

#include <QHash>

#include <algorithm>

namespace {
struct Names
{
    QByteArray province = Ansi::fromUnicode(u"省");
    QByteArray region = Ansi::fromUnicode(u"自治区");
    QByteArray city = Ansi::fromUnicode(u"市");
    QByteArray country = Ansi::fromUnicode(u"中国");
    // The data writes the autonomous regions by their short names, with
    // no "自治区" ("广西桂林市", "内蒙古包头市").
    QList<QByteArray> regions{Ansi::fromUnicode(u"内蒙古"), Ansi::fromUnicode(u"广西"), Ansi::fromUnicode(u"西藏"),
                              Ansi::fromUnicode(u"宁夏"), Ansi::fromUnicode(u"新疆")};
    QList<QByteArray> municipalities{Ansi::fromUnicode(u"北京"), Ansi::fromUnicode(u"上海"),
                                     Ansi::fromUnicode(u"天津"), Ansi::fromUnicode(u"重庆")};
};

const Names &names()
{
    static const Names n;
    return n;
}

// The end of a GBK word in the text, or -1: found only at a character's
// start, so a trail byte and the next lead byte never pass for a character.
qsizetype endOf(QByteArrayView text, QByteArrayView word)
{
    for (qsizetype i = 0; i + word.size() <= text.size();) {
        if (text.sliced(i).startsWith(word))
            return i + word.size();
        i += uchar(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
    }
    return -1;
}
} // namespace

const QByteArray &CountryOnlyProvince()
{
    static const QByteArray text = Ansi::fromUnicode(u"中国（省份不详）");
    return text;
}

QByteArray HomeProvince(QByteArrayView home)
{
    const Names &n = names();
    if (home == n.country || home.isEmpty())
        return CountryOnlyProvince();
    if (home == NumberHome::unassigned())
        return NumberHome::unassigned();
    for (const QByteArray &name : n.municipalities)
        if (home.startsWith(name))
            return name + n.city;
    for (const QByteArray &name : n.regions)
        if (home.startsWith(name))
            return name;
    for (const QByteArrayView word : {QByteArrayView(n.province), QByteArrayView(n.region)}) {
        const qsizetype end = endOf(home, word);
        if (end > 0)
            return home.first(end).toByteArray();
    }
    return home.toByteArray();
}

QList<ProvinceCount> CountProvinces(const QList<QByteArray> &numbers, NumberHome &home)
{
    // Counted by home first: a list has a million numbers but a few
    // hundred homes.
    QList<qint64> byHome;
    for (const QByteArray &number : numbers) {
        const int id = home.homeId(number);
        if (id < 0)
            continue;
        if (id >= byHome.size())
            byHome.resize(id + 1);
        ++byHome[id];
    }
    QHash<QByteArray, qint64> byProvince;
    for (int id = 0; id < byHome.size(); ++id)
        if (byHome[id] > 0)
            byProvince[HomeProvince(home.description(id))] += byHome[id];
    QList<ProvinceCount> counts;
    counts.reserve(byProvince.size());
    for (auto it = byProvince.constBegin(); it != byProvince.constEnd(); ++it)
        counts.append({it.key(), it.value()});
    std::sort(counts.begin(), counts.end(), [](const ProvinceCount &a, const ProvinceCount &b) {
        return a.count != b.count ? a.count > b.count : a.province < b.province;
    });
    return counts;
}

QByteArray ProvinceCountsText(const QList<ProvinceCount> &counts)
{
    QByteArray text;
    qint64 total = 0;
    for (const ProvinceCount &c : counts) {
        text += c.province + '\t' + QByteArray::number(c.count) + "\r\n";
        total += c.count;
    }
    text += Ansi::fromUnicode(u"合计") + '\t' + QByteArray::number(total) + "\r\n";
    return text;
}
