/*
 * Builds two labels and stands them side by side as one centred pair, then leaves them empty:
 * their texts come from whoever reaches them through the accessors.
 */
#include "timerui/RunningTimeStackView.h"

#include "kit/SecondaryLabel.h"

#include <QFont>
#include <QHBoxLayout>

RunningTimeStackView::RunningTimeStackView(QWidget* parent)
    : QWidget(parent)
    , m_minutesLeft(new QLabel(this))
    , m_secondsLeft(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    QFont minutes = font();
    // Both sizes scale from the widget's own font: at 10 points the minutes get 19 and the seconds
    // 11.
    minutes.setPointSizeF(minutes.pointSizeF() * 1.9);
    minutes.setWeight(QFont::DemiBold);
    minutes.setStyleHint(QFont::SansSerif);
    m_minutesLeft->setFont(minutes);
    m_minutesLeft->setObjectName(QStringLiteral("minutesLeft"));

    QFont seconds = font();
    seconds.setPointSizeF(seconds.pointSizeF() * 1.1);
    m_secondsLeft->setFont(seconds);
    m_secondsLeft->setObjectName(QStringLiteral("secondsLeft"));
    SecondaryLabel::apply(m_secondsLeft);

    // Mouse presses pass through the labels to the button.
    m_minutesLeft->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_secondsLeft->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Equal stretches at both ends keep the pair centred, and the shared baseline lets digits of
    // different sizes stand on one line.
    layout->addStretch(1);
    layout->addWidget(m_minutesLeft, 0, Qt::AlignBaseline);
    layout->addWidget(m_secondsLeft, 0, Qt::AlignBaseline);
    layout->addStretch(1);
}
