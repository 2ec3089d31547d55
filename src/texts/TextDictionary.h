#pragma once

#include "texts/TextItem.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Every user-visible text by key and language. An entry is stored under the text key
// followed directly by the language code ("Label_Mo" + "de-DE" -> "Label_Mode-DE"), and
// entry keys compare without regard to letter case: callers ask for "button_login" and
// find "button_Login". The table is filled once from the built-in data and only read later.
class TextDictionary {
  public:
    // The language codes the table holds texts for: the one list of supported languages.
    static const QStringList& Languages();
    // The table's spelling of a supported code given in any letter case; "" for another.
    static QString SupportedLanguage(const QString& code);

    // Fills the table from the data compiled into the program.
    TextDictionary();

    // Text of `key` in the current language (TextLanguage::Current(), asked at every call):
    // "" for an empty key, the key itself when there is no entry. No other language is tried.
    QString GetText(const QString& key) const;
    // Tool tip of `key` in the current language: "" for an empty key, when there is no entry
    // and when the entry has no tool tip.
    QString GetToolTip(const QString& key) const;

    // The same lookups in a language given by the caller.
    QString GetText(const QString& key, const QString& languageID) const;
    QString GetToolTip(const QString& key, const QString& languageID) const;

    // The entry under an entry key (text key + language code, any case); nullptr if none.
    const TextItem* Item(const QString& entryKey) const;
    // Number of entries and their entry keys as stored.
    qsizetype Count() const { return mItems.size(); }
    QStringList Keys() const;

    // Texts keep the line ends they were written with: Windows line ends and, in one text,
    // a lone carriage return. Widgets want "\n"; windows pass a text through this before
    // showing it.
    static QString ForDisplay(const QString& text);

  private:
    void Store(const TextItem& item);
    void Load();

    QHash<QString, TextItem> mItems; // by case-folded entry key
};
