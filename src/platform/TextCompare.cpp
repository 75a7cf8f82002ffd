/*
 * Reduces texts to a common form before comparing them. The search tests fold both sides to
 * caseless, markless text, while canonicalCompare() keeps case and marks and only evens out
 * different encodings of the same character.
 */
#include "platform/TextCompare.h"

#include <QList>

namespace TextCompare {

namespace {
// Decomposing comes first so that a precomposed é (U+00E9) splits into e and U+0301, and the mark
// can be dropped alone.
QString withoutMarks(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        char32_t ucs = decomposed[i].unicode();
        qsizetype units = 1;
        if (decomposed[i].isHighSurrogate() && i + 1 < decomposed.size()
            && decomposed[i + 1].isLowSurrogate()) {
            ucs = QChar::surrogateToUcs4(decomposed[i], decomposed[i + 1]);
            units = 2;
        }
        const auto category = QChar::category(ucs);
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            out += QStringView(decomposed).mid(i, units);
        // Together with the loop's own step this skips the low half of a surrogate pair.
        i += units - 1;
    }
    return out;
}
} // namespace

QString folded(const QString& text)
{
    // Folding can bring new combining marks (U+0130 folds to i and a dot), so strip twice.
    return withoutMarks(withoutMarks(text).toCaseFolded());
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    return canonicalCompare(a, b) == 0;
}

int canonicalCompare(const QString& a, const QString& b)
{
    // Code points are compared because UTF-16 units sort differently: U+1F600 starts with unit
    // D83D, below U+FF5E, yet is the larger code point.
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

bool beginsWithCD(const QString& text, const QString& prefix)
{
    return folded(text).startsWith(folded(prefix));
}

bool containsCD(const QString& text, const QString& part)
{
    return folded(text).contains(folded(part));
}

} // namespace TextCompare
