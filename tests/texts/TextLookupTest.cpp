/*
 * Checks how texts are looked up by key and language code in the program's shared text table, and
 * what comes back when the table lacks something. Table() hands out the one table kept by Globals,
 * and the tests only read it, so they need no order. GetText() answers a missing key with the key
 * itself, while GetToolTip() answers with an empty string. The last test covers ForDisplay(),
 * which turns line ends into newlines.
 */
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <gtest/gtest.h>

namespace {

const TextDictionary& Table()
{
    return Globals::TextItems();
}

// None of these matches a table language: "de" is not widened to "de-DE", and the underscore in
// "en_US" is not read as a hyphen.
const QString kUnknownLanguages[] = {QString(), QStringLiteral("fr-FR"), QStringLiteral("de"),
                                     QStringLiteral("en_US")};

} // namespace

TEST(TextLookup, KeysAndLanguageCodesIgnoreLetterCase)
{
    struct Case {
        QString key, language, text;
    };
    const Case cases[] = {
        {"button_login", "en-US", "Login"},     {"BUTTON_LOGIN", "en-US", "Login"},
        {"button_Login", "de-DE", "Anmelden"},  {"label_delivery", "de-DE", "Lieferung:"},
        {"Label_JobStatusNew", "EN-us", "new"}, {"lAbEl_JoBsTaTuSnEw", "de-de", "neu"},
        {"label_from", "en-US", " of "},        {"LABEL_MO", "pt-pt", "Se"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Table().GetText(c.key, c.language), c.text) << qPrintable(c.key + c.language);
    EXPECT_EQ(Table().GetToolTip("BUTTON_login", "en-US"), "Please enter to login");
}

TEST(TextLookup, MissingKeyGivesTheKeyAsPassedAndNoToolTip)
{
    // The fallback hands the key back in the caller's letter case, although the search itself
    // ignores case.
    for (const QString& language : TextDictionary::Languages()) {
        EXPECT_EQ(Table().GetText("No_Such_KEY", language), "No_Such_KEY");
        EXPECT_EQ(Table().GetToolTip("No_Such_KEY", language), QString());
        // A key that exists only as part of another key is still missing.
        EXPECT_EQ(Table().GetText("Label_", language), "Label_");
    }
}

TEST(TextLookup, LanguageWithoutEntriesGivesKeysAndNoToolTips)
{
    for (const QString& language : kUnknownLanguages) {
        // Label_SearchStart has an empty text in the known languages, so getting its key back here
        // shows that no entry was found.
        for (const char* key : {"Label_Save", "button_Login", "Label_SearchStart"}) {
            EXPECT_EQ(Table().GetText(key, language), key) << qPrintable(language);
            EXPECT_EQ(Table().GetToolTip(key, language), QString()) << qPrintable(language);
        }
    }
}

TEST(TextLookup, EmptyKeyGivesEmptyTexts)
{
    QStringList languages = TextDictionary::Languages();
    for (const QString& language : kUnknownLanguages)
        languages.append(language);
    for (const QString& language : languages) {
        EXPECT_TRUE(Table().GetText(QString(), language).isEmpty());
        EXPECT_TRUE(Table().GetText(QStringLiteral(""), language).isEmpty());
        EXPECT_TRUE(Table().GetToolTip(QString(), language).isEmpty());
    }
}

// An entry with an empty text is still a hit. Qt treats a null and an empty QString as equal, so
// comparing with QString() accepts both.
TEST(TextLookup, EmptyTextIsReturnedNotTheKey)
{
    for (const QString& language : TextDictionary::Languages()) {
        EXPECT_EQ(Table().GetText("Label_SearchStart", language), QString());
        EXPECT_FALSE(Table().GetToolTip("Label_SearchStart", language).isEmpty());
    }
}

TEST(TextLookup, ToolTipRules)
{
    struct Case {
        QString key, language, tip;
    };
    // A tool tip is not borrowed from another language: Label_Back has a German one, yet en-US
    // gives an empty string.
    const Case cases[] = {
        {"Label_Save", "en-US", "Saving of any changements"},
        {"Label_Back", "en-US", ""}, // German-only tool tip
        {"Label_Back", "de-DE", "Zurück zur Jobliste"},
        {"Label_JobChecked", "en-US", ""}, // an entry without tool tip gives "", never the key
        {"Label_JobChecked", "de-DE", ""},
        {"Label_ProductionFinish", "pt-PT", ""},
        {"Label_Mo", "de-DE", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Table().GetToolTip(c.key, c.language), c.tip) << qPrintable(c.key + c.language);
}

TEST(TextLookup, PlaceholdersComeBackUnreplaced)
{
    EXPECT_EQ(Table().GetText("message_FileToBig", "en-US"),
              "\"{filename}\": Files larger then 900MB are unsupported.");
    EXPECT_TRUE(Table().GetText("message_FileExists", "de-DE").contains("{filename}"));
    EXPECT_TRUE(Table().GetText("message_FilePathToLong", "pt-PT").contains("{fileName}"));
}

TEST(TextLookup, SharedTableIsMadeOnceAndFilled)
{
    EXPECT_EQ(&Globals::TextItems(), &Globals::TextItems());
    EXPECT_GT(Globals::TextItems().Count(), 0);
}

TEST(TextDisplay, LineEndsBecomeNewlines)
{
    // In "a\r\r\nb" the first "\r" stands alone and the next two characters form one line end,
    // which gives two newlines, not three.
    const std::pair<QString, QString> cases[] = {
        {"a\r\nb", "a\nb"},     {"a\rb", "a\nb"},           {"a\nb", "a\nb"},
        {"a\r\r\nb", "a\n\nb"}, {"a\r\n\rb\r", "a\n\nb\n"}, {"", ""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(TextDictionary::ForDisplay(text), shown) << qPrintable(text);
    const QString info = TextDictionary::ForDisplay(Table().GetText("Label_RequestDeliverInfo", "pt-PT"));
    EXPECT_EQ(info.count(u'\n'), 1);
    EXPECT_FALSE(info.contains(u'\r'));
}
