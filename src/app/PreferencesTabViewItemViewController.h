#pragma once

#include "platform/Binder.h"
#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QFormLayout;
class UserDefaults;

// The base of the preferences panes: a form whose check boxes are bound to boolean settings.
// A bound box shows its setting, follows every later change of it (from anywhere), and writes
// it when the user clicks it, then runs the pane's follow-up.
class PreferencesTabViewItemViewController : public QWidget {
    Q_OBJECT

public:
    explicit PreferencesTabViewItemViewController(QWidget* parent = nullptr);
    ~PreferencesTabViewItemViewController() override;

    // The identifier of the pane's tab ("GeneralPane", "UpdatesPane").
    QString identifier() const { return m_identifier; }

    // The binder of the box bound to `key`; null when no box is.
    const RequiredBinder<bool>* binder(const QString& key) const;

protected:
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }
    QFormLayout* form() const { return m_form; }
    // A new box titled `title` in the form, bound to the boolean setting `key` of `defaults`.
    // `followUp` runs after the user's click has written the setting.
    QCheckBox* addSettingCheckBox(const QString& title, const QString& key, UserDefaults& defaults,
        std::function<void(QCheckBox*)> followUp = {});

private:
    struct Bound {
        QString key;
        RequiredBinder<bool> binder;
        Observation observation;
    };

    QString m_identifier;
    QFormLayout* m_form = nullptr;
    std::vector<std::unique_ptr<Bound>> m_bound;
};
