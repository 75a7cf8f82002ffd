#include "app/StatusItemPopover.h"

#include "app/StatusItemViewController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int gap = 4;
}

StatusItemPopover::StatusItemPopover(std::unique_ptr<StatusItemViewController> controller)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_controller(std::move(controller))
{
    setObjectName(QStringLiteral("statusItemPopover"));
    setWindowTitle(QStringLiteral("Velmora"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(380, 460);
}

StatusItemPopover::~StatusItemPopover()
{
    m_controller.reset();
}

QRect StatusItemPopover::placement(const QRect& anchor, const QSize& size, const QRect& available)
{
    QRect frame(QPoint(0, 0), size);
    frame.moveLeft(anchor.center().x() - size.width() / 2);
    // Below a panel at the top, above one at the bottom.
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

void StatusItemPopover::showRelativeTo(const QRect& anchor)
{
    if (isShown())
        return;
    if (layout()->count() == 0)
        layout()->addWidget(m_controller->view());
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    setGeometry(placement(anchor, size(), available));
    show();
    raise();
    activateWindow();
}

void StatusItemPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit didClose();
}
