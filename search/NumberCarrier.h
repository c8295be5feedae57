#pragma once
// The carrier a mobile number's segment was allocated to (原运营商), from
// the allocation the ministry published, held in the program itself: four
// leading digits decide it, so it costs a table look-up and no memory per
// number. Since 携号转网 a number may have moved to another carrier; this
// is the one its segment belongs to.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace NumberCarrier {

// The carriers, in the order the column sorts them.
enum Carrier : quint8 {
    Unassigned, // no carrier holds the segment, or the text is no mobile number
    Mobile,     // 中国移动
    Unicom,     // 中国联通
    Telecom,    // 中国电信
    Broadcast,  // 中国广电
    Virtual,    // the resellers' segments (162, 165, 167, 170, 171)
    Satellite,  // 1349: the satellite telephone segment
};
constexpr int CarrierCount = 7;

// The carrier of an 11-digit number starting with 1; Unassigned for
// anything else.
Carrier carrierOf(QByteArrayView number);
// As shown: "中国移动", "中国联通", "中国电信", "中国广电", "虚拟运营商",
// "卫星电话", "号段未分配".
QString name(Carrier carrier);
// The same in GBK, for the files the program writes.
QByteArray nameBytes(Carrier carrier);

} // namespace NumberCarrier
