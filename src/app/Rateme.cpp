/*
 * Runs a small state machine on a stored counter, one step per rateme() call. A missing or
 * unreadable counter becomes 1, values below the threshold go up by one, and at the threshold the
 * review is requested, the counter set to 0 and the build stored. From 0 it starts again at 1 once
 * a newer build runs. Stored values pass through wholeNumber(), so text and numbers are both
 * accepted.
 */
#include "app/Rateme.h"

#include "app/BundleInfo.h"
#include "app/ReviewRequester.h"
#include "platform/AttributeType.h"
#include "platform/UserDefaults.h"

#include <cmath>
#include <limits>

std::optional<qint64> Rateme::wholeNumber(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        int end = 0;
        if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
            ++end;
        const int digits = end;
        while (end < text.size() && text[end] >= QLatin1Char('0') && text[end] <= QLatin1Char('9'))
            ++end;
        // A lone sign or text without leading digits, such as "-" or "v2", holds no number.
        if (end == digits)
            return std::nullopt;
        bool ok = false;
        // Converts just the sign and digits found: "1.0.0" gives "1". A run of digits too long for
        // 64 bits fails here and counts as no number.
        const qint64 number = text.left(end).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return number;
    }
    if (value.typeId() == QMetaType::Bool || !isNumberValue(value))
        return std::nullopt;
    const double number = value.toDouble();
    // The bound lies just under the 64-bit limit of about 9.22e18; converting a double beyond that
    // limit, or a NaN, to an integer is undefined.
    if (!std::isfinite(number) || std::abs(number) >= 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(number));
}

void Rateme::rateme()
{
    rateme(UserDefaults::standard());
}

void Rateme::rateme(UserDefaults& defaults)
{
    const QVariant stored = defaults.object(counterKey());
    const std::optional<qint64> read = wholeNumber(stored);
    if (!stored.isValid() || !read) {
        defaults.setInteger(counterKey(), 1);
        return;
    }
    const qint64 counter = *read;
    const std::optional<QString> version = BundleInfo::string(QStringLiteral("CFBundleVersion"));
    // The first launch stores 1 and the seventh stores 7, so the eighth reads 7 and asks.
    if (counter == m_numeroUtilizziPrimaDiChiedere) {
        ReviewRequester::shared().requestReview();
        defaults.setInteger(counterKey(), 0);
        if (version)
            defaults.setString(buildKey(), *version);
        return;
    }
    // A counter already past the threshold is left alone, so no request follows.
    if (counter > m_numeroUtilizziPrimaDiChiedere)
        return;
    if (counter != 0) {
        defaults.setInteger(counterKey(), counter + 1);
        return;
    }
    const qint64 storedBuild = wholeNumber(defaults.object(buildKey())).value_or(0);
    // A missing version entry is treated as build 0, which is newer than the stored build just
    // when that is negative.
    if (!BundleInfo::infoDictionary().contains(QStringLiteral("CFBundleVersion"))) {
        if (storedBuild < 0)
            defaults.setInteger(counterKey(), 1);
        return;
    }
    if (!version)
        return;
    const std::optional<qint64> current = wholeNumber(*version);
    // Only leading numbers are compared: after build "1.0.0", "1.0.1" is still 1 and stays quiet,
    // while "2.0" restarts the count.
    if (current && *current > storedBuild)
        defaults.setInteger(counterKey(), 1);
}
