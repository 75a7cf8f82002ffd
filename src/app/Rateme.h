#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class UserDefaults;

// Counts the program's uses (one a launch) and asks for a review at the eighth; then stays
// quiet until a build with a higher build number runs. The counter lives under
// "ratemeCounter" (0 once the review was asked for the current build), the build it was
// asked for under "pListBuild".
//
// Numbers are read by their leading whole number: a build "1.0.0" counts as build 1, a
// counter "5 uses" as 5. A counter that holds no number starts again at 1; a stored build
// that holds none counts as 0.
class Rateme {
public:
    static QString counterKey() { return QStringLiteral("ratemeCounter"); }
    static QString buildKey() { return QStringLiteral("pListBuild"); }

    // The leading whole number of a string ("1.0.0" gives 1, " -3x" gives -3), or a number's
    // whole part; none for anything else.
    static std::optional<qint64> wholeNumber(const QVariant& value);

    // Counts one use and asks for a review when due.
    void rateme();
    void rateme(UserDefaults& defaults);

    int numeroUtilizziPrimaDiChiedere() const { return m_numeroUtilizziPrimaDiChiedere; }

private:
    const int m_numeroUtilizziPrimaDiChiedere = 7;
};
