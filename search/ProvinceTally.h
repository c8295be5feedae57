#pragma once
// How many numbers of a list each province has, from their homes
// (NumberHome): the summary a run ends with.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class NumberHome;

// The province part of a home, GBK: "江苏省常州市" gives "江苏省",
// "广西桂林市" "广西", "北京市" and "天津" "北京市" and "天津市";
// "中国" (the country only) gives CountryOnlyProvince(), and
// NumberHome::unassigned() itself. A home of no known form counts whole.
QByteArray HomeProvince(QByteArrayView home);
// The bucket of numbers whose home the data knows only as the country.
const QByteArray &CountryOnlyProvince(); // "中国（省份不详）"

struct ProvinceCount
{
    QByteArray province;
    qint64 count = 0;
    friend bool operator==(const ProvinceCount &, const ProvinceCount &) = default;
};

// The provinces of the numbers, largest first, provinces of equal count in
// GBK byte order (which is pinyin order for the common characters).
QList<ProvinceCount> CountProvinces(const QList<QByteArray> &numbers, NumberHome &home);

// The counts as text to copy: one "province<TAB>count" line each, CR LF,
// then the total, GBK.
QByteArray ProvinceCountsText(const QList<ProvinceCount> &counts);
