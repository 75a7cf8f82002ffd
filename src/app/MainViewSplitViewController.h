#pragma once

#include "desktop/CommandResponder.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSplitter>
#include <QStringList>

class QMainWindow;
class QToolBar;
class TrackingSeparatorToolbarItem;

// The frame of the main window: a split view of two fixed panes, a sidebar on the left and
// the content on the right, under the window's toolbar, with a separator in the toolbar that
// follows the divider. The divider cannot be dragged and neither pane collapses.
//
// It becomes the window's content controller: attached to the split view, it answers the
// commands its list controller (viewController(), kept weakly) answers, so menu and toolbar
// commands that reach the frame are carried out by the list.
class MainViewSplitViewController : public QObject, public CommandResponder {
    Q_OBJECT

public:
    static QString separatorIdentifier() { return QStringLiteral("ToolbarSeparator"); }
    static QString showToolbarItemIdentifier() { return QStringLiteral("ShowToolbarItem"); }

    // `viewController` (not owned) receives every command this object does not answer.
    explicit MainViewSplitViewController(QObject* viewController, QObject* parent = nullptr);
    ~MainViewSplitViewController() override;

    // Builds the frame once: `leftPane` becomes the sidebar and `rightPane` the content (both
    // owned by the window from now on; a missing one is a fatal stop), the split view becomes
    // the window's central widget, and the separator goes into the window's toolbar (made
    // when there is none) right after "ShowToolbarItem", or first without one.
    void installIn(QMainWindow& window, QWidget* leftPane, QWidget* rightPane);

    QObject* viewController() const { return m_viewController; }
    QSplitter* splitView() const { return m_splitView; }
    QWidget* sidebar() const;
    QWidget* contentPane() const;
    QToolBar* toolbar() const { return m_toolbar; }
    const QHash<QString, TrackingSeparatorToolbarItem*>& separators() const { return m_separators; }

    // ---- The toolbar's delegate ----
    // The separator stored under `identifier`, or null.
    TrackingSeparatorToolbarItem* itemForItemIdentifier(const QString& identifier) const;
    QStringList toolbarDefaultItemIdentifiers() const { return {}; }
    QStringList toolbarAllowedItemIdentifiers() const { return {}; }

    // ---- CommandResponder: the list controller's commands ----
    bool handlesCommand(const QString& command) const override;
    void performCommand(const QString& command, QObject* sender) override;
    std::optional<bool> validateCommand(const QString& command, QAction* action) override;

private:
    CommandResponder* forwardingTarget() const;

    QPointer<QObject> m_viewController;
    QPointer<QSplitter> m_splitView;
    QPointer<QToolBar> m_toolbar;
    QHash<QString, TrackingSeparatorToolbarItem*> m_separators;
};

// The split view of the frame: its dividers take no drags (a zero effective rectangle) and
// show no resize cursor.
class FixedSplitter : public QSplitter {
    Q_OBJECT

public:
    explicit FixedSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};
