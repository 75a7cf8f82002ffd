/*
 * Turns a page into a web address and opens it. One table gives each page a settings key and a
 * default address; a string stored under the key replaces the default. The address is parsed
 * strictly, and an invalid one is never passed to UrlOpener.
 */
#include "app/WebPage.h"

#include "desktop/UrlOpener.h"
#include "platform/UserDefaults.h"

namespace {

struct PageEntry {
    WebPage page;
    const char* key;
    const char* address;
};

// The maker's site; every address can be changed in the settings.
constexpr PageEntry kPages[] = {
    { WebPage::help, "helpPageURL", "https://velmora.app/help/" },
    { WebPage::support, "supportPageURL", "https://velmora.app/support/" },
    { WebPage::homePage, "homePageURL", "https://velmora.app/" },
    { WebPage::store, "storePageURL", "https://velmora.app/download/" },
    { WebPage::updateFeed, "versionCheckURL", "https://velmora.app/version_checking/Velmora.xml" },
    { WebPage::termsOfUse, "termsOfUsePageURL", "https://velmora.app/terms/" },
    { WebPage::privacyPolicy, "privacyPolicyPageURL", "https://velmora.app/privacy/" },
};

// The page's number is the position in kPages, so the table must keep the order of the enum's
// values.
const PageEntry& entry(WebPage page)
{
    return kPages[static_cast<int>(page)];
}

} // namespace

// The table has seven entries: 0 to 6 are accepted, -1 and 7 give none.
std::optional<WebPage> webPageFromRawValue(int rawValue)
{
    if (rawValue < 0 || rawValue >= static_cast<int>(std::size(kPages)))
        return std::nullopt;
    return static_cast<WebPage>(rawValue);
}

QString webPageSettingKey(WebPage page)
{
    return QString::fromLatin1(entry(page).key);
}

QString webPageDefaultURL(WebPage page)
{
    return QString::fromLatin1(entry(page).address);
}

QString webPageURL(WebPage page)
{
    const QVariant stored = UserDefaults::standard().object(webPageSettingKey(page));
    // Any stored string wins, even an empty one, which makes an invalid URL, so openWebPage
    // returns false.
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    return webPageDefaultURL(page);
}

QUrl webPageQUrl(WebPage page)
{
    return QUrl(webPageURL(page), QUrl::StrictMode);
}

bool openWebPage(WebPage page)
{
    const QUrl url = webPageQUrl(page);
    if (!url.isValid())
        return false;
    return UrlOpener::shared().open(url);
}
