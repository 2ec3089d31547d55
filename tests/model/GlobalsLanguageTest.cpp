/*
 * Checks which language the program uses and when that choice is written to the preferences file.
 * A forced language comes first, then a supported language of the logged-in customer, then the
 * stored one. The tests write a preferences file, drop the shared preferences so that it is read
 * afresh, log a customer in where needed, and compare the file before and after the lookup. The
 * last tests cover the in-house seller check and the replace question.
 */
#include "support/GlobalsFixture.h"

#include "common/Globals.h"
#include "model/BaseCustomerRules.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

namespace {

using GlobalsLanguage = GlobalsFixture;

// Before any login: these run first in this program, while no base customer exists.
TEST_F(GlobalsLanguage, BeforeLogin)
{
    // Stops the test at once if a customer is present, since the expectations below hold only
    // without one. A test that logs in must therefore not be placed before this one.
    ASSERT_TRUE(NobodyLoggedIn());
    EXPECT_EQ(Globals::LanguageID(), QStringLiteral("en-US"));
    EXPECT_FALSE(FileExists()) << "reading the language writes nothing";
    EXPECT_FALSE(Globals::IsOrvenwaldSaller());

    struct Case {
        const char* override_;
        const char* expected;
    };
    // German and English are forced in any letter case and beat the stored pt-PT. "Portuguese" is
    // not a forcing value: like "Auto" it falls through to the stored language, which happens to
    // be pt-PT here.
    const Case cases[] = {
        {"gErMaN", "de-DE"}, {"ENGLISH", "en-US"}, {"Portuguese", "pt-PT"}, {"Auto", "pt-PT"}};
    for (const auto& c : cases) {
        WritePreferences({{"OverrideLanguageID", c.override_}, {"LanguageID", "pt-PT"}});
        SetSharedPreferences(nullptr);
        EXPECT_EQ(Globals::LanguageID(), QString::fromLatin1(c.expected)) << c.override_;
    }
}

TEST_F(GlobalsLanguage, ForcedLanguageWinsOverTheCustomer)
{
    struct Case {
        const char* override_;
        const char* customer;
        const char* expected;
    };
    // The last row proves that "Portuguese" forces nothing, because the customer's de-DE is used.
    const Case cases[] = {
        {"German", "pt-PT", "de-DE"}, {"english", "de-DE", "en-US"}, {"Portuguese", "de-DE", "de-DE"}};
    for (const auto& c : cases) {
        WritePreferences({{"OverrideLanguageID", c.override_}, {"LanguageID", "pt-PT"}});
        SetSharedPreferences(nullptr);
        LogIn(QString::fromLatin1(c.customer));
        // That row is left out of the file comparison, since using the customer's language
        // replaces the stored pt-PT.
        const bool forced = QString::fromLatin1(c.override_) != QLatin1String("Portuguese");
        // Taken after the login, so that only a write made by the lookup itself can show up as a
        // difference.
        const QByteArray before = FileBytes();
        EXPECT_EQ(Globals::LanguageID(), QString::fromLatin1(c.expected)) << c.override_;
        if (forced) {
            EXPECT_EQ(FileBytes(), before) << "a forced language stores nothing";
        }
    }
}

TEST_F(GlobalsLanguage, CustomerLanguageIsUsedAndRemembered)
{
    // The user name is there to show that storing the language leaves other preferences alone.
    WritePreferences({{"LanguageID", "en-US"}, {"UserName", "anna"}});
    LogIn(QStringLiteral("pt-PT"));
    EXPECT_EQ(Globals::LanguageID(), QStringLiteral("pt-PT"));
    EXPECT_EQ(StoredPreferences().value("LanguageID").toString(), QStringLiteral("pt-PT"));
    EXPECT_EQ(StoredPreferences().value("UserName").toString(), QStringLiteral("anna"));

    // Once remembered, further lookups write nothing.
    QFile::remove(file);
    // With the file removed, a needless write would be noticed because it would create the file
    // again.
    EXPECT_EQ(Globals::LanguageID(), QStringLiteral("pt-PT"));
    EXPECT_EQ(Globals::TextItems().GetText(QStringLiteral("Label_FileQuit")), QStringLiteral("Sair"));
    EXPECT_FALSE(FileExists());
}

TEST_F(GlobalsLanguage, CustomerCodeInAnotherCaseIsTheSameLanguage)
{
    WritePreferences({{"LanguageID", "de-DE"}});
    const QByteArray before = FileBytes();
    // The code is matched without regard to case, and the result is the program's own spelling. It
    // equals the stored value, so nothing is written.
    LogIn(QStringLiteral("DE-de"));
    EXPECT_EQ(Globals::LanguageID(), QStringLiteral("de-DE"));
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(GlobalsLanguage, UnsupportedCustomerLanguageKeepsTheStoredOne)
{
    // Only a complete supported code counts. "pt" and "en-GB" are not mapped to pt-PT or en-US;
    // they leave the stored language in force and the file untouched.
    for (const char* code : {"", "fr-FR", "pt", "en-GB"}) {
        WritePreferences({{"LanguageID", "de-DE"}});
        SetSharedPreferences(nullptr);
        const QByteArray before = FileBytes();
        LogIn(QString::fromLatin1(code));
        EXPECT_EQ(Globals::LanguageID(), QStringLiteral("de-DE")) << code;
        EXPECT_EQ(FileBytes(), before) << code;
        // Texts stay readable rather than showing bare keys.
        EXPECT_EQ(Globals::TextItems().GetText(QStringLiteral("Label_FileQuit")), QStringLiteral("Beenden"))
            << code;
    }
}

TEST_F(GlobalsLanguage, InHouseSeller)
{
    // The upper-case form shows that the seller identifier is compared without regard to case.
    LogIn(QStringLiteral("de-DE"), Globals::kOrvenwaldSallerID.toUpper());
    EXPECT_TRUE(Globals::IsOrvenwaldSaller());

    LogIn(QStringLiteral("de-DE"), QStringLiteral("11111111-2222-3333-4444-555555555555"));
    EXPECT_FALSE(Globals::IsOrvenwaldSaller());

    // This preference switches the recognition off: even the matching seller identifier then gives
    // false.
    WritePreferences({{"OverrideIsOrvenwald", "true"}});
    SetSharedPreferences(nullptr);
    LogIn(QStringLiteral("de-DE"), Globals::kOrvenwaldSallerID);
    EXPECT_FALSE(Globals::IsOrvenwaldSaller());
}

TEST_F(GlobalsLanguage, ReplaceQuestionInTheCurrentLanguage)
{
    WritePreferences({{"LanguageID", "de-DE"}});
    // Answers are button indexes in the order of the questions. Only 0, the replace button, gives
    // true; 1 is cancel, and -1, which matches no button, also means do not replace.
    dialogs.answers = {0, 1, -1};
    EXPECT_TRUE(Globals::ReplaceFileMsgBox(QStringLiteral("Upload"), QStringLiteral("a.jpg exists")));
    EXPECT_FALSE(Globals::ReplaceFileMsgBox(QStringLiteral("Download"), QStringLiteral("b.jpg exists")));
    EXPECT_FALSE(Globals::ReplaceFileMsgBox(QStringLiteral("Download"), QStringLiteral("c.jpg exists")));

    ASSERT_EQ(dialogs.shown.size(), 3);
    const MessageBoxRequest& first = dialogs.shown.first();
    EXPECT_EQ(first.icon, MessageBoxRequest::Icon::Warning);
    EXPECT_EQ(first.title, QStringLiteral("Upload"));
    EXPECT_EQ(first.text, QStringLiteral("a.jpg exists"));
    EXPECT_EQ(first.buttons, (QStringList{QStringLiteral("Ersetzen"), QStringLiteral("Abbrechen")}));
    EXPECT_EQ(first.cancelButton, 1);
}

} // namespace
