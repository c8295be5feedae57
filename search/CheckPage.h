#pragma once
// The search service's check page: what it answers instead of results when
// it takes the requests for automated traffic, until a person passes the
// check it shows. Such a page is no result page: it has no numbers and no
// next page, and reading it as one would move the run on while the service
// refuses it.
#include "search/PageSource.h"

#include <QByteArrayView>
#include <QStringView>

// Recognised by the address it was sent to first (the service's check
// hosts, or a path that names a captcha or a verification), then by its
// title ("百度安全验证"), and, should both change, by its text: a short page
// with a line of its own that asks the person to pass the check. A result
// page that merely mentions a check in a snippet is none.
bool isCheckPage(const PageView &page);

// Whether the address lies on the search service's host (host[:port] as
// the settings give it; the port and the scheme are not compared, since the
// service moves plain requests to https): the pane is back on the service's
// own pages.
bool isOnSearchHost(QStringView address, QByteArrayView searchHost);
