#include "log/DateRangeView.h"

#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QSizePolicy>
#include <QStyle>

namespace {

// Asks for the room of its text on one line; given less, it wraps onto more lines (and the
// layout makes it taller) rather than cut the end date off.
class WrappingLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        const int width = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right()
            + 2 * margin() + 1;
        return { width, heightForWidth(width) };
    }
};

} // namespace

DateRangeView::DateRangeView(QWidget* parent)
    : QWidget(parent)
    , m_dateRangeField(new WrappingLabel(this))
    , m_clearDateRangeButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("dateRangeView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(trackingMargin, trackingMargin, trackingMargin, trackingMargin);
    layout->setSpacing(4);
    m_dateRangeField->setObjectName(QStringLiteral("dateRangeField"));
    m_dateRangeField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long span ("From … to …") does not make the window wider: it goes on a second line.
    m_dateRangeField->setMinimumWidth(160);
    m_dateRangeField->setWordWrap(true);
    layout->addWidget(m_dateRangeField);

    m_clearDateRangeButton->setObjectName(QStringLiteral("clearDateRangeButton"));
    m_clearDateRangeButton->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    m_clearDateRangeButton->setAutoRaise(true);
    m_clearDateRangeButton->setFocusPolicy(Qt::TabFocus);
    const QString clear = localized(
        "Clear the date range", "Tooltip of the button that removes the log's date range");
    m_clearDateRangeButton->setToolTip(clear);
    m_clearDateRangeButton->setAccessibleName(clear);
    // Its place is kept while hidden, so the text does not move when it comes and goes.
    QSizePolicy kept = m_clearDateRangeButton->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_clearDateRangeButton->setSizePolicy(kept);
    m_clearDateRangeButton->hide();
    layout->addWidget(m_clearDateRangeButton);
    layout->addStretch(1);
}

void DateRangeView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_clearDateRangeButton->show();
}

void DateRangeView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // A button that has the keyboard focus stays, so the keys can reach it.
    if (!m_clearDateRangeButton->hasFocus())
        m_clearDateRangeButton->hide();
}

void DateRangeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_clearDateRangeButton->hide();
}
