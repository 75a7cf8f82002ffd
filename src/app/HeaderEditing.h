#pragma once

#include "app/MainDescriptionButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class MainDescriptionButton;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class TavrinTask;
class ViewController;

// The editing in the header of a task list. A click on the active task's name or on its
// description lays a temporary field over the label; Return, a click anywhere outside the
// field or (for the name) another window becoming active ends the edit and hands the text to
// the manager. Beside the description a small button offers the recent descriptions; choosing
// one describes the active task with it.
class HeaderEditing : public QObject {
    Q_OBJECT

public:
    // The temporary fields are this wide (less when the labels' row is narrower).
    static constexpr int tempFieldWidth = 360;
    // After a recent description was chosen the menu is rebuilt this much later, once the
    // menu has closed and the recent list has been updated.
    static constexpr double menuRebuildDelay = 0.1;

    explicit HeaderEditing(ViewController& list);
    ~HeaderEditing() override;

    // Connecting the labels: tool tips, clicks, and beside the description the button of
    // recent descriptions (placed when the label has a container two levels up).
    void prepareNameLabel(QLabel* label);
    void prepareDescriptionLabel(QLabel* label);

    MainDescriptionButton* descriptionButton() const { return m_descriptionButton; }
    QLineEdit* taskNameTempField() const { return m_taskNameTempField; }
    QLineEdit* taskDescriptionTempField() const { return m_taskDescriptionTempField; }
    QMenu* mainDescriptionMenu() const { return m_mainDescriptionMenu; }
    bool hasClickMonitor() const { return m_clickMonitor; }
    bool hasDescriptionClickMonitor() const { return m_descriptionClickMonitor; }

    void beginTaskNameEditing();
    void endTaskNameEditing(QLineEdit* field);
    void beginDescriptionEditing();
    void endDescriptionEditing(QLineEdit* field);
    // A window stopped being the active one: an open name edit ends.
    void windowDidResignKey();

    // A new menu of the recent descriptions, most recent first, for `button`.
    void buildRecentDescriptionsMenu(MainDescriptionButton* button);
    // Rebuilds the menu and opens it.
    void updateDescriptionsMenuBeforeShow(MainDescriptionButton* button);
    // A recent description was chosen from the menu.
    void applyRecentDescription(QAction* item);
    void refreshRecentDescriptionsMenu();

    // Describes `task` with `text` whether or not the list shows it; announces the change
    // with the task's row (none when hidden). True when the description changed.
    static bool describeTask(const std::shared_ptr<TavrinTask>& task, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* makeTempField(QLabel* label);
    void dropTempField(QPointer<QLineEdit>& field, QLabel* label);
    // The name's and the description's edit, each with its label, its field (`slot`) and
    // its click monitor. beginEditing() lays a new field named `name` over `label` (dropping
    // the last one), whose end calls `end`.
    void beginEditing(QLabel* label, QPointer<QLineEdit>& slot, bool& monitor, const QString& name,
        void (HeaderEditing::*end)(QLineEdit*));
    // The edited text, the field dropped and the monitor off; none when `field` is not the
    // edit's field.
    std::optional<QString> finishEditing(
        QLineEdit* field, QPointer<QLineEdit>& slot, bool& monitor, QLabel* label);
    // The label shows `text` again.
    static void showEditedText(QLabel* label, const QString& text);
    void placeDescriptionButton();

    ViewController& m_list;
    QPointer<QLabel> m_nameLabel;
    QPointer<QLabel> m_descriptionLabel;
    QPointer<QLineEdit> m_taskNameTempField;
    QPointer<QLineEdit> m_taskDescriptionTempField;
    bool m_clickMonitor = false;
    bool m_descriptionClickMonitor = false;
    QPointer<MainDescriptionButton> m_descriptionButton;
    QPointer<QMenu> m_mainDescriptionMenu;
    QMetaObject::Connection m_focusWindowConnection;
};
