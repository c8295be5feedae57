#include "search/RegionFilter.h"

#include "search/ProvinceTally.h"

RegionFilter::RegionFilter(QList<QByteArray> regions) : m_regions(std::move(regions))
{
}

RegionFilter RegionFilter::fromList(QByteArrayView list)
{
    QList<QByteArray> regions;
    for (const QByteArray &part : list.toByteArray().split(',')) {
        const QByteArray region = part.trimmed();
        if (!region.isEmpty() && !regions.contains(region))
            regions.append(region);
    }
    return RegionFilter(std::move(regions));
}

bool RegionFilter::matches(QByteArrayView home) const
{
    if (home.isEmpty())
        return false;
    const QByteArray province = HomeProvince(home);
    for (const QByteArray &region : m_regions) {
        // GBK characters are read from the first byte on, so a region made
        // of whole characters that begins the home ends on a character too.
        if (region == province || home.startsWith(region))
            return true;
    }
    return false;
}
