#pragma once
// Which numbers of a list belong to the regions a person chose (provinces,
// or a province with its city), by their homes: what 只保存所选地区 and
// `harvelo-cli extract --only` keep.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class RegionFilter
{
public:
    RegionFilter() = default;
    // Regions as GBK homes are written: "广东省", "浙江省杭州市", "北京市",
    // "中国（省份不详）" for the numbers whose home is the country only.
    explicit RegionFilter(QList<QByteArray> regions);
    // The regions of a comma-separated list ("广东省,浙江省杭州市", GBK;
    // blanks around each ignored, empty ones dropped).
    static RegionFilter fromList(QByteArrayView list);

    bool isEmpty() const { return m_regions.isEmpty(); }
    const QList<QByteArray> &regions() const { return m_regions; }
    // Whether a number whose home is `home` is kept: its province is one of
    // the regions, or its home begins with one (a province with its city, or
    // a province written without "省", such as "广东").
    bool matches(QByteArrayView home) const;

private:
    QList<QByteArray> m_regions;
};
