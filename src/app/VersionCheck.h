#pragma once

#include "app/AppError.h"
#include "platform/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <any>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The result of an update check: the feed's "LastVersion", "DownloadUrl", "TitleText" and
// "InfoText" (QString values), or a single "Error" (a std::shared_ptr<const AppError>).
using VersionDictionary = std::map<QString, std::any>;

// Told when a check has ended, with the notification the checker posted.
class VersionCheckDelegate {
public:
    virtual ~VersionCheckDelegate() = default;
    virtual void versionCheckDidFinish(const Notification& notification) = 0;
};

// Asks the update feed which version is the newest and compares it with the running one
// ("CFBundleShortVersionString"). One GET on the main thread, never from a local cache, given
// up after 5 s without an answer and refused past 64 KiB; a check asked while one is in
// flight is answered by that one. Each reply replaces `versionDictionary`, calls
// newVersionAvailable() when the feed names a newer version, posts
// "VersionCheckNotification" (the checker as object, the dictionary as information) and tells
// the delegate.
//
// The feed is UTF-8 text of one section per language, each opening with a line that begins
// "<Language>" and closing with one that begins "</Language>" (the language's English name,
// any case), holding the four fields as "<Key>value</Key>". The section of the program's
// language is read, else the English one.
class VersionCheck : public QObject {
    Q_OBJECT

public:
    static QString notificationName() { return QStringLiteral("VersionCheckNotification"); }
    static QString errorKey() { return QStringLiteral("Error"); }
    static QString lastVersionKey() { return QStringLiteral("LastVersion"); }
    static QString downloadUrlKey() { return QStringLiteral("DownloadUrl"); }
    static QString titleTextKey() { return QStringLiteral("TitleText"); }
    static QString infoTextKey() { return QStringLiteral("InfoText"); }
    static constexpr qint64 maximumReplySize = 64 * 1024;
    static constexpr double timeout = 5.0;

    explicit VersionCheck(QObject* parent = nullptr);
    ~VersionCheck() override;

    VersionCheckDelegate* delegate() const { return m_delegate; }
    void setDelegate(VersionCheckDelegate* delegate) { m_delegate = delegate; }
    const VersionDictionary& versionDictionary() const { return m_versionDictionary; }
    void setVersionDictionary(VersionDictionary dictionary)
    {
        m_versionDictionary = std::move(dictionary);
    }

    // Starts one request for the feed at `url` and returns at once; nothing while a check is
    // in flight.
    virtual void check(const QUrl& url);
    bool isChecking() const { return m_reply != nullptr; }
    // Called when the feed names a newer version, before the notification; nothing here.
    virtual void newVersionAvailable() { }

    // The reply's text: its handling from the parsing on (also what the network part hands
    // over). None stands for a body that is not UTF-8.
    void handleFeed(const std::optional<QString>& text);
    // A failed request: the line on standard output and the "Error" entry.
    void handleRequestError(int code, const QString& description);

    // ---- The feed ----
    // The English name of the program's language ("Italian"); "English" when it has none.
    static QString feedLanguageName();
    static QString englishName();
    // The text of the section `name` (unchanged, newlines kept); none when there is none.
    static std::optional<QString> localizedSection(const QString& text, const QString& name);
    // The fields of the section of `languageName` (else of English), or the -2 error.
    struct Parsed {
        VersionDictionary fields;
        std::shared_ptr<const AppError> error;
    };
    static Parsed parseVersionData(const QString& text, const QString& languageName);
    // Compares as version numbers: runs of digits by their value ("1.10" after "1.9").
    // Negative, zero or positive as `a` orders before, with or after `b`.
    static int compareVersions(const QString& a, const QString& b);
    // `bytes` as UTF-8, read strictly: none when a byte sequence is not UTF-8.
    static std::optional<QString> strictUtf8(const QByteArray& bytes);

private:
    void replyFinished();
    void armTimeout();
    void finish();

    VersionCheckDelegate* m_delegate = nullptr;
    VersionDictionary m_versionDictionary;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    double m_lastActivity = 0;
    bool m_timedOut = false;
    bool m_oversized = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
