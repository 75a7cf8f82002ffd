#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class StatusItemViewController;

// The transient popover of the tray item: a frameless Qt::Popup window around the content of
// its controller, so that a click anywhere outside it closes it. It is shown next to a
// rectangle of the screen (the tray icon, or the point of the click): below it when there is
// room, else above, and always inside the screen's available area.
//
// It owns its controller, which goes before the view it filled.
class StatusItemPopover : public QWidget {
    Q_OBJECT

public:
    explicit StatusItemPopover(std::unique_ptr<StatusItemViewController> controller);
    ~StatusItemPopover() override;

    StatusItemViewController* contentViewController() const { return m_controller.get(); }
    bool isShown() const { return isVisible(); }
    // Loads the content when it has not been loaded, then shows the popover at `anchor`
    // (global coordinates). Nothing when it is already shown.
    void showRelativeTo(const QRect& anchor);
    // Where the popover goes for `anchor` on a screen whose free area is `available`.
    static QRect placement(const QRect& anchor, const QSize& size, const QRect& available);

signals:
    // The popover went away: a click outside it, Escape, or close().
    void didClose();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<StatusItemViewController> m_controller;
};
