/*
 * Lays out a day's date, its duration and a button in one line and fills the two texts from a
 * shared group. Setting a group refreshes both texts; a later change of its duration shows only
 * after updateDuration() is called. A click runs whatever action the owner has set, or nothing.
 */
#include "log/RunGroupRow.h"

#include "kit/ImageAssets.h"
#include "platform/DistantDateFormatter.h"
#include "platform/DurationFormatter.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "store/RunGroup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

RunGroupRow::RunGroupRow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RunGroupRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 6, 2);
    layout->setSpacing(8);
    m_groupDateField = new QLabel(this);
    m_groupDateField->setObjectName(QStringLiteral("groupDateField"));
    QFont bold = m_groupDateField->font();
    bold.setBold(true);
    m_groupDateField->setFont(bold);
    // The stretch gives the date all spare width, which keeps the duration and the button at the
    // right edge.
    layout->addWidget(m_groupDateField, 1);
    m_groupDurationField = new QLabel(this);
    m_groupDurationField->setObjectName(QStringLiteral("groupDurationField"));
    m_groupDurationField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_groupDurationField);
    m_openDayButton = new QToolButton(this);
    m_openDayButton->setObjectName(QStringLiteral("openDayButton"));
    m_openDayButton->setAutoRaise(true);
    m_openDayButton->setIcon(ImageAssets::iconNamed(QStringLiteral("TodayDial")));
    m_openDayButton->setIconSize(QSize(16, 16));
    m_openDayButton->setToolTip(localized("Open the day's sessions on the dial",
        "Tooltip of the button of a day row in the activity log"));
    // The button shows only an icon, so screen readers need the tooltip's text as its name.
    m_openDayButton->setAccessibleName(m_openDayButton->toolTip());
    layout->addWidget(m_openDayButton);
    connect(m_openDayButton, &QToolButton::clicked, this, [this] { openDayActivityAction(); });
}

RunGroupRow::~RunGroupRow() = default;

void RunGroupRow::setGroup(std::shared_ptr<RunGroup> group)
{
    m_group = std::move(group);
    // The guarded pointers turn null if a label is destroyed from outside; that stops here rather
    // than in a null access.
    if (!m_groupDateField || !m_groupDurationField)
        fatal(QStringLiteral("RunGroupRow has no date or duration field"));
    m_groupDateField->setText(m_group
            ? DistantDateFormatter::plainStringFromDate(m_group->date(),
                DistantDateFormatter::Style::Full, DistantDateFormatter::Style::None)
            : QString());
    // Comes after `m_group` is replaced, because it reads the duration from there.
    updateDuration();
}

void RunGroupRow::updateDuration()
{
    // Checked again because this method can also be called on its own.
    if (!m_groupDurationField)
        fatal(QStringLiteral("RunGroupRow has no date or duration field"));
    if (!m_group) {
        m_groupDurationField->clear();
        return;
    }
    DurationFormatter formatter(DurationFormatter::UnitsStyle::Abbreviated);
    // A duration the formatter cannot express leaves the field empty.
    m_groupDurationField->setText(
        formatter.stringFromTimeInterval(m_group->duration()).value_or(QString()));
}

void RunGroupRow::openDayActivityAction()
{
    // Runs a copy, so an action that replaces the stored one, or destroys this row, does not
    // destroy the function while it is running.
    if (const auto action = m_openDayActivity)
        action();
}
