#pragma once

#include <QString>

// One text of the table in one language, with its tool tip ("" when it has none).
// Set once by the constructor and never changed.
class TextItem {
  public:
    TextItem(QString textID, QString languageID, QString text, QString tooltip);

    const QString& TextID() const { return mTextID; }
    const QString& LanguageID() const { return mLanguageID; }
    const QString& Text() const { return mText; }
    const QString& Tooltip() const { return mTooltip; }

  private:
    QString mTextID;
    QString mLanguageID;
    QString mText;
    QString mTooltip;
};
