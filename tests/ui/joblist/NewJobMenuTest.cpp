/*
 * Clicks the job list's button for a new job and follows each menu choice to the signal the panel
 * raises for it. A test scripts the fake menu and, where a dialog follows, the fake chooser before
 * the click; the yes/no question then decides whether the choice goes on. Signal spies, the
 * question counter and the chooser's record of dialogs show how far a choice got. An empty order
 * ends in ShowOrderDetail, chosen images or a folder in JobWizzard.
 */
#include "JobListFixture.h"

#include "support/FakeFileChooser.h"
#include "support/FakePopupMenu.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class NewJobMenu : public JobListFixture {
  protected:
    void SetUp() override
    {
        JobListFixture::SetUp();
        // Reads the answer member at each call, so a test can switch it to false after the login.
        JobListPanel::SetNewJobQuestion([this] {
            ++questions;
            return answer;
        });
        LogInAs("bergmann");
    }
    void TearDown() override
    {
        // The installed question captures this fixture, so it must be gone before the fixture is
        // destroyed.
        JobListPanel::SetNewJobQuestion({});
        JobListFixture::TearDown();
    }
    static QString Text(const char* key) { return Globals::TextItems().GetText(QString::fromLatin1(key)); }
    void Choose(const char* key)
    {
        // The caption is set before the click because the tests check the outcome right after it,
        // without waiting.
        menu.ChooseCaption(Text(key));
        QTest::mouseClick(Panel()->pbNew(), Qt::LeftButton);
    }
    QString MakeFile(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    }
    static QStringList Paths(const QSignalSpy& spy, int i)
    {
        QStringList out;
        // The signal's first argument carries the whole selection as one list, so one emission can
        // hold several paths.
        for (const QFileInfo& info : spy.at(i).at(0).value<QList<QFileInfo>>())
            out << info.filePath();
        return out;
    }

    FakePopupMenu menu;
    FakeFileChooser chooser;
    QTemporaryDir dir;
    int questions = 0;
    bool answer = true;
};

TEST_F(NewJobMenu, TheMenuOpensBelowTheButtonAndDismissingItDoesNothing)
{
    QSignalSpy wizard(Panel(), &JobListPanel::JobWizzard);
    QSignalSpy detail(Panel(), &JobListPanel::ShowOrderDetail);
    menu.Dismiss();
    QTest::mouseClick(Panel()->pbNew(), Qt::LeftButton);
    ASSERT_EQ(menu.calls.size(), 1);
    EXPECT_EQ(menu.calls[0].captions, QStringList({Text("Label_NewJob"), "-", Text("Label_SelectImages"),
                                                   Text("Label_SelectFolder")}));
    // The button's place inside the window plus the window's own position gives screen
    // coordinates: a window at y 50 and a button at y 40 put the menu at 50 + 40 + 25 = 115.
    const QPoint button = Panel()->pbNew()->mapTo(Window(), QPoint(0, 0));
    EXPECT_EQ(menu.calls[0].x, Window()->geometry().x() + button.x());
    EXPECT_EQ(menu.calls[0].y, Window()->geometry().y() + button.y() + 25);
    EXPECT_EQ(questions, 0) << "no question without a choice";
    EXPECT_TRUE(wizard.isEmpty());
    EXPECT_TRUE(detail.isEmpty());
}

TEST_F(NewJobMenu, ACancelledQuestionOpensNoDialogAndRaisesNothing)
{
    QSignalSpy wizard(Panel(), &JobListPanel::JobWizzard);
    QSignalSpy detail(Panel(), &JobListPanel::ShowOrderDetail);
    answer = false;
    // Both dialogs have an answer ready, so silence here comes from the refused question and not
    // from a cancelled dialog.
    chooser.files = {MakeFile("a.jpg")};
    chooser.folder = dir.path();
    for (const char* key : {"Label_NewJob", "Label_SelectImages", "Label_SelectFolder"})
        Choose(key);
    EXPECT_EQ(questions, 3);
    EXPECT_TRUE(chooser.asked.isEmpty());
    EXPECT_TRUE(wizard.isEmpty());
    EXPECT_TRUE(detail.isEmpty());
}

TEST_F(NewJobMenu, ANewEmptyOrderGoesToTheDetailPage)
{
    QSignalSpy detail(Panel(), &JobListPanel::ShowOrderDetail);
    Choose("Label_NewJob");
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(detail.size(), 1);
    const OrderPtr order = detail[0][0].value<OrderPtr>();
    ASSERT_NE(order, nullptr);
    EXPECT_FALSE(order->IsPersistend()) << "saved later from the detail page";
    EXPECT_EQ(Window()->ppOrderView()->currentIndex(), 1);
    // The page must hold the very object the signal carried, as the order is not saved yet.
    EXPECT_EQ(Window()->OrderDetailPanel1()->Order(), order);
}

TEST_F(NewJobMenu, ChosenImagesGoToTheJobWizardInTheDialogsOrder)
{
    QSignalSpy wizard(Panel(), &JobListPanel::JobWizzard);
    // No files are set in the chooser yet, which counts as a cancelled dialog.
    Choose("Label_SelectImages");
    EXPECT_TRUE(wizard.isEmpty()) << "cancelled dialog";
    ASSERT_EQ(chooser.asked.size(), 1);
    EXPECT_EQ(chooser.asked[0].title, QStringLiteral("Job-Wizzard"));
    EXPECT_EQ(chooser.asked[0].prompt, Text("Label_ChooseImagesforProcessing"));
    EXPECT_EQ(chooser.asked[0].actionLabel, Text("Label_Select"));
    EXPECT_EQ(chooser.asked[0].cancelLabel, Text("Label_Cancel"));

    // The names are deliberately out of alphabetical order, so sorting them on the way would fail
    // the comparison.
    chooser.files = {MakeFile("c.jpg"), MakeFile("a.tif"), MakeFile("b.png")};
    Choose("Label_SelectImages");
    ASSERT_EQ(wizard.size(), 1);
    EXPECT_EQ(Paths(wizard, 0), chooser.files);
}

TEST_F(NewJobMenu, AChosenFolderGoesToTheJobWizardAlone)
{
    QSignalSpy wizard(Panel(), &JobListPanel::JobWizzard);
    Choose("Label_SelectFolder");
    EXPECT_TRUE(wizard.isEmpty()) << "cancelled dialog";
    ASSERT_EQ(chooser.asked.size(), 1);
    EXPECT_EQ(chooser.asked[0].prompt, Text("Label_ChooseFolderforProcessing"));

    // The file exists on disk, so it is turned down for its kind and not for being missing.
    chooser.folder = MakeFile("not-a-folder.jpg");
    Choose("Label_SelectFolder");
    EXPECT_TRUE(wizard.isEmpty()) << "a file is not a folder";

    ASSERT_TRUE(QDir(dir.path()).mkdir("shoot"));
    chooser.folder = dir.filePath("shoot");
    Choose("Label_SelectFolder");
    // The spy has run since the start, so one emission covers all three attempts.
    ASSERT_EQ(wizard.size(), 1);
    EXPECT_EQ(Paths(wizard, 0), QStringList({chooser.folder}));
}

} // namespace
