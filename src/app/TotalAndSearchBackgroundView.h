#pragma once

#include <QPointer>
#include <QWidget>

class TotalWorkedTimeStackView;

// The bar above the task list that holds the total worked time and the search field, drawn in
// the window colour with a rule along its bottom edge. Hiding the total (totalHidden) hides
// only the total; the search field stays.
class TotalAndSearchBackgroundView : public QWidget {
    Q_OBJECT

public:
    explicit TotalAndSearchBackgroundView(QWidget* parent = nullptr);

    // The row that holds the total and the search field; may be null.
    QWidget* totalAndSearchStackView() const { return m_totalAndSearchStackView; }
    void setTotalAndSearchStackView(QWidget* view);
    // The total worked time of the listed tasks; may be null.
    TotalWorkedTimeStackView* totalStackView() const { return m_totalStackView; }
    void setTotalStackView(TotalWorkedTimeStackView* view);

    bool totalHidden() const { return m_totalHidden; }
    void setTotalHidden(bool hidden);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_totalAndSearchStackView;
    QPointer<TotalWorkedTimeStackView> m_totalStackView;
    bool m_totalHidden = false;
};
