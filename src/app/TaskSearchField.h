#pragma once

#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>


class QToolButton;

// The search field of the task list. Its leading button opens the filter menu and stays on
// while a task filter narrows the list (a search text or a filter other than All), so the
// user sees at a glance that tasks are hidden.
class TaskSearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit TaskSearchField(QWidget* parent = nullptr);
    ~TaskSearchField() override;

    QToolButton* searchButton() const { return m_searchButton; }

    // The menu the search button opens (not owned), or null.
    QMenu* searchMenu() const { return m_searchMenu; }
    void setSearchMenu(QMenu* menu) { m_searchMenu = menu; }

    void setSearchButtonImage(const QIcon& image);
    QIcon searchButtonImage() const;

    bool filterState() const;
    // Nothing when the button already has the state; otherwise the button takes it and is
    // marked for a redraw.
    void setFilterState(bool on);
    // Set by a change of the filter state until the button has been drawn in it.
    bool needsRefresh() const { return m_needsRefresh; }

    // The picture of the search button: the stored "Filter" image, else a drawn funnel.
    static QIcon filterImage();

    // Opens the search menu under the button.
    void showSearchMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButton();

    QToolButton* m_searchButton = nullptr;
    QPointer<QMenu> m_searchMenu;
    bool m_needsRefresh = false;
};
