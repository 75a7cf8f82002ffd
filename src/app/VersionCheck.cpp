/*
 * Fetches a small text feed, reads the fields for the program's language and compares the feed's
 * version with the running one. check() starts the request and replyFinished() sorts its outcome
 * into handleRequestError(), handleFeed() or a size error. Each of these fills m_versionDictionary
 * before finish() announces it. A non-null m_reply means a check is in flight, while m_timedOut
 * and m_oversized record why the checker itself aborted a reply.
 */
#include "app/VersionCheck.h"

#include "app/BundleInfo.h"
#include "app/VersionCheckError.h"
#include "platform/Localization.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "store/Settings.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdio>

namespace {

// Multiline lets ^ match at each line start, and the dot also takes newlines, so a section or a
// value can span lines.
constexpr auto kPatternOptions = QRegularExpression::CaseInsensitiveOption
    | QRegularExpression::DotMatchesEverythingOption | QRegularExpression::MultilineOption;

} // namespace

VersionCheck::VersionCheck(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

VersionCheck::~VersionCheck()
{
    *m_alive = false;
    // abort() emits finished() at once, so the reply is disconnected first to keep replyFinished()
    // from running during destruction.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

// ---- The request ----

void VersionCheck::check(const QUrl& url)
{
    // The running check answers this call too, even if `url` differs.
    if (m_reply)
        return;
    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Both flags belong to one request and must not carry over from the last.
    m_timedOut = false;
    m_oversized = false;
    m_reply = m_network->get(request);
    QNetworkReply* reply = m_reply;
    auto tooLarge = [this, reply](qint64 size) {
        // Exactly 65536 bytes pass and 65537 abort. Testing the flag keeps later signals from
        // aborting again.
        if (size <= maximumReplySize || m_oversized)
            return;
        m_oversized = true;
        reply->abort();
    };
    // A declared length refuses a large feed before its body arrives. Without that header the
    // count of received bytes below does the work.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            tooLarge(length.toLongLong());
    });
    connect(
        reply, &QNetworkReply::downloadProgress, this, [this, tooLarge](qint64 received, qint64) {
            m_lastActivity = RunLoop::main().monotonic();
            tooLarge(received);
        });
    connect(reply, &QNetworkReply::finished, this, [this] { replyFinished(); });
    // armTimeout() counts from this time, so it has to be set first.
    m_lastActivity = RunLoop::main().monotonic();
    armTimeout();
}

void VersionCheck::armTimeout()
{
    // One timer runs at a time and is armed again when needed, rather than at each piece of data.
    // With a start at 100 s and data at 103 s, it fires at 105 s, finds 2 s of silence and waits 3
    // s more.
    const double left = m_lastActivity + timeout - RunLoop::main().monotonic();
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<QNetworkReply> reply = m_reply;
    RunLoop::main().after(std::max(left, 0.0), [this, alive, reply] {
        // The callback can outlive its request, so it stops if the reply is gone, finished or
        // replaced by a later one.
        if (alive.expired() || !reply || reply != m_reply || reply->isFinished())
            return;
        // Some data came meanwhile: the 5 s count from it.
        if (RunLoop::main().monotonic() - m_lastActivity < timeout - 0.001) {
            // The slack of 0.001 s lets a callback that comes slightly early count as the timeout.
            armTimeout();
            return;
        }
        // Set before abort(), which runs replyFinished() straight away.
        m_timedOut = true;
        reply->abort();
    });
}

void VersionCheck::replyFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // Cleared before any result is announced, so a listener can start the next check from its
    // handler.
    m_reply = nullptr;
    // This runs inside a signal of the reply, so it cannot be deleted directly.
    reply->deleteLater();
    // The flags come before error(), since an aborted reply would only report a cancelled
    // operation.
    if (m_timedOut) {
        handleRequestError(QNetworkReply::TimeoutError,
            localized("The request timed out.", "Update check: the feed did not answer in time"));
        return;
    }
    if (m_oversized) {
        m_versionDictionary = { { errorKey(),
            std::shared_ptr<const AppError>(VersionCheckError::feedError(localized(
                "The update information is too large.", "Update check: a feed over 64 KiB"))) } };
        finish();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        handleRequestError(reply->error(), reply->errorString());
        return;
    }
    // Reading one byte past the limit tells a body of exactly the limit from a longer one.
    const QByteArray body = reply->read(maximumReplySize + 1);
    if (body.size() > maximumReplySize || reply->bytesAvailable() > 0) {
        m_oversized = true;
        m_versionDictionary = { { errorKey(),
            std::shared_ptr<const AppError>(VersionCheckError::feedError(localized(
                "The update information is too large.", "Update check: a feed over 64 KiB"))) } };
        finish();
        return;
    }
    handleFeed(strictUtf8(body));
}

// ---- The reply ----

void VersionCheck::handleRequestError(int code, const QString& description)
{
    const QByteArray line
        = (QStringLiteral("Error retrieving versions data: ") + description).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // std::any keeps the exact type, so the pointer is converted to the base error type that
    // readers of this entry cast to.
    m_versionDictionary = { { errorKey(),
        std::shared_ptr<const AppError>(
            std::make_shared<const VersionCheckError>(VersionCheckError::requestErrorDomain(), code,
                AppError::UserInfo { { AppError::descriptionKey(), description } })) } };
    finish();
}

void VersionCheck::handleFeed(const std::optional<QString>& text)
{
    if (!text) {
        // Not a re-report of the last result: this check's answer is that the feed is unusable.
        m_versionDictionary = { { errorKey(),
            std::shared_ptr<const AppError>(VersionCheckError::feedError(
                localized("No data found.", "Update check: no field in the feed"))) } };
        finish();
        return;
    }
    Parsed parsed = parseVersionData(*text, feedLanguageName());
    if (parsed.error) {
        m_versionDictionary = { { errorKey(), parsed.error } };
        finish();
        return;
    }
    m_versionDictionary = std::move(parsed.fields);
    const auto found = m_versionDictionary.find(lastVersionKey());
    // Points into m_versionDictionary, so it must not be used once that is replaced below.
    const QString* feedVersion
        = found == m_versionDictionary.end() ? nullptr : std::any_cast<QString>(&found->second);
    const std::optional<QString> running
        = BundleInfo::string(QStringLiteral("CFBundleShortVersionString"));
    // With either version missing there is nothing to compare: the fields are announced as they
    // are and no check date is stored.
    if (!feedVersion || !running) {
        finish();
        return;
    }
    UserDefaults::standard().setDate(Settings::Key::lastUpdatesCheck, RunLoop::main().now());
    if (compareVersions(*feedVersion, *running) > 0) {
        // The feed's fields stay in the dictionary, where the override and the listeners can read
        // them.
        newVersionAvailable();
    } else {
        // An equal or older feed version is reported as an error entry, which takes the place of
        // the feed's fields.
        const QString failureReason
            = formatted(localized("%@ is currently the newest version available.",
                            "Update check: the running version is the newest"),
                { QString(BundleInfo::bundleName() + QLatin1Char(' ') + *running) });
        m_versionDictionary = { { errorKey(),
            std::make_shared<const AppError>(VersionCheckError::errorDomain(), 0,
                AppError::UserInfo {
                    { AppError::descriptionKey(),
                        localized("You're up-to-date.", "Update check: nothing newer") },
                    { AppError::failureReasonKey(), failureReason } }) } };
    }
    finish();
}

void VersionCheck::finish()
{
    Notification notification { notificationName(), this, m_versionDictionary };
    NotificationCenter::defaultCenter().post(notification);
    // Listeners hear before the delegate. The delegate is not owned, so it must be reset before it
    // is destroyed.
    if (m_delegate)
        m_delegate->versionCheckDidFinish(notification);
}

// ---- The feed ----

QString VersionCheck::englishName()
{
    const QString name = QLocale::languageToString(QLocale::English);
    return name.isEmpty() ? QStringLiteral("English") : name;
}

QString VersionCheck::feedLanguageName()
{
    const QString language = Localization::language();
    // A language code unknown to QLocale gives the C locale, which leads to the English name
    // below.
    const QLocale locale(language.isEmpty() ? QStringLiteral("en") : language);
    const QString name = QLocale::languageToString(locale.language());
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage
        || name.isEmpty())
        return englishName();
    return name;
}

std::optional<QString> VersionCheck::localizedSection(const QString& text, const QString& name)
{
    // The name is escaped: a language name is plain words, and must stay a name.
    const QString escaped = QRegularExpression::escape(name);
    // Both tags must begin a line, and the greedy group runs to the last such closing tag.
    const QRegularExpression pattern(
        QStringLiteral("^<%1>(.*)^</%1>").arg(escaped), kPatternOptions);
    if (!pattern.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

VersionCheck::Parsed VersionCheck::parseVersionData(
    const QString& text, const QString& languageName)
{
    std::optional<QString> section = localizedSection(text, languageName);
    // Only the search falls back to English; the error below still names the language asked for.
    if (!section && languageName != englishName())
        section = localizedSection(text, englishName());
    if (!section)
        return { {},
            VersionCheckError::feedError(formatted(localized("Localized data for %@ not found.",
                                                       "Update check: no section for the language"),
                { languageName })) };
    // The order fixes the capture groups: group 1 is the first key, group 4 the last.
    const QStringList keys { lastVersionKey(), downloadUrlKey(), titleTextKey(), infoTextKey() };
    QString alternatives;
    for (const QString& key : keys) {
        if (!alternatives.isEmpty())
            alternatives += QLatin1Char('|');
        alternatives += QStringLiteral("<%1>(.*)</%1>").arg(key);
    }
    const QRegularExpression pattern(alternatives, kPatternOptions);
    if (!pattern.isValid())
        return { {},
            VersionCheckError::feedError(
                localized("Incorrect regex.", "Update check: a broken pattern")) };
    VersionDictionary fields;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(*section);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        for (int group = 1; group <= int(keys.size()); ++group) {
            // A start of -1 marks a group of another alternative. An empty value does have a
            // start, so it is stored as an empty string.
            if (match.capturedStart(group) < 0)
                continue;
            fields[keys.at(group - 1)] = match.captured(group);
            break;
        }
    }
    // One field is enough here; handleFeed() deals with a missing version.
    if (fields.empty())
        return { {},
            VersionCheckError::feedError(
                localized("No data found.", "Update check: no field in the feed")) };
    return { std::move(fields), nullptr };
}

// Walks both strings together, comparing digit runs as numbers and other characters one by one.
// "1.02" and "1.2" come out equal, and "2.0" orders before "2.0.1".
int VersionCheck::compareVersions(const QString& a, const QString& b)
{
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // The runs are compared by length and then as text, never converted, so a very long
            // number cannot overflow.
            qsizetype ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // By value: leading zeros aside, a longer run is the larger number.
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            // One digit is kept, so "0" and "000" both become "0".
            while (x.size() > 1 && x.front() == QLatin1Char('0'))
                x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0'))
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Also reached when only one side is a digit: the character codes decide, so "1.0" orders
        // before "1.b".
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // All before this point matched, so the string with text left over is the later version.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

std::optional<QString> VersionCheck::strictUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so this type must stay explicit for
    // hasError() to see the result.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
