#include "app/StatusItem.h"

#include <cmath>

namespace {

// Positional hours-minutes-seconds: "0:05", "25:00", "1:00:00". Seconds are rounded to the
// nearest whole one, since the engine's remaining time carries the jitter of the wall clock
// (1499.9996 is still "25:00"). No text for a time that is not finite.
std::optional<QString> positionalTime(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12)
        return std::nullopt;
    long long total = std::llround(seconds);
    const bool negative = total < 0;
    if (negative)
        total = -total;
    const long long hours = total / 3600;
    const long long minutes = total / 60 % 60;
    const long long secs = total % 60;
    const QString mm = QString::number(minutes).rightJustified(hours > 0 ? 2 : 1, QLatin1Char('0'));
    const QString ss = QString::number(secs).rightJustified(2, QLatin1Char('0'));
    QString text = mm + QLatin1Char(':') + ss;
    if (hours > 0)
        text.prepend(QString::number(hours) + QLatin1Char(':'));
    if (negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace

StatusItem::Content StatusItem::contentFor(
    TavrinWork::State state, Mode mode, std::optional<double> remaining)
{
    Content content;
    if (state == TavrinWork::State::running)
        content.imageName = mode == Mode::Work ? workImageName() : breakImageName();
    else
        content.imageName = idleImageName();
    if (remaining)
        content.title = positionalTime(*remaining).value_or(QString());
    return content;
}

StatusItem::StatusItem(QObject* parent)
    : QObject(parent)
{
}

bool StatusItem::applyImageName(const QString& imageName)
{
    if (m_content.imageName == imageName)
        return false;
    m_content.imageName = imageName;
    emit imageNameChanged(imageName);
    return true;
}

bool StatusItem::applyTitle(const QString& title)
{
    if (m_content.title == title)
        return false;
    m_content.title = title;
    emit titleChanged(title);
    return true;
}

void StatusItem::setImageName(const QString& imageName)
{
    if (applyImageName(imageName))
        emit changed();
}

void StatusItem::setTitle(const QString& title)
{
    if (applyTitle(title))
        emit changed();
}

void StatusItem::setContent(const Content& content)
{
    const bool image = applyImageName(content.imageName);
    const bool title = applyTitle(content.title);
    if (image || title)
        emit changed();
}

void StatusItem::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged(visible);
    emit changed();
}

void StatusItem::update(TavrinWork::State state, Mode mode, std::optional<double> remaining)
{
    setContent(contentFor(state, mode, remaining));
}

void StatusItem::reset()
{
    setContent(Content { idleImageName(), {} });
}
