#pragma once

#include "platform/Time.h"

#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>

// A date formatter that shows a placeholder instead of a date for Dates::distantPast and
// Dates::distantFuture, which the store uses for open ends (a running session ends in the
// distant future). Dates are shown in the current time zone (Calendar::current()) with the
// locale's formats for the chosen styles.
class DistantDateFormatter {
public:
    // As the platform's date formatter styles: none shows nothing of that part.
    enum class Style { None, Short, Medium, Long, Full };

    DistantDateFormatter() = default;
    DistantDateFormatter(Style dateStyle, Style timeStyle)
        : m_dateStyle(dateStyle)
        , m_timeStyle(timeStyle)
    {
    }

    Style dateStyle() const { return m_dateStyle; }
    void setDateStyle(Style style) { m_dateStyle = style; }
    Style timeStyle() const { return m_timeStyle; }
    void setTimeStyle(Style style) { m_timeStyle = style; }
    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale& locale) { m_locale = locale; }

    const std::optional<QString>& distantPastPlaceholder() const { return m_pastPlaceholder; }
    void setDistantPastPlaceholder(std::optional<QString> text)
    {
        m_pastPlaceholder = std::move(text);
    }
    const std::optional<QString>& distantFuturePlaceholder() const { return m_futurePlaceholder; }
    void setDistantFuturePlaceholder(std::optional<QString> text)
    {
        m_futurePlaceholder = std::move(text);
    }

    // The placeholder for a distant date that has one, otherwise the formatted date.
    QString stringFromDate(Date date) const;
    // A QDateTime goes through stringFromDate(); anything else gives no text.
    std::optional<QString> stringForObjectValue(const QVariant& value) const;

    // "long ago" for the distant past, "way ahead" for the distant future (fixed English
    // words), otherwise plainStringFromDate().
    static QString localizedStringFromDate(Date date, Style dateStyle, Style timeStyle);
    // The date in the given styles and locale with no placeholders: what callers that want no
    // special words use.
    static QString plainStringFromDate(
        Date date, Style dateStyle, Style timeStyle, const QLocale& locale = QLocale());

private:
    Style m_dateStyle = Style::None;
    Style m_timeStyle = Style::None;
    QLocale m_locale;
    std::optional<QString> m_pastPlaceholder;
    std::optional<QString> m_futurePlaceholder;
};
