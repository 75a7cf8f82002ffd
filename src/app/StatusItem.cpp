/*
 * Turns the timer's state into the tray item's image and title and announces what really changed.
 * update() computes a Content through contentFor() and setContent() applies it; the apply helpers
 * compare, store and emit the specific signal, and their results decide whether the general
 * changed() follows. Visibility is kept apart and is not touched by update() or reset().
 */
#include "app/StatusItem.h"

#include "platform/DurationFormatter.h"

#include <cmath>

namespace {

// Positional hours-minutes-seconds as a countdown reads: "0:05", "25:00", "1:00:00"; the hour
// position only from an hour up. Rounded to the nearest whole second first: the engine's
// remaining time carries the jitter of the timer, and truncating 1498.999 would skip a second.
std::optional<QString> positionalTime(double seconds)
{
    // Infinity and NaN have no clock form; contentFor() turns the missing result into an empty
    // title.
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double whole = std::round(seconds);
    DurationFormatter formatter(DurationFormatter::UnitsStyle::Positional);
    // The units are chosen from the rounded value: 3599.6 becomes 3600 and reads "1:00:00", where
    // the raw value would have left out the hour. The absolute value applies the same limit to
    // negative times.
    formatter.setAllowedUnits(std::abs(whole) >= 3600
            ? DurationFormatter::Hour | DurationFormatter::Minute | DurationFormatter::Second
            : DurationFormatter::Minute | DurationFormatter::Second);
    return formatter.formattedString(whole);
}

} // namespace

StatusItem::Content StatusItem::contentFor(
    TavrinWork::State state, Mode mode, std::optional<double> remaining)
{
    Content content;
    // Mode matters only while running; in any other state the idle image is used, though a
    // remaining time still gives a title.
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
    // Sent before setContent() has applied the title, so a listener here may still read the old
    // one; changed() comes after both are stored.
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
    // Both results are stored before they are tested: calling the helpers inside the || would skip
    // the title whenever the image had changed.
    const bool image = applyImageName(content.imageName);
    const bool title = applyTitle(content.title);
    if (image || title)
        emit changed();
}

void StatusItem::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    // Stored before the signals go out, so listeners that call isVisible() read the new value.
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
    // Goes through setContent(), so resetting an item that is already idle and untitled emits
    // nothing.
    setContent(Content { idleImageName(), {} });
}
