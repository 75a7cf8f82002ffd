#pragma once

#include "kit/SelectionTagProvider.h"

#include <QPointer>
#include <QString>

class QComboBox;

// Lets a plain QComboBox answer as a SelectionTagProvider. An item's tag is its data under
// tagRole; an item without one has tag 0. The combo box is not owned; once it is gone the
// provider answers -1 and selects nothing.
class ComboBoxTagProvider : public SelectionTagProvider {
public:
    static constexpr int tagRole = Qt::UserRole;

    explicit ComboBoxTagProvider(QComboBox* comboBox);

    // Adds an item titled `title` carrying `tag`.
    static void addItem(QComboBox* comboBox, const QString& title, int tag);

    int selectedTag() const override;
    bool selectItemWithTag(int tag) override;

private:
    QPointer<QComboBox> m_comboBox;
};
