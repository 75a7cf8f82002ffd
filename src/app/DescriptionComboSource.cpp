/*
 * Answers a combo box's questions by scanning the list from recentDescriptions() in order, so the
 * earliest match wins. The list is fetched anew for each question, so an override of that one
 * method changes all the list answers.
 */
#include "app/DescriptionComboSource.h"

#include "platform/TextCompare.h"
#include "store/RecentTaskDescriptions.h"

#include <QTextBoundaryFinder>

const QStringList& DescriptionComboSource::recentDescriptions() const
{
    return RecentTaskDescriptions::shared().descriptions();
}

QString DescriptionComboSource::objectValueOfItem(int index) const
{
    const QStringList& list = recentDescriptions();
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

int DescriptionComboSource::indexOfItem(const QString& string) const
{
    const QStringList& list = recentDescriptions();
    for (int i = 0; i < list.size(); ++i) {
        if (TextCompare::canonicallyEqual(list.at(i), string))
            return i;
    }
    return notFound;
}

std::optional<QString> DescriptionComboSource::completedString(const QString& typed) const
{
    for (const QString& description : recentDescriptions()) {
        if (TextCompare::beginsWithCD(description, typed))
            return description;
    }
    return std::nullopt;
}

// Compares folded lengths, not contents, so `completion` must already be known to begin with
// `typed`. With "ec" typed and "Éclair" completed, the folded prefixes have lengths 1, then 2,
// giving 2; if the É is stored as two code units, the result is 3.
int DescriptionComboSource::typedPrefixLength(const QString& completion, const QString& typed)
{
    const QString target = TextCompare::folded(typed);
    if (target.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, completion);
    while (finder.toNextBoundary() != -1) {
        const int position = int(finder.position());
        if (TextCompare::folded(completion.left(position)).size() >= target.size())
            return position;
    }
    return int(completion.size());
}
