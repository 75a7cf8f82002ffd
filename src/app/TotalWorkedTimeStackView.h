#pragma once

#include "platform/DurationFormatter.h"

#include <QVariant>
#include <QWidget>

class QLabel;
class QToolButton;

// A worked time with a minus and a plus button beside it. While trackMouse is on (the default)
// the buttons show only while the pointer is within 10 points of the view; with it off they
// always show. A time of 0 shows the zero placeholder, "Never run yet" unless set otherwise.
class TotalWorkedTimeStackView : public QWidget {
    Q_OBJECT

public:
    static constexpr int trackingMargin = 10;

    explicit TotalWorkedTimeStackView(QWidget* parent = nullptr);
    ~TotalWorkedTimeStackView() override;

    QLabel* totalWorkedTimeValueField() const { return m_valueField; }
    QWidget* totalWorkedTimeButtons() const { return m_buttons; }
    QToolButton* minusButton() const { return m_minusButton; }
    QToolButton* plusButton() const { return m_plusButton; }

    QString zeroPlaceHolder() const { return m_zeroPlaceHolder; }
    void setZeroPlaceHolder(const QString& text);

    bool trackMouse() const { return m_trackMouse; }
    void setTrackMouse(bool track);

    // The value field's object value: seconds as a number (anything else shows nothing).
    QVariant objectValue() const { return m_value; }
    void setObjectValue(const QVariant& value);
    QString text() const;

    // The area the pointer must come into for the buttons to show: the bounds grown by 10 on
    // every side, in this view's coordinates.
    QRect trackingRect() const
    {
        return rect().adjusted(-trackingMargin, -trackingMargin, trackingMargin, trackingMargin);
    }

signals:
    void subtractMinuteClicked(QObject* sender);
    void addMinuteClicked(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void mouseEntered();
    void mouseExited();
    void installTracking();
    void removeTracking();

    QLabel* m_valueField = nullptr;
    QWidget* m_buttons = nullptr;
    QToolButton* m_minusButton = nullptr;
    QToolButton* m_plusButton = nullptr;
    DurationFormatter m_formatter { DurationFormatter::UnitsStyle::Abbreviated };
    QString m_zeroPlaceHolder;
    QVariant m_value;
    bool m_trackMouse = true;
    bool m_inside = false;
    bool m_tracking = false;
};
