#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The answers of every combo box that offers the recent descriptions (the task cells, the
// session editor, the activity log): its items are RecentTaskDescriptions::shared(), most
// recent first. An adopter answers its combo box's questions with these.
class DescriptionComboSource {
public:
    static constexpr int notFound = -1;

    virtual ~DescriptionComboSource() = default;

    // The list the answers come from; the shared recent descriptions unless overridden.
    virtual const QStringList& recentDescriptions() const;

    int numberOfItems() const { return int(recentDescriptions().size()); }
    // The i-th description; empty outside the list.
    QString objectValueOfItem(int index) const;
    // The first description equal to `string` (canonically equivalent texts are equal, case
    // counts); notFound when none is.
    int indexOfItem(const QString& string) const;
    // The first description, in list order, that begins with `typed` ignoring case and
    // diacritics; none when none does.
    std::optional<QString> completedString(const QString& typed) const;

    // Where, in `completion`, the part the user typed ends: the UTF-16 position after the
    // shortest run of whole characters of `completion` that folds to `typed` (accents and
    // canonical forms can make the two differ in length). Past the end when none does.
    static int typedPrefixLength(const QString& completion, const QString& typed);
};
