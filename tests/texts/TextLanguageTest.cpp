/*
 * Checks which language a text lookup answers in, using the program's shared text table and shared
 * preferences. An installed provider names the language; without one the preferences decide, and
 * there an override goes before the stored language. Both tests change this shared state and then
 * look at the texts that come back, so the fixture puts the preferences back and the second test
 * also reinstalls the providers.
 */
#include "texts/TextLanguage.h"
#include "services/CoreInstallation.h"
#include "settings/SharedPreferences.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <gtest/gtest.h>

namespace {

// Puts the two language preferences back after a test that changes them.
class LanguagePreferences : public ::testing::Test {
  protected:
    // Runs before the test body, so TearDown has the untouched values to write back even when an
    // expectation failed.
    void SetUp() override
    {
        mOverride = SharedPreferences().OverrideLanguageID();
        mLanguage = SharedPreferences().LanguageID();
    }
    void TearDown() override
    {
        SharedPreferences().SetOverrideLanguageID(mOverride);
        SharedPreferences().SetLanguageID(mLanguage);
    }

  private:
    QString mOverride, mLanguage;
};

} // namespace

TEST_F(LanguagePreferences, LookupFollowsTheCurrentLanguageAtEveryCall)
{
    // One table serves all the lookups below, so a changed preference has to show without loading
    // it again.
    const TextDictionary& table = Globals::TextItems();
    Preferences& preferences = SharedPreferences();

    preferences.SetOverrideLanguageID(QStringLiteral("German"));
    EXPECT_EQ(table.GetText(QStringLiteral("label_delivery")), QStringLiteral("Lieferung:"));
    EXPECT_EQ(table.GetToolTip(QStringLiteral("Label_Back")), QStringLiteral("Zurück zur Jobliste"));

    preferences.SetOverrideLanguageID(QStringLiteral("english"));
    EXPECT_EQ(table.GetText(QStringLiteral("button_login")), QStringLiteral("Login"));
    // A missing tool tip gives an empty string, neither the key itself nor the German tip read
    // above.
    EXPECT_EQ(table.GetToolTip(QStringLiteral("Label_Back")), QString());

    // Without an override and before login, the stored language counts.
    preferences.SetOverrideLanguageID(QString());
    preferences.SetLanguageID(QStringLiteral("pt-PT"));
    EXPECT_EQ(table.GetText(QStringLiteral("Label_JobStatusNew")), QStringLiteral("novo"));

    // A language the table does not hold shows the bare keys and no tool tips.
    preferences.SetLanguageID(QStringLiteral("fr-FR"));
    EXPECT_EQ(table.GetText(QStringLiteral("Label_JobStatusNew")), QStringLiteral("Label_JobStatusNew"));
    EXPECT_EQ(table.GetToolTip(QStringLiteral("Label_Save")), QString());
    EXPECT_EQ(table.GetText(QString()), QString());
}

TEST_F(LanguagePreferences, LookupAsksTheInstalledProviderElseThePreferences)
{
    const TextDictionary& table = Globals::TextItems();
    Preferences& preferences = SharedPreferences();
    // Stays set while the provider answers: "novo" below shows that the provider goes before the
    // override.
    preferences.SetOverrideLanguageID(QStringLiteral("German"));

    // Whatever happens below, the test program's own providers come back afterwards.
    struct Restore {
        ~Restore() { CoreInstallation::Install(); }
    } restore;
    QString provided = QStringLiteral("pt-PT");
    int asked = 0;
    // Captures by reference, so assigning to provided switches the language without installing the
    // provider again.
    TextLanguage::SetProvider([&] {
        ++asked;
        return provided;
    });
    EXPECT_EQ(table.GetText(QStringLiteral("Label_JobStatusNew")), QStringLiteral("novo"));
    provided = QStringLiteral("en-US");
    EXPECT_EQ(table.GetText(QStringLiteral("button_login")), QStringLiteral("Login"));
    EXPECT_EQ(asked, 2) << "asked at every lookup, not once";
    EXPECT_EQ(table.GetText(QString()), QString());
    EXPECT_EQ(asked, 2) << "an empty key asks nothing";

    // Without a provider the preferences alone decide.
    TextLanguage::SetProvider({});
    EXPECT_EQ(table.GetText(QStringLiteral("label_delivery")), QStringLiteral("Lieferung:"));
    EXPECT_EQ(TextLanguage::ForcedLanguageID(), QStringLiteral("de-DE"));
    // "Auto" forces nothing: the forced identifier goes from "de-DE" to empty, and the stored
    // "pt-PT" becomes current.
    preferences.SetOverrideLanguageID(QStringLiteral("Auto"));
    preferences.SetLanguageID(QStringLiteral("pt-PT"));
    EXPECT_EQ(TextLanguage::ForcedLanguageID(), QString());
    EXPECT_EQ(TextLanguage::Current(), QStringLiteral("pt-PT"));
}
