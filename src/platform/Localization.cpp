/*
 * Reads JSON string tables, chooses the language, looks keys up and fills printf-like
 * placeholders. A table is loaded on first use and then kept, so what addTable() merges in is seen
 * by later lookups. The language is worked out again on each lookup, from the override or else the
 * environment. formatted() does not touch the tables and works on whatever format text it is
 * given.
 */
#include "platform/Localization.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <limits>

namespace {
struct Entry {
    QString text;
    QString comment;
};
using Table = QHash<QString, Entry>;

QString g_override;

// Merges one file into `into`, replacing keys already there. Both failures return before the first
// insert, so a file that cannot be used leaves the table as it was.
QString readTable(const QString& path, Table& into)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read string table ") + path + QStringLiteral(": ")
            + file.errorString();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QStringLiteral("String table ") + path + QStringLiteral(" is not a JSON object: ")
            + error.errorString();
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QJsonValue v = it.value();
        // An entry is either an object or a bare string. A bare value of another type gives empty
        // text, because QJsonValue::toString() does not convert.
        if (v.isObject())
            into.insert(it.key(),
                { v.toObject().value(QStringLiteral("text")).toString(),
                    v.toObject().value(QStringLiteral("comment")).toString() });
        else
            into.insert(it.key(), { v.toString(), QString() });
    }
    return {};
}

Table loadTable(const QString& language)
{
    // Every file in :/strings/<language>/ adds to the table; each subsystem keeps its own.
    Table table;
    const QDir dir(QStringLiteral(":/strings/") + language);
    // Files are merged in name order, so for a key found in two of them the later name wins. A
    // file that fails is logged and the others still load.
    for (const QString& name :
        dir.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name)) {
        const QString error = readTable(dir.filePath(name), table);
        if (!error.isEmpty())
            logMessage(error);
    }
    return table;
}

QHash<QString, Table>& tables()
{
    static QHash<QString, Table> all;
    return all;
}

// The reference is good only until another language is loaded for the first time, since that
// insert may move the tables held in the outer hash. A language without files gets an empty table,
// which is kept as well.
Table& table(const QString& language)
{
    auto& all = tables();
    auto it = all.find(language);
    if (it == all.end())
        it = all.insert(language, loadTable(language));
    return *it;
}

// The language must be the whole locale or be followed by a separator: "it_IT.UTF-8" gives "it",
// while "ita" gives an empty string.
QString supported(const QString& locale)
{
    for (const QString& lang : Localization::languages())
        if (locale == lang || locale.startsWith(lang + QLatin1Char('_'))
            || locale.startsWith(lang + QLatin1Char('.'))
            || locale.startsWith(lang + QLatin1Char('@')))
            return lang;
    return {};
}

QString environmentLanguage()
{
    QString locale;
    // The first variable with a value decides, even if its locale has no table: LC_ALL="fr_FR"
    // with LANG="it_IT" ends in English unless LANGUAGE names a supported language.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = QString::fromLocal8Bit(value);
            break;
        }
    }
    // Tested before LANGUAGE is read, so with LANG="C.UTF-8" a LANGUAGE of "it" has no effect.
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX")
        || locale.startsWith(QLatin1String("C.")))
        return QStringLiteral("en");
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        // Unsupported items are passed over: "fr:it:en" gives "it".
        for (const QString& item :
            QString::fromLocal8Bit(list).split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (const QString lang = supported(item); !lang.isEmpty())
                return lang;
    }
    const QString lang = supported(locale);
    return lang.isEmpty() ? QStringLiteral("en") : lang;
}
} // namespace

namespace Localization {
QString language()
{
    return g_override.isEmpty() ? environmentLanguage() : g_override;
}
void setLanguage(const QString& lang)
{
    g_override = lang;
}
QStringList languages()
{
    return { QStringLiteral("en"), QStringLiteral("it") };
}

QString comment(const QString& key)
{
    const Table& en = table(QStringLiteral("en"));
    auto it = en.find(key);
    return it == en.end() ? QString() : it->comment;
}

QString addTable(const QString& language, const QString& jsonFile)
{
    // table() loads the language's own files first, so the added entries land on top and no later
    // load covers them.
    return readTable(jsonFile, table(language));
}
} // namespace Localization

QString localized(const QString& key, const QString&)
{
    const QString lang = Localization::language();
    const Table& own = table(lang);
    // An entry with empty text still counts as found; only a missing key goes on to the fallback.
    if (auto it = own.find(key); it != own.end())
        return it->text;
    if (lang != QLatin1String("en")) {
        const Table& en = table(QStringLiteral("en"));
        if (auto it = en.find(key); it != en.end())
            return it->text;
    }
    return key;
}

namespace {
bool isOneOf(QChar c, const char* set)
{
    for (const char* p = set; *p; ++p)
        if (c == QLatin1Char(*p))
            return true;
    return false;
}

qint64 integerOf(const QVariant& v)
{
    // Floating-point values are limited by hand because casting one outside the qint64 range is
    // undefined. NaN gives 0, 1e19 gives the largest qint64, and -2.7 loses its fraction and gives
    // -2.
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
        const double d = v.toDouble();
        if (!(d == d))
            return 0;
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    return v.toLongLong();
}

QString textOf(const QVariant& v)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 comes out as "0.3".
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Width and precision in reason: a table entry must not make a megabyte of blanks.
bool reasonable(const QString& flagsAndWidth)
{
    // Once the flags are gone, width and precision may have three digits each: "-08.3" leaves "8"
    // and "3" and passes, "1000" does not.
    QString digits = flagsAndWidth;
    while (!digits.isEmpty() && isOneOf(digits.front(), "-+ 0#"))
        digits.remove(0, 1);
    for (const QString& part : digits.split(QLatin1Char('.')))
        if (part.size() > 3)
            return false;
    return true;
}

// Pads `text` to `width` as printf does for strings.
QString padded(const QString& text, int width, bool left)
{
    // Width is a minimum, so longer text is returned whole.
    if (text.size() >= width)
        return text;
    const QString fill(width - text.size(), QLatin1Char(' '));
    return left ? text + fill : fill + text;
}
} // namespace

QString formatted(const QString& format, const QVariantList& args)
{
    QString out;
    out.reserve(format.size() + 16);
    // Counts only the placeholders without a position: "%2$@ %@" takes the second argument and
    // then the first.
    int next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out.append(c);
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        // Position: digits followed by '$'.
        int index = -1;
        // Digits are a position only if '$' follows. For "%2$d" j moves past the '$'; for "%12d" j
        // stays put and the same digits are read again as the width.
        qsizetype k = j;
        while (k < n && format.at(k).isDigit())
            ++k;
        if (k > j && k < n && format.at(k) == QLatin1Char('$')) {
            index = format.mid(j, k - j).toInt() - 1;
            j = k + 1;
        }
        const qsizetype specStart = j;
        while (j < n && isOneOf(format.at(j), "-+ 0#"))
            ++j;
        while (j < n && format.at(j).isDigit())
            ++j;
        if (j < n && format.at(j) == QLatin1Char('.')) {
            ++j;
            while (j < n && format.at(j).isDigit())
                ++j;
        }
        const QString flagsAndWidth = format.mid(specStart, j - specStart);
        // Length modifiers are skipped and left out of flagsAndWidth, as the integer branches
        // below put in their own.
        while (j < n && isOneOf(format.at(j), "lqhztjL"))
            ++j;
        // Only the '%' is written and i stays on it, so the next turns copy the rest as plain
        // text. `next` has not moved, so no argument is used up.
        if (j >= n || !isOneOf(format.at(j), "@dDiuUxXoOfFeEgGcsS") || !reasonable(flagsAndWidth)) {
            out.append(c); // not a placeholder: keep the text as it stands
            continue;
        }
        const QChar conv = format.at(j);
        const int argIndex = index >= 0 ? index : next++;
        const QVariant arg
            = argIndex >= 0 && argIndex < args.size() ? args.at(argIndex) : QVariant();
        const QByteArray flags = flagsAndWidth.toLatin1();
        if (isOneOf(conv, "@sS")) {
            // Width applies to text as in printf; precision cuts it.
            QString text = textOf(arg);
            const bool left = flags.startsWith('-');
            // Takes "%-8.3s" with "abcdef" apart: w becomes "8.3", the text is cut to "abc", w is
            // cut to "8", and five blanks follow the text.
            QByteArray w = flags;
            while (!w.isEmpty() && isOneOf(QLatin1Char(w.front()), "-+ 0#"))
                w.remove(0, 1);
            const int dot = w.indexOf('.');
            if (dot >= 0) {
                text.truncate(w.mid(dot + 1).toInt());
                w.truncate(dot);
            }
            out.append(padded(text, w.toInt(), left));
        } else if (isOneOf(conv, "dDi")) {
            // The "ll" matches the 64-bit argument whatever modifier the format had: "%02d" with 7
            // is run as "%02lld" and gives "07".
            out.append(QString::asprintf(QByteArray("%" + flags + "lld").constData(),
                static_cast<long long>(integerOf(arg))));
        } else if (isOneOf(conv, "uUxXoO")) {
            // 'U' and 'O' are not standard printf conversions and become lower case; 'X' keeps its
            // case, which selects the upper-case digits. A negative value shows its 64-bit
            // pattern, so -1 under "%x" gives sixteen f's.
            const char spec = conv == QLatin1Char('U') || conv == QLatin1Char('u') ? 'u'
                : conv == QLatin1Char('O') || conv == QLatin1Char('o')             ? 'o'
                                                                       : conv.toLatin1();
            out.append(QString::asprintf(QByteArray("%" + flags + "ll" + spec).constData(),
                static_cast<unsigned long long>(integerOf(arg))));
        } else if (conv == QLatin1Char('c')) {
            out.append(QChar(static_cast<char16_t>(integerOf(arg))));
        } else {
            out.append(QString::asprintf(
                QByteArray("%" + flags + conv.toLatin1()).constData(), arg.toDouble()));
        }
        // Leaves i on the conversion character; the loop's own step moves past it.
        i = j;
    }
    return out;
}
