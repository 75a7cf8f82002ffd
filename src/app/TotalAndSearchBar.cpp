/*
 * Builds a single row with a caption and a worked time on the left and a search field on the
 * right. The time view is made for adjusting a value; here it serves as a plain readout, so the
 * constructor turns off its pointer tracking and then takes away its buttons. Afterwards only the
 * left part changes, when setTotalHidden() shows or hides it.
 */
#include "app/TotalAndSearchBar.h"

#include "app/TaskSearchField.h"
#include "app/TotalWorkedTimeStackView.h"
#include "kit/SecondaryLabel.h"
#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QLabel>

TotalAndSearchBar::TotalAndSearchBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("totalAndSearchBackgroundView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_stack = new QWidget(this);
    m_stack->setObjectName(QStringLiteral("totalAndSearchStackView"));
    auto* row = new QHBoxLayout(m_stack);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    outer->addWidget(m_stack);

    m_total = new QWidget(m_stack);
    m_total->setObjectName(QStringLiteral("totalStackView"));
    auto* total = new QHBoxLayout(m_total);
    total->setContentsMargins(0, 0, 0, 0);
    total->setSpacing(6);
    m_totalLabel = new QLabel(
        localized("Total", "Caption of the total worked time of the listed tasks"), m_total);
    SecondaryLabel::apply(m_totalLabel);
    m_totalTime = new TotalWorkedTimeStackView(m_total);
    m_totalTime->setObjectName(QStringLiteral("totalWorkedTimeStackView"));
    // The total is read, not adjusted: no minus and plus buttons.
    m_totalTime->setTrackMouse(false);
    // This has to follow setTrackMouse(false), which shows the buttons.
    m_totalTime->totalWorkedTimeButtons()->hide();
    // The time view reserves room for hidden buttons; dropping that lets the time end flush.
    QSizePolicy gone = m_totalTime->totalWorkedTimeButtons()->sizePolicy();
    gone.setRetainSizeWhenHidden(false);
    m_totalTime->totalWorkedTimeButtons()->setSizePolicy(gone);
    m_totalTime->setZeroPlaceHolder(localized("0 min", "Zero minutes duration"));
    total->addWidget(m_totalLabel);
    total->addWidget(m_totalTime);
    row->addWidget(m_total);
    row->addStretch(1);

    m_searchField = new TaskSearchField(m_stack);
    m_searchField->setMinimumWidth(160);
    m_searchField->setMaximumWidth(260);
    row->addWidget(m_searchField, 1);
}

TotalAndSearchBar::~TotalAndSearchBar() = default;

void TotalAndSearchBar::setTotalHidden(bool hidden)
{
    // Kept apart from isVisible(), which is also false while a parent is hidden.
    m_totalHidden = hidden;
    m_total->setVisible(!hidden);
}
