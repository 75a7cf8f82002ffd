#pragma once

#include "app/TaskTableCellView.h"
#include "store/SidebarStyle.h"

class QMenu;
class QToolButton;
class TotalWorkedTimeStackView;

// The task cell of the main window: the base cell plus a disclosure button that switches the
// row between its large look (description, worked time with the minus and plus buttons) and
// its compact look (the name line alone), stored per task in `sidebarViewStyle`, and a menu of
// task commands.
class ExpandedTaskTableCellView : public TaskTableCellView {
    Q_OBJECT

public:
    // The tags of the row's menu items, as the list controller reads them.
    enum MenuTag { TitleTag = 0, CompleteTag = 1, ResetTag = 2, DeleteTag = 3, LogTag = 4 };

    explicit ExpandedTaskTableCellView(QWidget* parent = nullptr);
    ~ExpandedTaskTableCellView() override;

    QString identifier() const override { return QStringLiteral("ExpandedTaskCell"); }

    QToolButton* disclosureButton() const { return m_disclosureButton; }
    QWidget* rootStackView() const { return m_rootStackView; }
    QWidget* mainTaskStackView() const { return m_mainTaskStackView; }
    QWidget* taskNameStackView() const { return m_taskNameStackView; }
    QWidget* secondaryTaskStackView() const { return m_secondaryTaskStackView; }
    TotalWorkedTimeStackView* totalWorkedTimeStackView() const
    {
        return m_totalWorkedTimeStackView;
    }
    QToolButton* menuButton() const { return m_menuButton; }
    // Opens the task's sessions log ("logButton:").
    QToolButton* logButton() const { return m_logButton; }
    QMenu* menu() const { return m_menu; }

    void configureCell(const std::shared_ptr<TavrinTask>& task) override;
    // The disclosure button, the name, Start/Stop, the log and menu buttons, then the
    // description.
    QList<QWidget*> tabChain() const override;
    void showWorkedTime(double seconds) override;

    // get: compact while the disclosure button is off, large while on; set: stores the style in
    // the task's `sidebarViewStyle`, then applySidebarStyle(); update: turns the button on for
    // large and off for compact, then applySidebarStyle().
    const RequiredBinder<SidebarStyle>& styleBinder();
    void applySidebarStyle();
    // The disclosure button's new state decides: off is compact, on is large.
    void toggleSidebarStyle(QToolButton* sender);
    // Enables and titles the menu's items for the cell's task, as before the menu opens.
    void menuNeedsUpdate();
    // The title of the menu's item that completes or reopens the task.
    static QString completeItemTitle(bool complete);

signals:
    // An item of the row's menu was chosen.
    void menuItemChosen(QObject* cell, int tag);
    void logButtonClicked(QObject* sender);
    void subtractMinuteClicked(QObject* sender);
    void addMinuteClicked(QObject* sender);

private:
    void updateDisclosureLook();

    QToolButton* m_disclosureButton = nullptr;
    QWidget* m_rootStackView = nullptr;
    QWidget* m_mainTaskStackView = nullptr;
    QWidget* m_taskNameStackView = nullptr;
    QWidget* m_secondaryTaskStackView = nullptr;
    TotalWorkedTimeStackView* m_totalWorkedTimeStackView = nullptr;
    QToolButton* m_menuButton = nullptr;
    QToolButton* m_logButton = nullptr;
    QMenu* m_menu = nullptr;
    std::optional<RequiredBinder<SidebarStyle>> m_styleBinder;
};
