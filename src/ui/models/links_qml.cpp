/*
 * Each property reads the desktop helpers when asked; open hands the address to openLink and
 * returns its result.
 */
#include "links_qml.h"

#include "desktop/app_info.h"
#include "desktop/links.h"
#include "desktop/site.h"

namespace dorvo {

QString LinksQml::version()
{
    return appInfo().version;
}

QString LinksQml::appsPage()
{
    return appsPageUrl();
}

QString LinksQml::appsPageCaption()
{
    return dorvo::appsPageCaption();
}

QString LinksQml::phoneAppPage()
{
    return storePageUrl(phoneAppId());
}

bool LinksQml::open(const QString& url)
{
    return openLink(url);
}

} // namespace dorvo
