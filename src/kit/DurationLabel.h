#pragma once

#include "platform/DurationFormatter.h"

#include <QLabel>

#include <optional>

// A label that shows a number of seconds through its own DurationFormatter (abbreviated
// unless set otherwise): the totals of a log, the bounds of a duration range.
class DurationLabel : public QLabel {
    Q_OBJECT

public:
    explicit DurationLabel(QWidget* parent = nullptr);

    // Changes to the formatter show at the next setSeconds().
    DurationFormatter& formatter() { return m_formatter; }
    const DurationFormatter& formatter() const { return m_formatter; }

    // None shows nothing, as does a value the formatter gives no text for.
    std::optional<double> seconds() const { return m_seconds; }
    void setSeconds(std::optional<double> seconds);

private:
    DurationFormatter m_formatter { DurationFormatter::UnitsStyle::Abbreviated };
    std::optional<double> m_seconds;
};
