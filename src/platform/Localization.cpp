#include "platform/Localization.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cstdlib>

namespace {
QString g_override;

QHash<QString, QString> loadTable(const QString& language)
{
    // Every file in :/strings/<language>/ adds to the table; each subsystem keeps its own.
    QHash<QString, QString> table;
    const QDir dir(QStringLiteral(":/strings/") + language);
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const QJsonValue v = it.value();
            table.insert(it.key(), v.isObject()
                                       ? v.toObject().value(QStringLiteral("text")).toString()
                                       : v.toString());
        }
    }
    return table;
}

const QHash<QString, QString>& table(const QString& language)
{
    static QHash<QString, QHash<QString, QString>> tables;
    auto it = tables.find(language);
    if (it == tables.end())
        it = tables.insert(language, loadTable(language));
    return *it;
}

QString environmentLanguage()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            const QString v = QString::fromLatin1(value);
            if (v.startsWith(QLatin1String("it")))
                return QStringLiteral("it");
            return QStringLiteral("en");
        }
    }
    return QStringLiteral("en");
}
}  // namespace

namespace Localization {
QString language() { return g_override.isEmpty() ? environmentLanguage() : g_override; }
void setLanguage(const QString& lang) { g_override = lang; }
}  // namespace Localization

QString localized(const QString& key, const QString&)
{
    const QString lang = Localization::language();
    const auto& own = table(lang);
    if (auto it = own.find(key); it != own.end())
        return *it;
    if (lang != QLatin1String("en")) {
        const auto& en = table(QStringLiteral("en"));
        if (auto it = en.find(key); it != en.end())
            return *it;
    }
    return key;
}

QString formatted(const QString& format, const QVariantList& args)
{
    QString out;
    out.reserve(format.size() + 16);
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out.append(c);
            continue;
        }
        qsizetype j = i + 1;
        if (format.at(j) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            i = j;
            continue;
        }
        int index = -1;
        qsizetype k = j;
        while (k < format.size() && format.at(k).isDigit())
            ++k;
        if (k > j && k < format.size() && format.at(k) == QLatin1Char('$')) {
            index = format.mid(j, k - j).toInt() - 1;
            j = k + 1;
        }
        while (j < format.size() && (format.at(j) == QLatin1Char('l') || format.at(j) == QLatin1Char('q')))
            ++j;
        if (j >= format.size()) {
            out.append(format.mid(i));
            break;
        }
        const QChar spec = format.at(j);
        if (QStringLiteral("@dDiuUfgs").contains(spec)) {
            const int argIndex = index >= 0 ? index : next++;
            const QVariant arg = argIndex < args.size() ? args.at(argIndex) : QVariant();
            if (spec == QLatin1Char('d') || spec == QLatin1Char('i') || spec == QLatin1Char('D') ||
                spec == QLatin1Char('u') || spec == QLatin1Char('U'))
                out.append(QString::number(arg.toLongLong()));
            else if (spec == QLatin1Char('f') || spec == QLatin1Char('g'))
                out.append(QString::number(arg.toDouble()));
            else
                out.append(arg.toString());
            i = j;
        } else {
            out.append(c);
        }
    }
    return out;
}
