#include "ui/common/QtTranslations.h"

#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "services/wsUserService.h"
#include "settings/SharedPreferences.h"
#include "support/LocalClientFixture.h"
#include "ui/common/QtFileChooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

// Qt's own dialogs speak the program's text language: the real folder chooser and Qt's
// standard buttons, from start-up on and after the language changes with the customer.
namespace {

struct QtTexts {
    QStringList labels; // the folder chooser's own labels, top to bottom
    QString yes;        // a standard button
    QString cancel;
};

// Opens the program's folder chooser (no labels of its own), reads it, and cancels it.
QtTexts Shown()
{
    QtTexts texts;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts.labels << label->text();
        dialog->reject();
    });
    QtFileChooser chooser;
    EXPECT_TRUE(chooser.ChooseFolder({QStringLiteral("Ordnerauswahl"), {}, {}, {}}).isEmpty());
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
    texts.yes = box.button(QDialogButtonBox::Yes)->text();
    texts.cancel = box.button(QDialogButtonBox::Cancel)->text();
    return texts;
}

class QtTranslationsTest : public LocalClientFixture {
  protected:
    void TearDown() override
    {
        QtTranslations::Stop();
        LocalClientFixture::TearDown();
    }
    void LogInAs(const char* uid)
    {
        const QString userID = WebServices::UserService()->Login(QLatin1String(uid), kPassword);
        ASSERT_TRUE(Globals::Customers()->LoadCustomersByUserID(userID)) << uid;
    }
};

const QStringList kGerman = {QStringLiteral("Suchen in:"), QStringLiteral("Verzeichnis:")};
const QStringList kPortuguese = {QStringLiteral("Procurar em:"), QStringLiteral("Pasta:")};
const QStringList kEnglish = {QStringLiteral("Look in:"), QStringLiteral("Directory:")};

TEST_F(QtTranslationsTest, QtsDialogsFollowTheTextLanguageFromStartUpOn)
{
    // Before any login the stored language holds.
    SharedPreferences().SetLanguageID(QStringLiteral("de-DE"));
    QtTranslations::FollowTextLanguage();
    EXPECT_EQ(QtTranslations::Loaded(), QStringLiteral("de-DE"));
    QtTexts texts = Shown();
    EXPECT_EQ(texts.labels.mid(0, 2), kGerman);
    EXPECT_EQ(texts.yes, QStringLiteral("&Ja"));
    EXPECT_EQ(texts.cancel, QStringLiteral("Abbrechen"));

    // The login sets a Portuguese customer: Qt follows without being asked again.
    LogInAs("atlantico");
    texts = Shown();
    EXPECT_EQ(texts.labels.mid(0, 2), kPortuguese);
    EXPECT_EQ(texts.yes, QStringLiteral("&Sim"));
    EXPECT_EQ(texts.cancel, QStringLiteral("Cancelar"));

    // An English customer: Qt's own English, no translation left behind.
    LogInAs("harbor");
    EXPECT_EQ(QtTranslations::Loaded(), QString());
    texts = Shown();
    EXPECT_EQ(texts.labels.mid(0, 2), kEnglish);
    EXPECT_EQ(texts.yes, QStringLiteral("&Yes"));
    EXPECT_EQ(texts.cancel, QStringLiteral("Cancel"));
}

} // namespace
