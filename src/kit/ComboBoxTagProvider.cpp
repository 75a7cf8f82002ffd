/*
 * Tags travel as item data: QComboBox::addItem() stores its user data under Qt::UserRole, the
 * value of tagRole, which is where both lookups read.
 */
#include "kit/ComboBoxTagProvider.h"

#include <QComboBox>

ComboBoxTagProvider::ComboBoxTagProvider(QComboBox* comboBox)
    : m_comboBox(comboBox)
{
}

void ComboBoxTagProvider::addItem(QComboBox* comboBox, const QString& title, int tag)
{
    comboBox->addItem(title, tag);
}

int ComboBoxTagProvider::selectedTag() const
{
    if (!m_comboBox || m_comboBox->currentIndex() < 0)
        return -1;
    return m_comboBox->currentData(tagRole).toInt();
}

bool ComboBoxTagProvider::selectItemWithTag(int tag)
{
    if (!m_comboBox)
        return false;
    for (int i = 0; i < m_comboBox->count(); ++i) {
        // The first match wins when tags repeat.
        if (m_comboBox->itemData(i, tagRole).toInt() == tag) {
            m_comboBox->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}
