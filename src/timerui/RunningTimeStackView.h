#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

// The time left of a work or break button: the minutes large, the seconds small beside them.
class RunningTimeStackView : public QWidget {
    Q_OBJECT

public:
    explicit RunningTimeStackView(QWidget* parent = nullptr);

    QLabel* minutesLeft() const { return m_minutesLeft; }
    QLabel* secondsLeft() const { return m_secondsLeft; }

private:
    QPointer<QLabel> m_minutesLeft;
    QPointer<QLabel> m_secondsLeft;
};
