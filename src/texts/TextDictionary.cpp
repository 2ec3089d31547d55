/*
 * Loads the texts from a JSON resource into a hash and answers lookups from it. The constructor
 * registers the resource and runs Load, which splits each JSON element into one TextItem per
 * supported language and hands it to Store. Store and Item fold their keys the same way, which is
 * what makes lookups ignore letter case. The lookups without a language ask TextLanguage for the
 * current one and pass it to the overloads that take one.
 */
#include "texts/TextDictionary.h"

#include "texts/TextLanguage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {

const QString kTableResource = QStringLiteral(":/texts/TextTable.json");

QString FoldKey(const QString& entryKey)
{
    return entryKey.toCaseFolded();
}

} // namespace

const QStringList& TextDictionary::Languages()
{
    static const QStringList codes{QStringLiteral("de-DE"), QStringLiteral("en-US"), QStringLiteral("pt-PT")};
    return codes;
}

QString TextDictionary::SupportedLanguage(const QString& code)
{
    // Returns the list's own spelling, so "DE-de" gives "de-DE".
    for (const QString& known : Languages())
        if (code.compare(known, Qt::CaseInsensitive) == 0)
            return known;
    return QString();
}

TextDictionary::TextDictionary()
{
    // The core is a static library: make sure its resources are linked in and registered.
    Q_INIT_RESOURCE(texts);
    // Load opens a path inside those resources, so it has to come after their registration.
    Load();
}

void TextDictionary::Load()
{
    QFile file(kTableResource);
    // On this failure, as on damaged data below, the table stays empty and GetText answers with
    // the keys themselves.
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical("Text table missing from the program resources");
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        qCritical("Text table data is damaged: %s", qPrintable(error.errorString()));
        return;
    }
    // Each element: {"key": ..., "<language code>": {"text": ..., "tip": ...}, ...};
    // a missing "tip" means the text has no tool tip.
    const QJsonArray entries = document.array();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString key = entry.value(QLatin1String("key")).toString();
        if (key.isEmpty())
            continue;
        for (const QString& language : Languages()) {
            const QJsonValue texts = entry.value(language);
            // A language the entry lacks gives an undefined value here and is skipped, so its
            // lookup finds no entry.
            if (!texts.isObject())
                continue;
            const QJsonObject object = texts.toObject();
            // An object without "text" is still stored; GetText then gives "" rather than the key.
            Store(TextItem(key, language, object.value(QLatin1String("text")).toString(),
                           object.value(QLatin1String("tip")).toString()));
        }
    }
}

void TextDictionary::Store(const TextItem& item)
{
    // A later entry under an equal key replaces the earlier one.
    mItems.insert(FoldKey(item.TextID() + item.LanguageID()), item);
}

const TextItem* TextDictionary::Item(const QString& entryKey) const
{
    // The pointer returned leads into the hash itself and holds only while mItems is unchanged.
    const auto it = mItems.constFind(FoldKey(entryKey));
    return it == mItems.constEnd() ? nullptr : &it.value();
}

QStringList TextDictionary::Keys() const
{
    QStringList keys;
    keys.reserve(mItems.size());
    for (const TextItem& item : mItems)
        keys.append(item.TextID() + item.LanguageID());
    return keys;
}

QString TextDictionary::GetText(const QString& key) const
{
    if (key.isEmpty())
        return QString();
    return GetText(key, TextLanguage::Current());
}

QString TextDictionary::GetToolTip(const QString& key) const
{
    if (key.isEmpty())
        return QString();
    return GetToolTip(key, TextLanguage::Current());
}

QString TextDictionary::GetText(const QString& key, const QString& languageID) const
{
    if (key.isEmpty())
        return QString();
    const TextItem* item = Item(key + languageID);
    return item ? item->Text() : key;
}

QString TextDictionary::GetToolTip(const QString& key, const QString& languageID) const
{
    if (key.isEmpty())
        return QString();
    const TextItem* item = Item(key + languageID);
    return item ? item->Tooltip() : QString();
}

QString TextDictionary::ForDisplay(const QString& text)
{
    QString shown = text;
    // Pairs go first: replacing single returns beforehand would turn "\r\n" into "\n\n", a doubled
    // line break.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}
