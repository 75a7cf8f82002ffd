#pragma once

#include <QPointer>
#include <QToolButton>

class ViewController;

// The small button beside the header's description: a press has the list controller rebuild
// its menu from the recent descriptions, then opens it. Without a controller a press does
// nothing.
class MainDescriptionButton : public QToolButton {
    Q_OBJECT

public:
    explicit MainDescriptionButton(QWidget* parent = nullptr);
    ~MainDescriptionButton() override;

    ViewController* viewController() const { return m_viewController; }
    void setViewController(ViewController* controller) { m_viewController = controller; }

    // Opens the menu under the button without waiting for it to close.
    void openMenu();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<ViewController> m_viewController;
};
