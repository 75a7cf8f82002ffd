/*
 * Keeps one button of a box layout switched on. Adding a button connects its click to
 * switchAction() and on to switchButton(), which records the selection, switches the other buttons
 * off and calls the action. Selecting by tag takes the same steps without the action. The
 * selection is a QPointer, so it becomes null when its button is destroyed.
 */
#include "kit/SwitchStackView.h"

#include <QBoxLayout>
#include <QVariant>

namespace {
constexpr char kTagProperty[] = "tag";
}

SwitchStackView::SwitchStackView(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QBoxLayout(
          orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void SwitchStackView::addArrangedSubview(QWidget* view)
{
    m_layout->addWidget(view);
    adopt(view);
}

void SwitchStackView::insertArrangedSubview(QWidget* view, int index)
{
    m_layout->insertWidget(index, view);
    adopt(view);
}

void SwitchStackView::adopt(QWidget* view)
{
    // Labels and other widgets stay in the layout but get no connection.
    auto* button = qobject_cast<QAbstractButton*>(view);
    if (!button)
        return;
    button->setCheckable(true);
    // The stack does the switching itself; an exclusive group would turn the click on the
    // button that is on into nothing at all, and call the action for every toggle.
    button->setAutoExclusive(false);
    connect(button, &QAbstractButton::clicked, this, [this, button] { switchAction(button); });
}

QList<QAbstractButton*> SwitchStackView::buttons() const
{
    QList<QAbstractButton*> result;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto* button = qobject_cast<QAbstractButton*>(m_layout->itemAt(i)->widget()))
            result.append(button);
    }
    return result;
}

bool SwitchStackView::selectItemWithTag(int wanted)
{
    // The first match wins; without one, the selection stays as it was. setChecked() does not emit
    // clicked, so no action follows.
    for (QAbstractButton* button : buttons()) {
        if (tag(button) == wanted) {
            button->setChecked(true);
            m_selectedItem = button;
            switchOthersOff(button);
            return true;
        }
    }
    return false;
}

int SwitchStackView::selectedTag() const
{
    return m_selectedItem ? tag(m_selectedItem) : -1;
}

void SwitchStackView::switchButton(QAbstractButton* button)
{
    if (!button)
        return;
    // Unchecked here means the click hit the button that was on, so its state is restored.
    if (!button->isChecked()) {
        button->setChecked(true);
        return;
    }
    // Recorded before the action runs, so the action can read selectedTag(); the copy lets it
    // replace itself.
    m_selectedItem = button;
    switchOthersOff(button);
    if (m_action) {
        const Action action = m_action;
        action(*this);
    }
}

void SwitchStackView::switchOthersOff(QAbstractButton* on)
{
    for (QAbstractButton* button : buttons()) {
        if (button != on)
            button->setChecked(false);
    }
}

int SwitchStackView::tag(const QAbstractButton* button)
{
    return button ? button->property(kTagProperty).toInt() : 0;
}

void SwitchStackView::setTag(QAbstractButton* button, int tag)
{
    button->setProperty(kTagProperty, tag);
}
