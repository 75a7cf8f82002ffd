#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The program's web pages, by the tag of the menu item that opens them. Each address is a
// setting (the key below) that reads as the https default while nothing else is stored.
enum class WebPage {
    help = 0,
    support = 1,
    homePage = 2,
    store = 3,
    // The update feed, the document the update check reads.
    updateFeed = 4,
    termsOfUse = 5,
    privacyPolicy = 6,
};

// The page of `rawValue`; none for a number other than 0 to 6.
std::optional<WebPage> webPageFromRawValue(int rawValue);

// The settings key of the page's address: "helpPageURL", "supportPageURL", "homePageURL",
// "storePageURL", "versionCheckURL", "termsOfUsePageURL", "privacyPolicyPageURL".
QString webPageSettingKey(WebPage page);
// The address the page has while its setting holds no string.
QString webPageDefaultURL(WebPage page);
// The page's address: its setting, else its default.
QString webPageURL(WebPage page);
// The address as a URL, read strictly; an invalid one when it does not form a URL.
QUrl webPageQUrl(WebPage page);
// Opens the page in the default browser through the UrlOpener when its address forms a valid
// URL; nothing otherwise. Returns whether it was handed on.
bool openWebPage(WebPage page);
