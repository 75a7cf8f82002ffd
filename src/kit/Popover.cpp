#include "kit/Popover.h"

#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {
constexpr int gap = 4;

Qt::WindowFlags flagsFor(Popover::Behavior behavior)
{
    const Qt::WindowFlags frameless = Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    return (behavior == Popover::Behavior::transient ? Qt::Popup : Qt::Tool) | frameless;
}
} // namespace

Popover::Popover(Behavior behavior)
    : QWidget(nullptr, flagsFor(behavior))
    , m_behavior(behavior)
{
    setWindowTitle(QStringLiteral("Velmora"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

Popover::~Popover()
{
    // The controller may refer to its view, which the popover's children still hold.
    m_controller.reset();
}

const QString& Popover::willCloseNotification()
{
    static const QString name = QStringLiteral("PopoverWillCloseNotification");
    return name;
}

void Popover::setContentViewController(
    std::unique_ptr<QObject> controller, std::function<QWidget*()> loadView)
{
    if (m_contentLoaded) {
        while (QLayoutItem* item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    m_controller = std::move(controller);
    m_loadView = std::move(loadView);
    m_contentLoaded = false;
}

void Popover::loadContent()
{
    if (m_contentLoaded || !m_loadView)
        return;
    m_contentLoaded = true;
    if (QWidget* view = m_loadView())
        layout()->addWidget(view);
}

QRect Popover::placement(const QRect& anchor, const QSize& size, const QRect& available)
{
    QRect frame(QPoint(0, 0), size);
    frame.moveLeft(anchor.center().x() - size.width() / 2);
    // Below a panel at the top or a control with room under it, else above.
    if (anchor.bottom() + gap + size.height() <= available.bottom() || anchor.top() < size.height())
        frame.moveTop(anchor.bottom() + 1 + gap);
    else
        frame.moveBottom(anchor.top() - 1 - gap);
    if (available.isValid()) {
        frame.moveLeft(std::clamp(frame.left(), available.left(),
            std::max(available.left(), available.right() - size.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), available.top(),
            std::max(available.top(), available.bottom() - size.height() + 1)));
    }
    return frame;
}

void Popover::showRelativeTo(QWidget* control)
{
    if (control)
        showRelativeTo(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
}

QSize Popover::fittedSize(const QRect& available)
{
    ensurePolished();
    if (layout())
        layout()->activate();
    const QSize wanted = (m_sizedByContent ? sizeHint() : size()).expandedTo(minimumSizeHint());
    return available.isValid() ? wanted.boundedTo(available.size()) : wanted;
}

QRect Popover::availableArea() const
{
    QScreen* screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void Popover::showRelativeTo(const QRect& anchor)
{
    if (isShown())
        return;
    loadContent();
    m_anchor = anchor;
    m_sizedByContent = !testAttribute(Qt::WA_Resized);
    // The size after the layout, the content's own at this font and scale: never below what
    // the content needs, never beyond the screen's free area.
    const QRect available = availableArea();
    setGeometry(placement(anchor, fittedSize(available), available));
    show();
    raise();
    activateWindow();
}

bool Popover::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Content that changes while shown (rows made as the list is first laid out, a new font)
    // may need another size: the popover takes it and stays beside its anchor.
    if (event->type() == QEvent::LayoutRequest && m_sizedByContent && isVisible() && !m_detached) {
        const QRect available = availableArea();
        const QSize wanted = fittedSize(available);
        if (wanted != size())
            setGeometry(placement(m_anchor, wanted, available));
    }
    return handled;
}

void Popover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_open = true;
}

void Popover::announceClosing()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_willClose)
        m_willClose();
    NotificationCenter::defaultCenter().post(willCloseNotification(), this);
    emit willClose();
}

void Popover::mousePressEvent(QMouseEvent* event)
{
    // A press outside closes a transient popover; one on the control that opened it would
    // otherwise open it again at once.
    const QPoint global = event->globalPosition().toPoint();
    const bool inside = rect().contains(event->position().toPoint());
    setAttribute(Qt::WA_NoMouseReplay, !inside && m_anchor.contains(global));
    m_pressOrigin.reset();
    if (inside && event->button() == Qt::LeftButton && m_detachable && !m_detached)
        m_pressOrigin = global;
    QWidget::mousePressEvent(event);
}

void Popover::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressOrigin && (event->buttons() & Qt::LeftButton)
        && (event->globalPosition().toPoint() - *m_pressOrigin).manhattanLength()
            >= QApplication::startDragDistance()) {
        m_pressOrigin.reset();
        detach();
        // The same drag goes on moving the new window, where the window system allows it.
        if (QWindow* window = windowHandle())
            window->startSystemMove();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void Popover::detach()
{
    if (m_detached || !isVisible())
        return;
    const QRect frame = geometry();
    m_detaching = true;
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_behavior = Behavior::stays;
    m_detached = true;
    setGeometry(frame);
    show();
    m_detaching = false;
    emit detached();
}

void Popover::closeEvent(QCloseEvent* event)
{
    announceClosing();
    QWidget::closeEvent(event);
}

void Popover::hideEvent(QHideEvent* event)
{
    if (m_detaching) {
        QWidget::hideEvent(event);
        return;
    }
    // The window system minimising it is no closing; a hide() without close() is.
    if (event->spontaneous()) {
        QWidget::hideEvent(event);
        return;
    }
    announceClosing();
    QWidget::hideEvent(event);
    // Sized by its content, it is sized anew at the next showing (another font or screen).
    if (m_sizedByContent)
        setAttribute(Qt::WA_Resized, false);
    emit didClose();
    if (m_releasedWhenClosed)
        deleteLater();
}
