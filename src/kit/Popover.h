#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCloseEvent;
class QHideEvent;
class QMouseEvent;
class QShowEvent;

// The one popover of the program: a frameless window around the view of a content controller,
// shown beside the rectangle of the control (or tray icon) that opened it and kept inside the
// screen's free area.
//
// A transient popover is a Qt::Popup: a click anywhere outside it, or Escape, closes it. One
// that must stay open while another window is used is a Qt::Tool window and closes only when
// asked to.
//
// Before it goes away it tells, in this order, its `willClose` closure (the content's own
// teardown), the default notification centre (willCloseNotification(), with the popover as
// sender; observers ask contentViewController() which popover closed) and its willClose()
// signal; didClose() follows once it is hidden. A popover made to close for good deletes itself,
// and its controller with it, on the next turn of the event loop.
//
// A detachable popover can be dragged by its background off its place into a window of its own
// (with a title bar, staying until it is closed); detaching is no closing.
//
// It owns its controller, which goes before the view it filled.
class Popover : public QWidget {
    Q_OBJECT

public:
    enum class Behavior { transient, stays };

    explicit Popover(Behavior behavior = Behavior::transient);
    ~Popover() override;

    // "PopoverWillCloseNotification".
    static const QString& willCloseNotification();

    Behavior behavior() const { return m_behavior; }

    bool isDetachable() const { return m_detachable; }
    void setDetachable(bool detachable) { m_detachable = detachable; }
    bool isDetached() const { return m_detached; }
    // Turns the shown popover into a window of its own where it stands; it then stays until
    // closed. Nothing when it is not shown or already detached.
    void detach();

    // The controller and the call that makes its view (asked once, when the popover first
    // shows; the popover takes the view as its child). Replaces any former content.
    void setContentViewController(
        std::unique_ptr<QObject> controller, std::function<QWidget*()> loadView);
    QObject* contentViewController() const { return m_controller.get(); }
    // Whether the content view was made and put in.
    bool isContentLoaded() const { return m_contentLoaded; }

    // Called first when the popover is about to close.
    void setWillClose(std::function<void()> willClose) { m_willClose = std::move(willClose); }
    // Deleted (with the controller) once closed; for popovers made for one showing.
    void setReleasedWhenClosed(bool released) { m_releasedWhenClosed = released; }

    bool isShown() const { return isVisible(); }
    // Loads the content when it has not been loaded, lays it out, then shows the popover
    // beside `anchor` (global coordinates) at its size, or at the content's size hint when
    // none was set (then it follows the content while shown, and asks again at every showing);
    // never smaller than the content's minimum (a larger font makes it larger) nor larger than
    // the screen's free area. Nothing when it is already shown.
    void showRelativeTo(const QRect& anchor);
    // The same beside `control`'s whole rectangle.
    void showRelativeTo(QWidget* control);
    // Where the popover goes for `anchor` on a screen whose free area is `available`:
    // centred under the anchor when there is room below it (or no room above), else above
    // it, then moved inside the free area.
    static QRect placement(const QRect& anchor, const QSize& size, const QRect& available);

signals:
    // Before it closes (a click outside, Escape, close() or hide()).
    void willClose();
    // After it is hidden.
    void didClose();
    // It became a window of its own.
    void detached();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void loadContent();
    // The size to show at: the set one, or the content's, within `available`.
    QSize fittedSize(const QRect& available);
    QRect availableArea() const;
    void announceClosing();

    Behavior m_behavior;
    std::unique_ptr<QObject> m_controller;
    std::function<QWidget*()> m_loadView;
    std::function<void()> m_willClose;
    bool m_contentLoaded = false;
    bool m_releasedWhenClosed = false;
    // Set from the moment it shows until its closing was announced.
    bool m_open = false;
    // Global; a press there only closes the popover, it does not reach the control again.
    QRect m_anchor;
    // No size was set before it showed: it follows its content's.
    bool m_sizedByContent = true;
    bool m_detachable = false;
    bool m_detached = false;
    // Set while the window flags change: that hide is no closing.
    bool m_detaching = false;
    // Where a press on the background began (global), for a drag that detaches.
    std::optional<QPoint> m_pressOrigin;
};
