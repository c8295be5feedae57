#include "search/NumberCarrier.h"

#include "base/AnsiText.h"

#include <array>

namespace NumberCarrier {
namespace {

using enum Carrier;

// The second and third digits' segment (130 to 199) and, where a segment is
// split, its fourth digit. A segment is written once as ten fourth digits,
// so that splits such as 1349 and 170x read as what they are.
struct Segment
{
    char digits[3]; // "134"
    std::array<Carrier, 10> byFourth;
};

constexpr std::array<Carrier, 10> all(Carrier c)
{
    return {c, c, c, c, c, c, c, c, c, c};
}

// The public allocation (工业和信息化部 号段分配) as it stands: one row a
// segment the scan can list; segments not here are unassigned.
constexpr Segment Allocation[] = {
    {{'1', '3', '0'}, all(Unicom)},
    {{'1', '3', '1'}, all(Unicom)},
    {{'1', '3', '2'}, all(Unicom)},
    {{'1', '3', '3'}, all(Telecom)},
    // 1340 to 1348 went to China Mobile; 1349 stayed the satellite service's.
    {{'1', '3', '4'}, {Mobile, Mobile, Mobile, Mobile, Mobile, Mobile, Mobile, Mobile, Mobile, Satellite}},
    {{'1', '3', '5'}, all(Mobile)},
    {{'1', '3', '6'}, all(Mobile)},
    {{'1', '3', '7'}, all(Mobile)},
    {{'1', '3', '8'}, all(Mobile)},
    {{'1', '3', '9'}, all(Mobile)},
    // The data-card and connected-device segments of 11 digits.
    {{'1', '4', '5'}, all(Unicom)},
    {{'1', '4', '6'}, all(Unicom)},
    {{'1', '4', '7'}, all(Mobile)},
    {{'1', '4', '8'}, all(Mobile)},
    {{'1', '4', '9'}, all(Telecom)},
    {{'1', '5', '0'}, all(Mobile)},
    {{'1', '5', '1'}, all(Mobile)},
    {{'1', '5', '2'}, all(Mobile)},
    {{'1', '5', '3'}, all(Telecom)},
    {{'1', '5', '5'}, all(Unicom)},
    {{'1', '5', '6'}, all(Unicom)},
    {{'1', '5', '7'}, all(Mobile)},
    {{'1', '5', '8'}, all(Mobile)},
    {{'1', '5', '9'}, all(Mobile)},
    {{'1', '6', '2'}, all(Virtual)},
    {{'1', '6', '5'}, all(Virtual)},
    {{'1', '6', '6'}, all(Unicom)},
    {{'1', '6', '7'}, all(Virtual)},
    {{'1', '7', '0'}, all(Virtual)},
    {{'1', '7', '1'}, all(Virtual)},
    {{'1', '7', '2'}, all(Mobile)},
    {{'1', '7', '3'}, all(Telecom)},
    {{'1', '7', '4'}, all(Telecom)},
    {{'1', '7', '5'}, all(Unicom)},
    {{'1', '7', '6'}, all(Unicom)},
    {{'1', '7', '7'}, all(Telecom)},
    {{'1', '7', '8'}, all(Mobile)},
    {{'1', '8', '0'}, all(Telecom)},
    {{'1', '8', '1'}, all(Telecom)},
    {{'1', '8', '2'}, all(Mobile)},
    {{'1', '8', '3'}, all(Mobile)},
    {{'1', '8', '4'}, all(Mobile)},
    {{'1', '8', '5'}, all(Unicom)},
    {{'1', '8', '6'}, all(Unicom)},
    {{'1', '8', '7'}, all(Mobile)},
    {{'1', '8', '8'}, all(Mobile)},
    {{'1', '8', '9'}, all(Telecom)},
    {{'1', '9', '0'}, all(Telecom)},
    {{'1', '9', '1'}, all(Telecom)},
    {{'1', '9', '2'}, all(Broadcast)},
    {{'1', '9', '3'}, all(Telecom)},
    {{'1', '9', '5'}, all(Mobile)},
    {{'1', '9', '6'}, all(Unicom)},
    {{'1', '9', '7'}, all(Mobile)},
    {{'1', '9', '8'}, all(Mobile)},
    {{'1', '9', '9'}, all(Telecom)},
};

// Digits 2 to 4 as one index, 0 to 999: a thousand bytes, built once at
// compile time, so a look-up is a few comparisons and one load.
constexpr std::array<Carrier, 1000> buildTable()
{
    std::array<Carrier, 1000> table{};
    for (const Segment &segment : Allocation) {
        const int base = ((segment.digits[1] - '0') * 10 + (segment.digits[2] - '0')) * 10;
        for (int fourth = 0; fourth < 10; ++fourth)
            table[std::size_t(base + fourth)] = segment.byFourth[std::size_t(fourth)];
    }
    return table;
}
constexpr std::array<Carrier, 1000> Table = buildTable();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

Carrier carrierOf(QByteArrayView number)
{
    if (number.size() != 11 || number[0] != '1')
        return Unassigned;
    for (const char c : number)
        if (!isDigit(c))
            return Unassigned;
    return Table[std::size_t((number[1] - '0') * 100 + (number[2] - '0') * 10 + (number[3] - '0'))];
}

QString name(Carrier carrier)
{
    switch (carrier) {
    case Mobile: return QStringLiteral("中国移动");
    case Unicom: return QStringLiteral("中国联通");
    case Telecom: return QStringLiteral("中国电信");
    case Broadcast: return QStringLiteral("中国广电");
    case Virtual: return QStringLiteral("虚拟运营商");
    case Satellite: return QStringLiteral("卫星电话");
    case Unassigned: break;
    }
    return QStringLiteral("号段未分配");
}

QByteArray nameBytes(Carrier carrier)
{
    static const std::array<QByteArray, CarrierCount> bytes = [] {
        std::array<QByteArray, CarrierCount> b;
        for (int c = 0; c < CarrierCount; ++c)
            b[std::size_t(c)] = Ansi::fromUnicode(name(Carrier(c)));
        return b;
    }();
    return bytes[std::size_t(carrier)];
}

} // namespace NumberCarrier
