#pragma once
// The maker's addresses and contact numbers, set here and nowhere else. They
// lie under the domains reserved for examples, so no real company is sent
// the program's users.
#include <QString>

inline QString homePageUrl()
{
    return QStringLiteral("http://www.example.com/");
}

inline QString contactMailUrl()
{
    return QStringLiteral("mailto:service@example.com");
}

inline QString advertisedSiteUrl()
{
    return QStringLiteral("http://www.example.net/");
}

// The caption's tail, status panel 6's starting text and the about box's
// contact link: "QQ:" and the QQ number, a blank, "手机:" and the mobile number.
inline QString makerContactLine()
{
    return QStringLiteral("QQ:12345678 手机:13800000000");
}
