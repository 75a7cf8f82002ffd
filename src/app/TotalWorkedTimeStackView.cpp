/*
 * Shows a duration as text and reveals a minus and a plus button when the pointer comes near. A
 * click only emits a signal: the value stays as it is until the owner calls setObjectValue().
 * Pointer tracking runs through an event filter on the application, put on when the view is shown
 * and taken off when it is hidden or destroyed. m_inside holds the last known side of the tracking
 * area, so the buttons change only when the pointer crosses its border.
 */
#include "app/TotalWorkedTimeStackView.h"

#include "platform/Localization.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace {
QToolButton* makeButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    // A click must not take the keyboard focus from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(20, 20);
    return button;
}
} // namespace

TotalWorkedTimeStackView::TotalWorkedTimeStackView(QWidget* parent)
    : QWidget(parent)
    , m_zeroPlaceHolder(localized("Never run yet", "Worked time of a task that has no sessions"))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_valueField = new QLabel(this);
    m_valueField->setObjectName(QStringLiteral("totalWorkedTimeValueField"));
    m_valueField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The formatter keeps its own placeholder, so it needs the text before the first value is
    // rendered at the end of this constructor.
    m_formatter.setZeroPlaceHolder(m_zeroPlaceHolder);
    layout->addWidget(m_valueField, 1);

    m_buttons = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    m_minusButton = makeButton(QStringLiteral("\u2212"),
        localized("One minute less", "Tooltip of the minus button of the worked time"), m_buttons);
    m_plusButton = makeButton(QStringLiteral("+"),
        localized("One minute more", "Tooltip of the plus button of the worked time"), m_buttons);
    buttons->addWidget(m_minusButton);
    buttons->addWidget(m_plusButton);
    layout->addWidget(m_buttons);
    // The buttons keep their room while hidden, so the time does not jump when they show.
    QSizePolicy keep = m_buttons->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_buttons->setSizePolicy(keep);
    m_buttons->setVisible(!m_trackMouse);

    connect(m_minusButton, &QToolButton::clicked, this,
        [this] { emit subtractMinuteClicked(m_minusButton); });
    connect(
        m_plusButton, &QToolButton::clicked, this, [this] { emit addMinuteClicked(m_plusButton); });
    setObjectValue(0.0);
}

TotalWorkedTimeStackView::~TotalWorkedTimeStackView()
{
    // Once the QWidget destructor runs, this class's hideEvent() is no longer called, so the
    // filter is taken off here.
    removeTracking();
}

void TotalWorkedTimeStackView::setZeroPlaceHolder(const QString& text)
{
    m_zeroPlaceHolder = text;
    m_formatter.setZeroPlaceHolder(text);
    // Renders the value again, since the old placeholder may be on display.
    setObjectValue(m_value);
}

void TotalWorkedTimeStackView::setTrackMouse(bool track)
{
    m_trackMouse = track;
    m_buttons->setVisible(!track);
    // Matches the hidden buttons, so the next move inside the area counts as an entry and shows
    // them.
    m_inside = false;
    removeTracking();
    // A view that is not yet visible gets its filter later, from showEvent().
    if (track && isVisible())
        installTracking();
}

void TotalWorkedTimeStackView::setObjectValue(const QVariant& value)
{
    m_value = value;
    // A value the formatter cannot render clears the field.
    m_valueField->setText(m_formatter.stringForObjectValue(value).value_or(QString()));
}

QString TotalWorkedTimeStackView::text() const
{
    return m_valueField->text();
}

void TotalWorkedTimeStackView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_trackMouse)
        installTracking();
}

void TotalWorkedTimeStackView::hideEvent(QHideEvent* event)
{
    removeTracking();
    QWidget::hideEvent(event);
}

void TotalWorkedTimeStackView::installTracking()
{
    if (m_tracking)
        return;
    // Pointer moves over widgets without tracking of their own reach only the application's
    // filters; so the nearness is watched there, while the view is shown.
    qApp->installEventFilter(this);
    m_tracking = true;
}

void TotalWorkedTimeStackView::removeTracking()
{
    // qApp is null once the application object is gone.
    if (m_tracking && qApp)
        qApp->removeEventFilter(this);
    m_tracking = false;
}

bool TotalWorkedTimeStackView::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_trackMouse)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The application's filter sees events for every object, so anything that is not a widget
        // of this view's window is passed over.
        if (!widget || widget->window() != window())
            break;
        // The watched widget may be anywhere in the window, so the position goes through global
        // coordinates. For a view 200 wide, local x from -10 to 209 counts as near.
        const QPoint local
            = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        if (trackingRect().contains(local))
            mouseEntered();
        else
            mouseExited();
        break;
    }
    case QEvent::Leave:
        // Once the pointer has left the window no move may follow to report it. Leaving a child
        // widget is ignored, as the pointer can still be near.
        if (watched == window())
            mouseExited();
        break;
    default:
        break;
    }
    // The event is only observed and goes on to its receiver.
    return false;
}

void TotalWorkedTimeStackView::mouseEntered()
{
    if (m_inside)
        return;
    m_inside = true;
    m_buttons->show();
}

void TotalWorkedTimeStackView::mouseExited()
{
    if (!m_inside)
        return;
    m_inside = false;
    m_buttons->hide();
}
