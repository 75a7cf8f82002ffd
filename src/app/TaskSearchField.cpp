/*
 * Lays a filter button over the left edge of a line edit and uses the button's checked state
 * purely as an indicator. An event filter takes the mouse events before the button does, so a left
 * press opens the menu, and the state changes only through setFilterState. The button's place is
 * worked out again whenever the field is resized.
 */
#include "app/TaskSearchField.h"

#include "kit/ImageAssets.h"
#include "platform/Localization.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

constexpr int buttonSize = 22;

// The outline is given in fractions of the side, so it scales. Setting the ratio before painting
// keeps the coordinates logical: side 16 at ratio 2 gives 32 by 32 pixels, with the top edge still
// drawn from 2.4 to 13.6.
QPixmap funnel(int side, qreal ratio, const QColor& color)
{
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    QPainterPath path;
    path.moveTo(s * 0.15, s * 0.22);
    path.lineTo(s * 0.85, s * 0.22);
    path.lineTo(s * 0.58, s * 0.52);
    path.lineTo(s * 0.58, s * 0.80);
    path.lineTo(s * 0.42, s * 0.72);
    path.lineTo(s * 0.42, s * 0.52);
    path.closeSubpath();
    p.fillPath(path, color);
    return pixmap;
}

} // namespace

TaskSearchField::TaskSearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("searchField"));
    setClearButtonEnabled(true);
    setAccessibleName(localized("Search tasks", "Screen reader name of the task search field"));
    m_searchButton = new QToolButton(this);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setAccessibleName(
        localized("Task filter", "Screen reader name of the search field's filter button"));
    m_searchButton->setCursor(Qt::ArrowCursor);
    m_searchButton->setFocusPolicy(Qt::NoFocus);
    m_searchButton->setAutoRaise(true);
    // A toggle, so that its on state stays visible; a click opens the menu instead.
    m_searchButton->setCheckable(true);
    m_searchButton->setFixedSize(buttonSize, buttonSize);
    m_searchButton->setIconSize(QSize(16, 16));
    m_searchButton->installEventFilter(this);
    setSearchButtonImage(filterImage());
    // The button is a child lying over the field, and text would run beneath it without this
    // margin.
    setTextMargins(buttonSize, 0, 0, 0);
    placeButton();
}

TaskSearchField::~TaskSearchField() = default;

QIcon TaskSearchField::filterImage()
{
    const QString name = QStringLiteral("Filter");
    if (ImageAssets::exists(name))
        return ImageAssets::iconNamed(name);
    const QColor tint = ImageAssets::templateTint();
    QIcon icon;
    // One pixmap for normal and one for double density screens. The tint is painted in, so a new
    // tint needs a new image.
    icon.addPixmap(funnel(16, 1, tint));
    icon.addPixmap(funnel(16, 2, tint));
    return icon;
}

void TaskSearchField::setSearchButtonImage(const QIcon& image)
{
    m_searchButton->setIcon(image);
}

QIcon TaskSearchField::searchButtonImage() const
{
    return m_searchButton->icon();
}

bool TaskSearchField::filterState() const
{
    return m_searchButton->isChecked();
}

void TaskSearchField::setFilterState(bool on)
{
    if (m_searchButton->isChecked() == on)
        return;
    m_searchButton->setChecked(on);
    // Stays set until the event filter sees the button's next paint event.
    m_needsRefresh = true;
    m_searchButton->update();
}

void TaskSearchField::showSearchMenu()
{
    if (!m_searchMenu)
        return;
    m_searchMenu->popup(m_searchButton->mapToGlobal(QPoint(0, m_searchButton->height())));
}

bool TaskSearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchButton) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // The second press of a double click arrives as this type, and the button would otherwise
        // treat it as a press.
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                showSearchMenu();
                // The button shows the filter state; a click must not flip it.
                return true;
            }
            break;
        // Swallowed for every mouse button, so that no release completes a click on the button.
        case QEvent::MouseButtonRelease:
            return true;
        case QEvent::Paint:
            m_needsRefresh = false;
            break;
        default:
            break;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void TaskSearchField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void TaskSearchField::placeButton()
{
    // Centres the button vertically: a field 30 high puts it at (30 - 22) / 2 = 4.
    m_searchButton->move(2, (height() - m_searchButton->height()) / 2);
}
