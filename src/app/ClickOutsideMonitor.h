#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// A local monitor of left mouse presses while a field is being edited: a press in the field's
// window outside the field takes the focus away from it, which ends the edit and commits it.
// Presses are always passed on. Presses in other windows (a pop-up list) do not count.
class ClickOutsideMonitor : public QObject {
    Q_OBJECT

public:
    // Watches presses for `field` until destroyed.
    explicit ClickOutsideMonitor(QWidget* field);
    ~ClickOutsideMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_field;
};
