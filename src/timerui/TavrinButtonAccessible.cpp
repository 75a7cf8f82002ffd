/*
 * Answers assistive technology's questions about a TavrinButton by asking the live widget on each
 * call, so no name, help text or time is stored here that could go stale. Once install() has run,
 * Qt offers objects to factory(), which wraps a matching widget and returns null for the rest.
 * Text, value and action requests then reach the widget through button().
 */
#include "timerui/TavrinButtonAccessible.h"

#include "timerui/TavrinButton.h"

namespace {

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Qt tries the names of the base classes too, so a subclass of TavrinButton without an
    // interface of its own also ends up here.
    if (className == QLatin1String("TavrinButton") && object && object->isWidgetType())
        return new TavrinButtonAccessible(static_cast<TavrinButton*>(object));
    return nullptr;
}

} // namespace

TavrinButtonAccessible::TavrinButtonAccessible(TavrinButton* button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

void TavrinButtonAccessible::install()
{
    // The initializer of a local static runs once, so repeated calls register a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

TavrinButton* TavrinButtonAccessible::button() const
{
    // The constructor accepts only a TavrinButton, so the downcast holds.
    return static_cast<TavrinButton*>(widget());
}

QString TavrinButtonAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return button()->accessibleName();
    case QAccessible::Description:
        return button()->helpText();
    case QAccessible::Value:
        return button()->shownTimeText();
    default:
        return QAccessibleWidget::text(t);
    }
}

void* TavrinButtonAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The value interface is the second base class and has its own address within the object; the
    // cast must come before the conversion to void*, or the caller would use the wrong one.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QVariant TavrinButtonAccessible::currentValue() const
{
    return button()->shownTime();
}

void TavrinButtonAccessible::setCurrentValue(const QVariant&)
{
    // The time is the countdown's, not the reader's to set.
}

QVariant TavrinButtonAccessible::maximumValue() const
{
    // The time shown can exceed the duration: with 1500 and 1530 the maximum is 1530, so the value
    // stays in its range.
    return std::max(button()->duration(), button()->shownTime());
}

QVariant TavrinButtonAccessible::minimumValue() const
{
    return 0.0;
}

QVariant TavrinButtonAccessible::minimumStepSize() const
{
    return 1.0;
}

QStringList TavrinButtonAccessible::actionNames() const
{
    return { pressAction() };
}

void TavrinButtonAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        button()->activateFromKeyboard();
}
