/*
 * Lays out a pane's form and ties its check boxes to boolean settings in both directions.
 * addSettingCheckBox() makes one Bound per box, holding the key, the binder that reads, writes and
 * shows the value, and the observation that refreshes the box when the setting changes. The
 * captured UserDefaults is held by reference, so it must outlive the pane.
 */
#include "app/PreferencesTabViewItemViewController.h"

#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QFormLayout>

PreferencesTabViewItemViewController::PreferencesTabViewItemViewController(QWidget* parent)
    : QWidget(parent)
{
    m_form = new QFormLayout(this);
    m_form->setContentsMargins(20, 20, 20, 20);
    m_form->setVerticalSpacing(10);
    m_form->setRowWrapPolicy(QFormLayout::DontWrapRows);
}

PreferencesTabViewItemViewController::~PreferencesTabViewItemViewController() = default;

// Searches in the order the boxes were added, so the first wins if a key is bound twice. The
// pointer stays valid as more boxes are added, because each Bound has its own allocation.
const RequiredBinder<bool>* PreferencesTabViewItemViewController::binder(const QString& key) const
{
    for (const auto& bound : m_bound)
        if (bound->key == key)
            return &bound->binder;
    return nullptr;
}

QCheckBox* PreferencesTabViewItemViewController::addSettingCheckBox(const QString& title,
    const QString& key, UserDefaults& defaults, std::function<void(QCheckBox*)> followUp)
{
    auto* box = new QCheckBox(title, this);
    box->setObjectName(key + QStringLiteral("CheckBox"));
    // The callbacks can be copied and kept apart from the box; the QPointer turns null when the
    // box is destroyed, and they then skip it.
    QPointer<QCheckBox> guarded(box);
    auto bound = std::make_unique<Bound>(Bound {
        key,
        RequiredBinder<bool>([&defaults, key] { return defaults.boolForKey(key); },
            [&defaults, key, guarded, followUp](const bool& value) {
                defaults.setBool(key, value);
                if (followUp && guarded)
                    followUp(guarded);
            },
            [guarded](const bool& value) {
                if (guarded)
                    guarded->setChecked(value);
            }),
        Observation(),
    });
    // The lambdas below capture this copy rather than a pointer into the Bound, which is moved
    // into m_bound at the end.
    const RequiredBinder<bool> binder = bound->binder;
    bound->observation = defaults.observe(key, [binder] { binder.update(binder.get()); });
    binder.update(binder.get());
    // clicked comes from a user's click but not from setChecked(), so showing a changed setting
    // does not write it back.
    connect(box, &QCheckBox::clicked, this, [binder](bool checked) { binder.set(checked); });
    m_form->addRow(box);
    m_bound.push_back(std::move(bound));
    return box;
}
