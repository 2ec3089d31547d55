// Every file browser action whose file service call can fail, against every way the call can
// end: no service, a dropped connection, a connection closed with no answer at all, a gateway's
// 503, a page that is not SOAP, a SOAP fault with HTTP 200 and with 500. A failed check is never
// taken as "no": nothing is asked, sent, made, renamed or replaced on a guess. Each row reads the
// message as the user does (the words, written out here, and the icon) and checks that the
// service's folder is as it was.

#include "ui/joblist/JobListFixture.h"

#include "common/AppFlags.h"
#include "services/WebServices.h"
#include "support/FakeFileChooser.h"
#include "support/FakeMessageDialog.h"
#include "support/FakePopupMenu.h"
#include "support/LoopbackPort.h"
#include "support/QStringPrinter.h"
#include "support/TransferWindowDriver.h"
#include "support/WithFileService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/filebrowser/TreeView_Node.h"
#include "ui/orderdetail/CallFailureWays.h"
#include "ui/orderdetail/FileBrowserPanel.h"
#include "ui/orderdetail/OrderDetailPanel.h"
#include "ui/transfer/FormTransferProcess.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kFolder = QStringLiteral("NEW\\4701\\4701_BFG");

class FileBrowserFailures : public WithFileService<JobListFixture> {
  protected:
    void SetUp() override
    {
        WithFileService<JobListFixture>::SetUp();
        closedPort = vt::test::FreeLoopbackPort();
        ASSERT_NE(closedPort, 0);
        base = WebServices::WebServiceBaseURL();
        // The NEW folder of 4701: Sub (c.jpg), a.jpg (2,300 bytes).
        WithData([](FakeData& d) {
            d.Remove(kBergmann, kFolder);
            d.MakeFolder(kBergmann, kFolder + "\\Sub");
            d.AddFile(kBergmann, kFolder + "\\a.jpg", 2300);
            d.AddFile(kBergmann, kFolder + "\\Sub\\c.jpg", 300);
        });
        LogInAs(QStringLiteral("bergmann"));
    }
    void TearDown() override
    {
        WebServices::SetWebServiceBaseURL(base);
        WithFileService<JobListFixture>::TearDown();
    }

    // The chosen file service call answers so, each time, until Restore.
    void AnswerWith(CallFailure answer, const char* action)
    {
        if (answer == CallFailure::NoService) {
            WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
            return;
        }
        FakeInjection i = InjectionOf(answer);
        i.action = QLatin1String(action);
        Service().Inject(i);
    }
    // The check whether an uploaded folder is on the server after it was made answers so; the
    // check before it is answered as the service answers it.
    void AnswerTheCheckAfterIt(FakeInjection answer)
    {
        answer.action = QStringLiteral("FileExists");
        answer.skip = 1;
        Service().Inject(answer);
    }
    void Restore()
    {
        Service().ClearInjections();
        WebServices::SetWebServiceBaseURL(base);
    }

    QString Cause(CallFailure answer) const { return CauseOf(answer, closedPort); }

    // The one message shown: its words and the warning icon.
    static void ExpectTold(const FakeMessageDialog& messages, const QString& expected)
    {
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, expected);
        EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
    }

    void OpenOrder()
    {
        const int row = RowOf(QStringLiteral("4701"));
        ASSERT_GE(row, 0);
        Window()->JobListPanel1_ShowOrderDetail(List()->RowOrder(row));
        Service().ClearLog();
    }
    FileBrowserPanel* Browser() { return Window()->OrderDetailPanel1()->FileBrowserPanel1(); }
    TreeView_ListBox* Tree() { return Browser()->fileBrowser(); }
    void Press(int index) { QTest::mouseClick(Browser()->pbControl(index), Qt::LeftButton); }
    QStringList Rows()
    {
        QStringList names;
        for (qint64 r = 0; r < Tree()->RowCount(); ++r)
            names << Tree()->GetNodeAtRow(r)->GetName();
        return names;
    }
    QPoint PointOf(const QString& name)
    {
        for (qint64 r = 0; r < Tree()->RowCount(); ++r)
            if (Tree()->GetNodeAtRow(r)->GetName() == name)
                return Tree()->NameCellRect(Tree()->GetNodeAtRow(r)).center();
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }
    void ClickRow(const QString& name, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, modifiers, PointOf(name));
    }

    // The service's folder as a list of "path size", below the order's folder.
    QStringList Held()
    {
        QStringList out;
        WithData([&](FakeData& d) {
            for (const char* path :
                 {"\\a.jpg", "\\Sub", "\\Sub\\c.jpg", "\\Neuer Ordner", "\\Neuer Ordner2", "\\b.jpg",
                  "\\Shoot", "\\Shoot\\1.jpg", "\\Shoes", "\\Shoes\\c.jpg"}) {
                const auto entry = d.Entry(kBergmann, kFolder + QLatin1String(path));
                if (entry)
                    out << QLatin1String(path) + QLatin1Char(' ') + QString::number(entry->size);
            }
        });
        return out;
    }
    // Opens the row's name for a rename in place (a double-click) and types the new name.
    void TypeNewName(const QString& row, const QString& name)
    {
        ClickRow(row);
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, PointOf(row));
        QLineEdit* editor = Browser()->RenameEditor();
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, name);
    }
    QStringList Selected()
    {
        QStringList names;
        for (const TreeView_NodePtr& node : Tree()->GetSelectedNodes())
            names << node->GetName();
        return names;
    }
    QList<bool> Enabled()
    {
        QList<bool> on;
        for (int i = 0; i < 4; ++i)
            on << Browser()->pbControl(i)->isEnabled();
        return on;
    }
    QString MakeFile(const QString& relative, qint64 size)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return path;
    }

    int closedPort = 0;
    QString base;
};

const QStringList kHeldBefore = {"\\a.jpg 2300", "\\Sub 0", "\\Sub\\c.jpg 300"};
const QString kFolderAsHeld =
    QStringLiteral("Der Ordner zeigt den Stand des Servers. Bitte versuchen Sie es erneut.");
// With no service at all, the read of the job before a change of its folder fails first.
const QString kJobNotRead = QStringLiteral("\nDer Auftrag ließ sich direkt vor der Änderung nicht vom Dienst "
                                           "lesen, daher wurde nichts gesendet. Bitte versuchen Sie es "
                                           "später erneut.");

// The check whether a file or folder of the upload is on the server fails: no replace question,
// nothing uploaded, the service's file as it was (2,300 bytes, not the local 3,000).
TEST_F(FileBrowserFailures, AnUploadWhoseCheckFails)
{
    OpenOrder();
    const QString file = MakeFile("a.jpg", 3000);
    MakeFile("Shoot/1.jpg", 3000);
    FakePopupMenu menu;
    FakeFileChooser chooser;
    TransferWindowDriver transfers({}, [](FormTransferProcess& w) {
        if (w.btnTransferAction()->text() == Globals::TextItems().GetText(QStringLiteral("Label_Finish")))
            QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
    });
    for (const bool folder : {false, true}) {
        for (const CallFailureWay& way : kCallFailureWays) {
            SCOPED_TRACE(std::string(folder ? "a folder, " : "a file, ") + way.what);
            FakeMessageDialog messages;
            chooser.files = folder ? QStringList() : QStringList{file};
            chooser.folder = folder ? dir.filePath("Shoot") : QString();
            menu.ChooseCaption(
                Globals::TextItems().GetText(QLatin1String(folder ? "Label_Folders" : "Label_Images")));
            AnswerWith(way.answer, "FileExists");
            Press(3);
            Restore();
            // A folder is made on the server while it is checked: the job is read before.
            if (folder && way.answer == CallFailure::NoService)
                ExpectTold(messages, Cause(way.answer) + kJobNotRead);
            else
                ExpectTold(messages, Cause(way.answer) + '\n' +
                                         QStringLiteral("Ob \"%1\" schon auf dem Server liegt, "
                                                        "ließ sich nicht prüfen.\nEs wurde "
                                                        "nichts hochgeladen oder ersetzt. Bitte "
                                                        "versuchen Sie es später erneut.")
                                             .arg(folder ? "Shoot" : "a.jpg"));
            EXPECT_EQ(transfers.shown, 0) << "nothing was sent";
            EXPECT_TRUE(Requests(QStringLiteral("CreateFolder")).isEmpty());
            EXPECT_EQ(Held(), kHeldBefore);
            EXPECT_FALSE(AppFlags::DisableAction());
        }
    }
}

// An uploaded folder's server folder cannot be made: nothing of it is uploaded, and the user
// reads why.
TEST_F(FileBrowserFailures, AnUploadedFolderThatCannotBeMade)
{
    OpenOrder();
    MakeFile("Shoot/1.jpg", 3000);
    FakePopupMenu menu;
    FakeFileChooser chooser;
    TransferWindowDriver transfers({}, [](FormTransferProcess& w) {
        if (w.btnTransferAction()->text() == Globals::TextItems().GetText(QStringLiteral("Label_Finish")))
            QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
    });
    chooser.folder = dir.filePath("Shoot");
    for (const CallFailureWay& way : kCallFailureWays) {
        if (way.answer == CallFailure::NoService)
            continue; // the check before it must go through
        SCOPED_TRACE(way.what);
        FakeMessageDialog messages;
        menu.ChooseCaption(Globals::TextItems().GetText(QStringLiteral("Label_Folders")));
        AnswerWith(way.answer, "CreateFolder");
        Press(3);
        Restore();
        ExpectTold(messages,
                   Cause(way.answer) + '\n' +
                       QStringLiteral("Der Ordner \"Shoot\" konnte auf dem Server nicht angelegt "
                                      "werden.\nEs wurde nichts hochgeladen. Bitte versuchen Sie es "
                                      "später erneut."));
        EXPECT_EQ(transfers.shown, 0) << "nothing was sent";
        EXPECT_EQ(Held(), kHeldBefore);
    }
    // The service made the folder and its answer was lost: the check after it finds the folder,
    // and its files go up into it. When that check fails too, whether the folder is there is not
    // known: nothing of it is uploaded, and it is not made again.
    for (const bool checkFails : {false, true}) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(std::string("made, its answer lost") + (closed ? " (closed)" : " (dropped)") +
                         (checkFails ? ", the check after it failing" : ""));
            WithData([](FakeData& d) { d.Remove(kBergmann, kFolder + "\\Shoot"); });
            FakeMessageDialog messages;
            const int shownBefore = transfers.shown;
            menu.ChooseCaption(Globals::TextItems().GetText(QStringLiteral("Label_Folders")));
            FakeInjection lost = FakeInjection::AnswerLost(closed);
            lost.action = QStringLiteral("CreateFolder");
            Service().Inject(lost);
            if (checkFails)
                AnswerTheCheckAfterIt(FakeInjection::HttpError(503));
            Service().ClearLog();
            Press(3);
            Restore();
            EXPECT_EQ(Requests(QStringLiteral("CreateFolder")).size(), 1) << "made once";
            if (!checkFails) {
                EXPECT_TRUE(messages.shown.isEmpty());
                EXPECT_EQ(transfers.shown, shownBefore + 1);
                EXPECT_EQ(Held(), kHeldBefore + QStringList({"\\Shoot 0", "\\Shoot\\1.jpg 3000"}));
                continue;
            }
            ExpectTold(messages, Cause(CallFailure::Gateway503) +
                                     QStringLiteral("\nOb \"Shoot\" schon auf dem Server liegt, ließ sich nicht "
                                                    "prüfen.\nEs wurde nichts hochgeladen oder ersetzt. Bitte "
                                                    "versuchen Sie es später erneut."));
            EXPECT_EQ(transfers.shown, shownBefore) << "nothing was sent";
            EXPECT_EQ(Held(), kHeldBefore + QStringList{"\\Shoot 0"});
        }
    }
    WithData([](FakeData& d) { d.Remove(kBergmann, kFolder + "\\Shoot"); });
    const int shownBefore = transfers.shown;

    // The service says that it made the folder, yet the check after it does not find it there:
    // nothing of it is uploaded either.
    SCOPED_TRACE("made, yet not there afterwards");
    FakeMessageDialog messages;
    menu.ChooseCaption(Globals::TextItems().GetText(QStringLiteral("Label_Folders")));
    AnswerTheCheckAfterIt(FakeInjection::Raw(FakeService::ResultEnvelope("FileExists", "false")));
    Service().ClearLog();
    Press(3);
    Restore();
    ExpectTold(messages,
               QStringLiteral("Der Ordner \"Shoot\" konnte auf dem Server nicht angelegt werden.\nEs "
                              "wurde nichts hochgeladen. Bitte versuchen Sie es später erneut."));
    EXPECT_EQ(Requests(QStringLiteral("CreateFolder")).size(), 1);
    EXPECT_EQ(transfers.shown, shownBefore) << "nothing was sent";
    WithData([](FakeData& d) { EXPECT_FALSE(d.Entry(kBergmann, kFolder + "\\Shoot\\1.jpg")); });
}

// A new folder: the check of its name or the call that makes it fails. The cause is told, the
// tree shows the service's folder, and no folder is made on a name not known to be free. Made,
// but its entry not read afterwards: the user reads that it was made, and the tree is read again
// and shows it, so that the next press does not make a second one unseen.
TEST_F(FileBrowserFailures, ANewFolder)
{
    OpenOrder();
    for (const char* action : {"FileExists", "CreateFolder", "GetFile"}) {
        const bool made = QLatin1String(action) == QLatin1String("GetFile");
        for (const CallFailureWay& way : kCallFailureWays) {
            if (way.answer == CallFailure::NoService && QLatin1String(action) != QLatin1String("FileExists"))
                continue; // the calls before it must go through
            SCOPED_TRACE(std::string(action) + ", " + way.what);
            FakeMessageDialog messages;
            AnswerWith(way.answer, action);
            Press(2);
            Restore();
            // With no service, the read of the job before the new folder fails first.
            const bool notRead = way.answer == CallFailure::NoService;
            ExpectTold(
                messages,
                Cause(way.answer) +
                    (notRead ? kJobNotRead
                     : made  ? QStringLiteral("\nDer neue Ordner \"Neuer Ordner\" wurde angelegt, ließ sich "
                                               "danach aber nicht vom Server lesen.\nDer Ordner wird neu vom "
                                               "Server gelesen.")
                             : QStringLiteral("\nDer neue Ordner wurde nicht angelegt.\n") + kFolderAsHeld));
            if (QLatin1String(action) == QLatin1String("FileExists")) {
                EXPECT_TRUE(Requests(QStringLiteral("CreateFolder")).isEmpty()) << "nothing made on a guess";
            }
            Service().ClearLog();
            EXPECT_FALSE(AppFlags::DisableAction());
            if (!made) {
                EXPECT_EQ(Held(), kHeldBefore);
                EXPECT_EQ(Rows(), QStringList({"a.jpg", "Sub"}));
                continue;
            }
            EXPECT_EQ(Held(), kHeldBefore + QStringList{"\\Neuer Ordner 0"});
            EXPECT_EQ(Rows(), QStringList({"a.jpg", "Neuer Ordner", "Sub"})) << "the tree was read again";
            const QList<TreeView_NodePtr> selected = Tree()->GetSelectedNodes();
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(selected.first()->GetName(), QStringLiteral("Neuer Ordner"));
            // The next row starts from the folder as it was, shown afresh with nothing selected.
            WithData([](FakeData& d) { d.Remove(kBergmann, kFolder + "\\Neuer Ordner"); });
            Press(0);
        }
    }
}

// A rename: the check that the new name is free, or the rename itself, fails.
TEST_F(FileBrowserFailures, ARename)
{
    OpenOrder();
    for (const char* action : {"FileExists", "Rename"}) {
        for (const CallFailureWay& way : kCallFailureWays) {
            if (way.answer == CallFailure::NoService && QLatin1String(action) == QLatin1String("Rename"))
                continue; // the check before it must go through
            SCOPED_TRACE(std::string(action) + ", " + way.what);
            FakeMessageDialog messages;
            ASSERT_NO_FATAL_FAILURE(TypeNewName("Sub", "Shoes"));
            AnswerWith(way.answer, action);
            QTest::keyClick(Browser()->RenameEditor(), Qt::Key_Return);
            Restore();
            // With no service, the read of the job after the name's commit fails first.
            if (way.answer == CallFailure::NoService)
                ExpectTold(messages, Cause(way.answer) + kJobNotRead);
            else
                ExpectTold(messages, Cause(way.answer) +
                                         QStringLiteral("\n\"Sub\" wurde nicht umbenannt.\n") +
                                         kFolderAsHeld);
            if (QLatin1String(action) == QLatin1String("FileExists")) {
                EXPECT_TRUE(Requests(QStringLiteral("Rename")).isEmpty()) << "nothing renamed on a guess";
            }
            Service().ClearLog();
            EXPECT_EQ(Held(), kHeldBefore);
            EXPECT_EQ(Rows(), QStringList({"a.jpg", "Sub"}));
            EXPECT_FALSE(AppFlags::DisableAction());
        }
    }
}

TEST_F(FileBrowserFailures, ADelete)
{
    OpenOrder();
    for (const CallFailureWay& way : kCallFailureWays) {
        SCOPED_TRACE(way.what);
        FakeMessageDialog messages;
        ClickRow("a.jpg");
        AnswerWith(way.answer, "Delete");
        Press(1);
        Restore();
        // With no service, the read of the job before the delete fails first: nothing is sent.
        ExpectTold(messages,
                   Cause(way.answer) +
                       (way.answer == CallFailure::NoService
                            ? kJobNotRead
                            : QStringLiteral("\n\"a.jpg\" wurde nicht gelöscht.\n") + kFolderAsHeld));
        EXPECT_EQ(Held(), kHeldBefore);
        EXPECT_EQ(Rows(), QStringList({"a.jpg", "Sub"}));
        EXPECT_FALSE(AppFlags::DisableAction());
    }
}

// A new folder, a rename and a delete whose answers were lost on their way, the service having
// done them: the folder's listing, read again, decides what the user reads and sees. The new
// folder is shown and selected, the renamed entry shows its new name and stays selected, the
// deleted one is gone, with no word of a failure, and nothing is sent again. Where that listing
// fails too, the user reads that the outcome is not known, nothing more is sent and only a reload
// is offered, which then shows what the service holds.
TEST_F(FileBrowserFailures, AChangeWhoseAnswerIsLost)
{
    struct Row {
        const char* what;
        const char* action;
        std::function<void()> act;
        QStringList held;        // the service's folder afterwards
        QStringList rows;        // the tree, read again
        QStringList selected;    // the selection then
        int sent;                // calls of the action
        const char* unknown;     // the words when the listing cannot be read again
        QStringList heldUnknown; // the service's folder then
        QStringList rowsUnknown; // the tree after a reload then
    };
    const auto rename = [this] {
        ASSERT_NO_FATAL_FAILURE(TypeNewName("Sub", "Shoes"));
        QTest::keyClick(Browser()->RenameEditor(), Qt::Key_Return);
    };
    const Row table[] = {
        {"a new folder", "CreateFolder", [this] { Press(2); },
         kHeldBefore + QStringList{"\\Neuer Ordner 0"}, {"a.jpg", "Neuer Ordner", "Sub"}, {"Neuer Ordner"}, 1,
         "Ob der neue Ordner \"Neuer Ordner\" angelegt wurde, ist nicht bekannt: Der Ordner ließ sich danach "
         "nicht vom Server lesen.\nBitte drücken Sie \"Aktualisieren\" und sehen Sie nach, bevor Sie es erneut "
         "versuchen.",
         kHeldBefore + QStringList{"\\Neuer Ordner 0"}, {"a.jpg", "Neuer Ordner", "Sub"}},
        {"a rename", "Rename", rename, {"\\a.jpg 2300", "\\Shoes 0", "\\Shoes\\c.jpg 300"}, {"a.jpg", "Shoes"},
         {"Shoes"}, 1,
         "Ob \"Sub\" umbenannt wurde, ist nicht bekannt: Der Ordner ließ sich danach nicht vom Server "
         "lesen.\nBitte drücken Sie \"Aktualisieren\" und sehen Sie nach, bevor Sie es erneut versuchen.",
         {"\\a.jpg 2300", "\\Shoes 0", "\\Shoes\\c.jpg 300"}, {"a.jpg", "Shoes"}},
        // Both selected, the first answer lost: the second is deleted only once the first is
        // known to be gone.
        {"a delete", "Delete",
         [this] {
             ClickRow("a.jpg");
             ClickRow("Sub", Qt::ControlModifier);
             Press(1);
         },
         {}, {}, {}, 2,
         "Ob \"a.jpg\" gelöscht wurde, ist nicht bekannt: Der Ordner ließ sich danach nicht vom Server "
         "lesen.\nEs wurde nichts weiter gelöscht. Bitte drücken Sie \"Aktualisieren\" und sehen Sie nach, "
         "bevor Sie es erneut versuchen.",
         {"\\Sub 0", "\\Sub\\c.jpg 300"}, {"Sub"}},
    };
    const QList<bool> onlyReload{true, false, false, false};
    for (const Row& row : table) {
        for (const bool readFails : {false, true}) {
            for (const bool closed : {false, true}) {
                SCOPED_TRACE(std::string(row.what) + (closed ? ", closed with no answer" : ", dropped") +
                             (readFails ? ", the listing failing too" : ""));
                WithData([](FakeData& d) {
                    d.Remove(kBergmann, kFolder);
                    d.MakeFolder(kBergmann, kFolder + "\\Sub");
                    d.AddFile(kBergmann, kFolder + "\\a.jpg", 2300);
                    d.AddFile(kBergmann, kFolder + "\\Sub\\c.jpg", 300);
                });
                OpenOrder();
                ASSERT_EQ(Rows(), QStringList({"a.jpg", "Sub"}));
                FakeMessageDialog messages;
                FakeInjection lost = FakeInjection::AnswerLost(closed);
                lost.action = QLatin1String(row.action);
                lost.times = 1;
                Service().Inject(lost);
                if (readFails)
                    AnswerWith(CallFailure::Gateway503, "GetFilesList");
                row.act();
                EXPECT_EQ(Held(), readFails ? row.heldUnknown : row.held) << "done once on the service";
                EXPECT_EQ(Requests(QLatin1String(row.action)).size(), readFails ? 1 : row.sent);
                EXPECT_FALSE(AppFlags::DisableAction());
                if (!readFails) {
                    Restore();
                    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
                    EXPECT_EQ(Rows(), row.rows);
                    EXPECT_EQ(Selected(), row.selected);
                    continue;
                }
                ExpectTold(messages, Cause(CallFailure::Dropped) + '\n' + Cause(CallFailure::Gateway503) + '\n' +
                                         QString::fromUtf8(row.unknown));
                EXPECT_EQ(Rows(), QStringList({"a.jpg", "Sub"})) << "the rows shown stay";
                EXPECT_EQ(Enabled(), onlyReload);
                // Nothing that could act a second time is taken while the outcome is unknown.
                Restore();
                ClickRow("Sub");
                EXPECT_EQ(Enabled(), onlyReload);
                Press(1);
                Press(2);
                QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, PointOf("Sub"));
                EXPECT_EQ(Browser()->RenameEditor(), nullptr);
                for (const char* change : {"CreateFolder", "Rename", "Delete"})
                    EXPECT_EQ(Requests(QLatin1String(change)).size(),
                              QLatin1String(change) == QLatin1String(row.action) ? 1 : 0)
                        << change;
                // The reload shows what the service holds, and everything is offered again.
                Press(0);
                EXPECT_EQ(messages.shown.size(), 1);
                EXPECT_EQ(Rows(), row.rowsUnknown);
                EXPECT_EQ(Enabled(), QList<bool>({true, false, true, true}));
                EXPECT_EQ(Held(), row.heldUnknown);
            }
        }
    }
}

// A new folder whose answer was lost is shown selected; a second one is made only when the user
// asks for it, under the next name.
TEST_F(FileBrowserFailures, ANewFolderWhoseAnswerIsLostIsMadeOnceUntilTheUserAsksAgain)
{
    OpenOrder();
    FakeMessageDialog messages;
    FakeInjection lost = FakeInjection::AnswerLost();
    lost.action = QStringLiteral("CreateFolder");
    Service().Inject(lost);
    Press(2);
    Restore();
    EXPECT_EQ(Selected(), QStringList{"Neuer Ordner"});
    ClickRow("Neuer Ordner"); // a plain click leaves it selected
    ClickRow("Neuer Ordner", Qt::ControlModifier);
    ASSERT_TRUE(Selected().isEmpty());
    Press(2);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(Requests(QStringLiteral("CreateFolder")).size(), 2);
    EXPECT_EQ(Held(), kHeldBefore + QStringList({"\\Neuer Ordner 0", "\\Neuer Ordner2 0"}));
    EXPECT_EQ(Rows(), QStringList({"a.jpg", "Neuer Ordner", "Neuer Ordner2", "Sub"}));
    EXPECT_EQ(Selected(), QStringList{"Neuer Ordner2"});
}

} // namespace
