/*
 * Keeps the seconds beside their text, which is made only when they are set.
 */
#include "kit/DurationLabel.h"

DurationLabel::DurationLabel(QWidget* parent)
    : QLabel(parent)
{
}

void DurationLabel::setSeconds(std::optional<double> seconds)
{
    m_seconds = seconds;
    setText(seconds ? m_formatter.stringFromTimeInterval(*seconds).value_or(QString()) : QString());
}
