/*
 * Stores a window's geometry as four integers in one defaults string and reads it back. The object
 * sits on the window as child and event filter, so moves, resizes and shows lead through
 * eventFilter to save, while restore runs only when it is called. Call restore before the window
 * is first shown, because the show event saves the geometry of that moment over the stored one.
 */
#include "kit/WindowFrameAutosave.h"

#include "platform/UserDefaults.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

WindowFrameAutosave::WindowFrameAutosave(QWidget* window, QString name, UserDefaults* defaults)
    : QObject(window)
    , m_window(window)
    , m_name(std::move(name))
    , m_defaults(defaults)
{
    // A null window is accepted: nothing is watched, and restore and save return early.
    if (window)
        window->installEventFilter(this);
}

WindowFrameAutosave::~WindowFrameAutosave() = default;

UserDefaults& WindowFrameAutosave::defaults() const
{
    return m_defaults ? *m_defaults : UserDefaults::standard();
}

QString WindowFrameAutosave::frameText(const QRect& frame)
{
    // A frame at 100, 50 sized 800 by 600 becomes "100 50 800 600"; savedFrame depends on this
    // order and on the single spaces.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

std::optional<QRect> WindowFrameAutosave::savedFrame(const QString& name, UserDefaults& defaults)
{
    if (name.isEmpty())
        return std::nullopt;
    // An empty string splits into one empty part, so the count check also turns away a key with no
    // text.
    const QStringList parts = defaults.stringForKey(name).split(QLatin1Char(' '));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QRect frame(values[0], values[1], values[2], values[3]);
    if (frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    return frame;
}

bool WindowFrameAutosave::restore()
{
    if (!m_window)
        return false;
    const std::optional<QRect> frame = savedFrame(m_name, defaults());
    if (!frame)
        return false;
    // A frame on a screen that is gone would open the window out of sight.
    bool shown = false;
    // Partial overlap is enough: on a single screen 1920 wide, a frame starting at x 1900 can
    // pass, one starting at 2000 cannot.
    for (const QScreen* screen : QGuiApplication::screens())
        shown = shown || screen->availableGeometry().intersects(*frame);
    if (!shown)
        return false;
    // geometry() and setGeometry() both leave out the title bar and borders, so the window does
    // not creep with each save and restore.
    m_window->setGeometry(*frame);
    return true;
}

void WindowFrameAutosave::save()
{
    if (!m_window || m_name.isEmpty())
        return;
    const QString text = frameText(m_window->geometry());
    if (defaults().stringForKey(m_name) != text)
        defaults().setString(m_name, text);
}

bool WindowFrameAutosave::eventFilter(QObject* watched, QEvent* event)
{
    // Geometry set while the window is hidden, restore's included, is not saved until the Show
    // event, when the window already counts as visible.
    if (watched == m_window && m_window->isVisible()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize
            || event->type() == QEvent::Show))
        save();
    return QObject::eventFilter(watched, event);
}
