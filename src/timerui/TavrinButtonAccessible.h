#pragma once

#include <QAccessibleWidget>

class TavrinButton;

// What a screen reader hears of a work or break circle: a button named after what it starts
// ("Start work"), described by what a click will do now, whose value is the time it shows
// (as text "24:13", and as seconds between 0 and the session length). Its press action is
// the keyboard's Space.
class TavrinButtonAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TavrinButtonAccessible(TavrinButton* button);

    // Makes Qt's accessibility ask this class for every TavrinButton; once per process.
    static void install();

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    TavrinButton* button() const;
};
