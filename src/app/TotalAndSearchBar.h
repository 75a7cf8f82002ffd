#pragma once

#include <QWidget>

class QLabel;
class TaskSearchField;
class TotalWorkedTimeStackView;

// The bar under the task list: the total worked time of the listed tasks and the search
// field. The list controller hides the total when the user turns it off; the search field
// stays.
class TotalAndSearchBar : public QWidget {
    Q_OBJECT

public:
    explicit TotalAndSearchBar(QWidget* parent = nullptr);
    ~TotalAndSearchBar() override;

    // The row that holds the total and the search field.
    QWidget* totalAndSearchStackView() const { return m_stack; }
    // The total: its caption and its time.
    QWidget* totalStackView() const { return m_total; }
    TotalWorkedTimeStackView* totalWorkedTimeStackView() const { return m_totalTime; }
    TaskSearchField* searchField() const { return m_searchField; }

    // Whether the list controller has hidden the total.
    bool totalHidden() const { return m_totalHidden; }
    void setTotalHidden(bool hidden);

private:
    QWidget* m_stack = nullptr;
    QWidget* m_total = nullptr;
    QLabel* m_totalLabel = nullptr;
    TotalWorkedTimeStackView* m_totalTime = nullptr;
    TaskSearchField* m_searchField = nullptr;
    bool m_totalHidden = false;
};
