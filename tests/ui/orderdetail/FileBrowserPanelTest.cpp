/*
 * Drives the order page's file browser with mouse, keyboard and drag events against a fake file
 * store, and checks rows, buttons, requests, dialogs and the files at both ends. A test first
 * describes the store through WithData, then calls Open, which logs in if needed and shows the
 * order, then acts on the tree or the buttons. Transfers pass through a window that
 * RecordTransfers answers, so its driver is set up before the step that starts a run. The tests
 * share the dialogs list, the service's request log with its injected failures, and the flag
 * AppFlags::DisableAction, which marks a running action and is expected to be clear once one ends.
 */
#include "ui/joblist/JobListFixture.h"

#include "common/AppFlags.h"
#include "common/ScopedFlag.h"
#include "common/ServiceCalls.h"
#include "platform/EventPump.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "support/DrawnFocusFrames.h"
#include "support/DuringNextCall.h"
#include "support/FakeFileChooser.h"
#include "support/FakePopupMenu.h"
#include "support/FakeTrash.h"
#include "support/FocusKeys.h"
#include "support/FormCalendarAnswer.h"
#include "support/HeldCalls.h"
#include "support/QStringPrinter.h"
#include "support/QueuedInput.h"
#include "support/SlowDisk.h"
#include "support/TransferWindowDriver.h"
#include "support/WholeCaption.h"
#include "support/WithFileService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "transfer/TransferFile.h"
#include "ui/common/ProgramQuit.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/filebrowser/TreeView_Node.h"
#include "ui/orderdetail/FileBrowserPanel.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <qpa/qwindowsysteminterface.h>
#include <thread>

namespace {

// Server paths use backslashes and are relative to the customer's own store. Neither constant ends
// in a separator, so the tests append one before each name. The order under NEW opens in upload
// mode, the one under READY in download mode.
const QString kNew = QStringLiteral("NEW\\4701\\4701_BFG");
const QString kReady = QStringLiteral("READY\\4703");

// Expected captions and messages are looked up by key at run time, so these comparisons follow the
// language the dictionary serves. Tests that compare German literals instead are tied to that
// language.
QString Text(const char* key)
{
    return Globals::TextItems().GetText(QLatin1String(key));
}

using Buttons = std::array<bool, 4>;

// The file browser on the order detail page of the main window, against the local
// service's file store of the sample customer Bergmann.
class FileBrowser : public WithFileService<JobListFixture> {
  protected:
    // Each test builds the folders of 4701 and 4703 it describes; the sample's own
    // contents are shown by their own test.
    void SetUp() override
    {
        // The base set-up has to come first, because WithData belongs to it and the folders
        // removed below are part of the store it provides.
        WithFileService<JobListFixture>::SetUp();
        WithData([](FakeData& d) {
            // Remove takes the folder itself and not just its contents. A test that adds nothing
            // under READY therefore meets a missing folder, which is a different case from an
            // empty one: the panel then has no root folder and its tree is disabled.
            d.Remove(kBergmann, kNew);
            d.Remove(kBergmann, kReady);
        });
    }

    // What the transfer window was handed, run by run; each run is then finished.
    struct Handed {
        // One value stands for the whole run: the loop that fills it overwrites it for each file,
        // so the last file's type remains.
        TransferModule::enumTransferType type;
        // Runs parallel to localFiles: the same index in both lists belongs to the same file, in
        // the order in which the window received them.
        QStringList serverPaths;
        QStringList localFiles;
    };
    // The first callback copies what the window holds into a new entry of runs. The second clicks
    // the action button only while it carries the finish caption, so a button that currently means
    // something else is left alone. The driver keeps a reference to runs, so the list must outlive
    // it; the tests declare the list first and the driver after it.
    std::unique_ptr<TransferWindowDriver> RecordTransfers(QList<Handed>& runs)
    {
        return std::make_unique<TransferWindowDriver>(
            [&runs](FormTransferProcess& w) {
                // Upload is merely the starting value and stays only if the window holds no files.
                Handed h{TransferModule::enumTransferType::Upload, {}, {}};
                for (const auto& item : w.mTransferFiles()) {
                    h.type = item->TransferType();
                    h.serverPaths << item->File()->StrPath();
                    h.localFiles << item->File()->LocalFileRef();
                }
                runs << h;
            },
            [](FormTransferProcess& w) {
                if (w.btnTransferAction()->text() == Text("Label_Finish"))
                    QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
            });
    }

    // The add button's pop-up menu and dialogs, answered by the test, and the runs it hands on.
    struct Adding {
        FakePopupMenu menu;
        FakeFileChooser chooser;
        QList<Handed> runs;
        // Declared last so that it is destroyed first: its callbacks write into runs, which must
        // still exist for as long as the driver does.
        std::unique_ptr<TransferWindowDriver> driver;
    };
    // The struct lives on the heap because the driver holds a reference to its runs member.
    // Returning the pointer moves ownership without moving the struct, so that reference stays
    // valid.
    std::unique_ptr<Adding> StartAdding()
    {
        auto adding = std::make_unique<Adding>();
        adding->driver = RecordTransfers(adding->runs);
        return adding;
    }
    // Presses the add button and chooses "Images" with the files, or "Folders" with the folder.
    void Add(Adding& adding, const QStringList& files, const QString& folder = {})
    {
        // The answers are laid out before the button is pressed, because the click is handled
        // within Press and the menu and the chooser are asked during it. The target is whatever is
        // selected in the tree at that moment, so callers click the wanted row first. An empty
        // folder argument picks the images entry, any other value the folders entry.
        adding.chooser.files = files;
        adding.chooser.folder = folder;
        adding.menu.ChooseCaption(Text(folder.isEmpty() ? "Label_Images" : "Label_Folders"));
        Press(3);
    }

    // Fetched through the main window at each call instead of being stored. The window exists only
    // after a login, so a test that needs the panel before calling Open logs in itself.
    FileBrowserPanel* Panel() { return Window()->OrderDetailPanel1()->FileBrowserPanel1(); }
    TreeView_ListBox* Tree() { return Panel()->fileBrowser(); }

    // The NEW folder of 4701: Sub (c.jpg), a.jpg, b.jpg.
    void SampleNewFolder()
    {
        WithData([](FakeData& d) {
            d.MakeFolder(kBergmann, kNew + "\\Sub");
            d.AddFile(kBergmann, kNew + "\\a.jpg", 100);
            d.AddFile(kBergmann, kNew + "\\b.jpg", 200);
            d.AddFile(kBergmann, kNew + "\\Sub\\c.jpg", 300);
            // A dot file on the server. It appears in none of the expected rows, counts or file
            // lists, so each test using this folder also checks that such files stay hidden.
            d.AddFile(kBergmann, kNew + "\\.DS_Store", 6);
        });
    }
    // Logs in only when there is no window yet, so a second call switches the order within the
    // same window. By default the log is emptied after opening, which leaves just the requests of
    // the test's own steps; with clearLog false it is emptied before, so that the requests made by
    // opening can be counted. The ASSERT_GE leaves this helper alone: the calling test runs on,
    // already marked as failed.
    void Open(const char* number, bool clearLog = true)
    {
        if (!Window())
            LogInAs(QStringLiteral("bergmann"));
        const int row = RowOf(QLatin1String(number));
        ASSERT_GE(row, 0) << number;
        if (!clearLog)
            Service().ClearLog();
        Window()->JobListPanel1_ShowOrderDetail(List()->RowOrder(row));
        if (clearLog)
            Service().ClearLog();
    }
    // Looks into the store directly instead of asking the panel, so it tells what really happened
    // on the server even when the tree shows something else. It serves files and folders alike.
    bool OnServer(const QString& path)
    {
        bool found = false;
        WithData([&](FakeData& d) { found = d.Entry(kBergmann, path).has_value(); });
        return found;
    }

    // Gives bare names in row order, including the rows inside open folders, so c.jpg turns up
    // once Sub is expanded. Equal names in different folders cannot be told apart here; Shown
    // gives paths for that.
    QStringList Rows()
    {
        QStringList names;
        for (qint64 r = 0; r < Tree()->RowCount(); ++r)
            names << Tree()->GetNodeAtRow(r)->GetName();
        return names;
    }
    // The rows as the view shows them, top to bottom, each as its path below the root folder.
    QStringList Shown()
    {
        QStringList paths;
        // indexBelow steps to the next visible item, so the contents of closed folders are
        // skipped. The cut removes the root and its separator: kNew has 17 characters, so mid(18)
        // turns its path for c.jpg into "Sub\c.jpg".
        for (QModelIndex i = Tree()->model()->index(0, 0); i.isValid(); i = Tree()->indexBelow(i)) {
            const auto* node = static_cast<const TreeView_Node*>(i.internalPointer());
            paths << node->FileClass()->StrPath().mid(Panel()->RootFolder().size() + 1);
        }
        return paths;
    }
    // The GetFilesList requests for one folder.
    int Listings(const QString& path)
    {
        // The path is matched together with the brackets around it, as the complete text of an XML
        // element. A listing of Sub\Inner is therefore not counted for Sub. The path is escaped
        // first because the request body holds it in that form.
        int count = 0;
        for (const FakeLogEntry& e : Requests("GetFilesList"))
            count += QString::fromUtf8(e.body).contains(">" + path.toHtmlEscaped() + "<") ? 1 : 0;
        return count;
    }
    // Returns the topmost row of that name, or null if there is none, which is also the result for
    // an entry inside a closed folder. A reload can replace the nodes, so the tests ask again
    // after an action instead of keeping the pointer.
    TreeView_NodePtr Row(const QString& name)
    {
        for (qint64 r = 0; r < Tree()->RowCount(); ++r)
            if (Tree()->GetNodeAtRow(r)->GetName() == name)
                return Tree()->GetNodeAtRow(r);
        return nullptr;
    }
    // The point is in viewport coordinates, where an item view receives its mouse and drag events.
    // A missing row is recorded as a failure and yields the point (0, 0), so the caller carries on
    // without using a null node.
    QPoint PointOf(const QString& name)
    {
        const TreeView_NodePtr node = Row(name);
        EXPECT_NE(node, nullptr) << name.toStdString();
        return node ? Tree()->NameCellRect(node).center() : QPoint();
    }
    // Without a modifier the row becomes the whole selection; with Control it joins the rows
    // already selected.
    void ClickRow(const QString& name, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, modifiers, PointOf(name));
    }
    // The plain click comes first so that the row is already selected when the double-click
    // arrives, as it is under a real mouse.
    void DoubleClickRow(const QString& name)
    {
        ClickRow(name);
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, PointOf(name));
    }
    QStringList Selected()
    {
        QStringList names;
        for (const auto& n : Tree()->GetSelectedNodes())
            names << n->GetName();
        return names;
    }
    // The index is the button's place from the left. In upload mode that is reload, delete, new
    // folder, add; in download mode it is refresh, save on the desktop, save in a folder, and a
    // hidden fourth button.
    Buttons Enabled()
    {
        Buttons on{};
        for (int i = 0; i < 4; ++i)
            on[std::size_t(i)] = Panel()->pbControl(i)->isEnabled();
        return on;
    }
    // A real click, so it has no effect on a disabled button. Tests that want to reach the handler
    // regardless of that state call pbControl_Action directly.
    void Press(int index) { QTest::mouseClick(Panel()->pbControl(index), Qt::LeftButton); }

    // Writes a file below the test's temporary folder and makes the folders on its path. Without
    // an argument it holds the five bytes "image"; an empty array gives an empty file, which the
    // add button turns down as too small. The QFile is closed as the helper returns, so the bytes
    // are on disk when the caller uses the path.
    QString MakeFile(const QString& relative, const QByteArray& bytes = "image")
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Drops the local items on the tree as the desktop does.
    void Drop(const QStringList& paths, const QString& text = {})
    {
        // An enter event and then the drop are sent synchronously, so the mime data on the stack
        // lives long enough. With no paths the URL format is not set at all, which makes a
        // text-only drop differ from a drop with an empty file list. Where a test follows such a
        // drop to its upload, the files arrive in the root folder.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        const QPointF at(10, 10);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Tree()->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Tree()->viewport(), &drop);
    }
    // Moves a file drag over the named row.
    void DragOver(const QString& name)
    {
        // Only the move is sent; a test that needs the start of the drag calls DragEnter before.
        // The temporary folder serves as any local item, since the choice of the target row
        // depends on the pointer and not on what is dragged.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.path())});
        QDragMoveEvent move(PointOf(name), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Tree()->viewport(), &move);
    }
    void DragEnter()
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.path())});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Tree()->viewport(), &enter);
    }
};

TEST_F(FileBrowser, UploadModeShowsTheNewFolderWithButtonsBySelection)
{
    SampleNewFolder();
    Open("4701");
    EXPECT_TRUE(Panel()->UploadMode());
    EXPECT_EQ(Panel()->RootFolder(), kNew);
    const char* keys[] = {"Label_UpdateFolderView", "Label_DeleteSelection", "Label_CreateNewFolder",
                          "Label_AddNewFiles"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Caption(Panel()->pbControl(i)), Text(keys[i])) << i;
        EXPECT_TRUE(Panel()->pbControl(i)->isVisible()) << i;
        // Each button is 95 wide and starts 100 after the one before, which leaves a gap of 5: the
        // third covers 205 to 299.
        EXPECT_EQ(Panel()->pbControl(i)->geometry(), QRect(5 + 100 * i, 3, 95, 19)) << i;
    }
    EXPECT_TRUE(Tree()->isEnabled());
    // Files and folders are sorted together without regard to case. A plain comparison of
    // character codes would put "Sub" before "a.jpg".
    EXPECT_EQ(Rows(), QStringList({"a.jpg", "b.jpg", "Sub"}));

    // The states follow from the target. With nothing selected, new folder and add work on the
    // root, but there is nothing to delete. A file still lets files be added, into the root, but
    // no folder be made. One folder permits everything, and two rows leave no single target, so
    // only reload and delete remain.
    EXPECT_EQ(Enabled(), (Buttons{true, false, true, true})) << "nothing selected";
    ClickRow("a.jpg");
    EXPECT_EQ(Enabled(), (Buttons{true, true, false, true})) << "one file";
    ClickRow("Sub");
    EXPECT_EQ(Enabled(), (Buttons{true, true, true, true})) << "one folder";
    ClickRow("b.jpg", Qt::ControlModifier);
    EXPECT_EQ(Enabled(), (Buttons{true, true, false, false})) << "two rows";
}

TEST_F(FileBrowser, TheSampleOrdersShowTheFilesOfTheirFolders)
{
    // Replaces the whole store, which also brings back the two folders that SetUp removed. It has
    // to happen before Open, because the panel lists the folder as the order is opened.
    WithData([](FakeData& d) { d = FakeData::Sample(kPassword); });
    Open("4701");
    EXPECT_EQ(Panel()->RootFolder(), kNew);
    EXPECT_TRUE(Tree()->isEnabled());
    QStringList images;
    for (int i = 2301; i <= 2306; ++i)
        images << QStringLiteral("IMG_%1.jpg").arg(i);
    EXPECT_EQ(Rows(), images);

    Open("4703");
    EXPECT_EQ(Panel()->RootFolder(), kReady);
    EXPECT_EQ(Rows(), QStringList({"JPG", "Lieferschein.pdf", "TIFF"}));
}

TEST_F(FileBrowser, DownloadModeShowsTheReadyFolderAndHidesTheFourthButton)
{
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, kReady + "\\JPG");
        d.AddFile(kBergmann, kReady + "\\x.pdf", 10);
    });
    Open("4703");
    EXPECT_FALSE(Panel()->UploadMode());
    EXPECT_EQ(Caption(Panel()->pbControl(0)), Text("Label_Refresh"));
    EXPECT_EQ(Caption(Panel()->pbControl(1)), Text("Label_SaveOnDesktop"));
    EXPECT_EQ(Caption(Panel()->pbControl(2)), Text("Label_SaveInFolder"));
    // The download captions get widths of their own: the second button runs from 105 for 120 and
    // the third starts at 230, again 5 further on.
    EXPECT_EQ(Panel()->pbControl(1)->geometry(), QRect(105, 3, 120, 19));
    EXPECT_EQ(Panel()->pbControl(2)->geometry(), QRect(230, 3, 100, 19));
    EXPECT_TRUE(Panel()->pbControl(3)->isHidden());
    EXPECT_EQ(Panel()->pbControl(3)->text(), QString());
    EXPECT_EQ(Rows(), QStringList({"JPG", "x.pdf"}));
    EXPECT_EQ(Enabled(), (Buttons{true, false, false, false}));
    ClickRow("x.pdf");
    EXPECT_EQ(Enabled(), (Buttons{true, true, true, false}));
    // Asks for all four buttons at once. The panel's own rule for download mode must win over the
    // request, or a hidden button would count as usable.
    Panel()->ActionsSet(true, true, true, true);
    EXPECT_FALSE(Panel()->pbControl(3)->isEnabled()) << "the fourth button stays off in download mode";
}

TEST_F(FileBrowser, AnotherOrderNeverShowsThePreviousRowsAndAMissingFolderShowsNothing)
{
    SampleNewFolder();
    Open("4701");
    // Leaves a selection behind on purpose: neither the rows nor the buttons that depended on it
    // may carry over to the next order.
    ClickRow("a.jpg");
    ASSERT_EQ(Rows().size(), 3);

    // In process: no root folder is loaded at all.
    Open("4702");
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_FALSE(Tree()->isEnabled());
    EXPECT_EQ(Enabled(), (Buttons{false, false, false, false}));

    // READY with no READY folder on the file store: asked, found missing, nothing shown.
    Open("4703", false);
    // This order was opened with the log emptied beforehand, so the requests of the opening itself
    // are visible. One existence check settles the matter, and because it finds no folder, no
    // listing is requested.
    EXPECT_EQ(Requests("FileExists").size(), 1);
    EXPECT_TRUE(Panel()->RootFolder().isEmpty());
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_FALSE(Tree()->isEnabled());
    EXPECT_EQ(Enabled(), (Buttons{false, false, false, false}));
    EXPECT_TRUE(Requests("GetFilesList").isEmpty());
}

TEST_F(FileBrowser, CountAndListOfTheFilesBelowTheRoot)
{
    SampleNewFolder();
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, kNew + "\\Sub\\Deeper");
        d.AddFile(kBergmann, kNew + "\\Sub\\Deeper\\d.jpg", 5);
        d.AddFile(kBergmann, kNew + "\\z.jpg", 5);
    });
    LogInAs(QStringLiteral("bergmann"));
    // Starts from an arbitrary non-zero value, so a method that wrote 0 for a missing root folder
    // would be noticed.
    qint64 count = 7;
    Panel()->GetCountFiles(QString(), count);
    EXPECT_EQ(count, 7) << "no root folder: the count stays";
    EXPECT_EQ(Panel()->NewFilesList(QString()), QString());

    Open("4701");
    count = 0;
    Panel()->GetCountFiles(QString(), count);
    // Counted are a.jpg, b.jpg and z.jpg in the root, c.jpg in Sub and d.jpg in Sub\Deeper. The
    // two folders and the .DS_Store do not count.
    EXPECT_EQ(count, 5);
    // One line per file, each starting with a backslash and ending in CR LF, the last one too.
    // Folders have no lines of their own; they show up only as part of a file's path.
    EXPECT_EQ(Panel()->NewFilesList(QString()),
              "\\a.jpg\r\n\\b.jpg\r\n\\Sub\\c.jpg\r\n\\Sub\\Deeper\\d.jpg\r\n\\z.jpg\r\n");
    EXPECT_EQ(Panel()->NewFilesList(kNew + "\\Sub"), "\\Sub\\c.jpg\r\n\\Sub\\Deeper\\d.jpg\r\n")
        << "lines stay relative to the root folder";
}

TEST_F(FileBrowser, NewFolderTakesTheFirstFreeNameAndIsSelectedWhereItWasMade)
{
    SampleNewFolder();
    LogInAs(QStringLiteral("bergmann"));
    const QString name = Text("Label_NewFolder");
    // The plain name and the one with 3 are taken, so the first free candidate is the one with 2.
    // Continuing after the highest number would give 4.
    WithData([&](FakeData& d) {
        d.MakeFolder(kBergmann, kNew + "\\" + name);
        d.MakeFolder(kBergmann, kNew + "\\" + name + "3");
    });
    Open("4701");
    Press(2);
    EXPECT_TRUE(OnServer(kNew + "\\" + name + "2")) << "the gap is filled";
    EXPECT_EQ(Selected(), QStringList{name + "2"});
    EXPECT_FALSE(AppFlags::DisableAction());

    // Sub holds no folder of that name yet, so the plain name is free there although the root
    // already has one. Names are compared within the target folder alone.
    ClickRow("Sub");
    Press(2);
    EXPECT_TRUE(OnServer(kNew + "\\Sub\\" + name));
    EXPECT_EQ(Selected(), QStringList{name});
    // The root has an entry of the same name, so the name alone would not prove which one is
    // selected; the full path does.
    EXPECT_EQ(Tree()->GetSelectedNodes().first()->FileClass()->StrPath(), kNew + "\\Sub\\" + name);
    EXPECT_TRUE(Rows().contains("c.jpg")) << "the folder is open again";
}

TEST_F(FileBrowser, NewFolderWithoutTheServiceChangesNothingSaysWhyAndTheButtonsAnswerAgain)
{
    SampleNewFolder();
    Open("4701");
    FakeInjection down = FakeInjection::Fault(QStringLiteral("down"));
    // The fault is limited to this one action. Listing the folder still works, so the panel can
    // show the server's actual state after the failure.
    down.action = QStringLiteral("CreateFolder");
    Service().Inject(down);
    Press(2);
    EXPECT_EQ(Rows(), QStringList({"a.jpg", "b.jpg", "Sub"}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    // Three parts in order: the cause, what was not done, and what the tree shows now. The host is
    // the address of the local test service.
    EXPECT_EQ(dialogs.shown[0].text, "Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: down\n"
                                     "Der neue Ordner wurde nicht angelegt.\n"
                                     "Der Ordner zeigt den Stand des Servers. Bitte versuchen Sie es erneut.");
    EXPECT_FALSE(AppFlags::DisableAction());
    EXPECT_EQ(Enabled(), (Buttons{true, false, true, true}));
}

TEST_F(FileBrowser, AFolderThatCannotBeListedKeepsItsRowsOffersNoActionThatNeedsThemAndSaysSo)
{
    SampleNewFolder();
    Open("4701");
    ASSERT_EQ(Rows(), QStringList({"a.jpg", "b.jpg", "Sub"}));
    // Applies to listings only, and stays in force until ClearInjections. The check that the
    // folder exists keeps working, which separates an unreadable folder from a missing one.
    FakeInjection down = FakeInjection::Fault(QStringLiteral("down"));
    down.action = QStringLiteral("GetFilesList");
    Service().Inject(down);
    // The cause, then what it means here.
    const QString notRead =
        QStringLiteral("Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: down\n") +
        TextDictionary::ForDisplay(Text("MessageBox_FolderNotRead"));

    // The reload button: the check of the folder is not asked, only the listing fails.
    Press(0);
    EXPECT_EQ(Rows(), QStringList({"a.jpg", "b.jpg", "Sub"})) << "the rows shown stay";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, notRead);
    EXPECT_EQ(Enabled(), (Buttons{true, false, false, false})) << "only another try";
    ClickRow("Sub");
    EXPECT_EQ(Enabled(), (Buttons{true, false, false, false})) << "a selection offers nothing more";
    Service().ClearLog();
    // Calls the handler directly, past the disabled button. The handler has to check the state
    // itself, because a press can already be on its way when the button is switched off.
    Panel()->pbControl_Action(2);
    EXPECT_TRUE(Requests("CreateFolder").isEmpty()) << "a press that comes through does nothing";
    Drop({MakeFile("x.jpg")});
    EXPECT_TRUE(Panel()->DropFiles().isEmpty()) << "a drop is not taken";
    DoubleClickRow("a.jpg");
    EXPECT_EQ(Panel()->RenameEditor(), nullptr) << "no rename in place";

    // The folder opened anew: the check passes, the listing fails.
    dialogs.shown.clear();
    Open("4701");
    // The root folder is set even though its listing failed. That keeps the reload button useful:
    // it knows what to read on the next try.
    EXPECT_EQ(Panel()->RootFolder(), kNew);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, notRead);
    EXPECT_FALSE(Panel()->pbControl(3)->isEnabled()) << "no files can be added";

    // Listed again, everything is offered again.
    Service().ClearInjections();
    dialogs.shown.clear();
    Press(0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(Rows(), QStringList({"a.jpg", "b.jpg", "Sub"}));
    EXPECT_EQ(Enabled(), (Buttons{true, false, true, true}));
}

TEST_F(FileBrowser, AnActionNeverReloadsIntoTheNextOrdersPanel)
{
    AddOrder(QStringLiteral("4701"), 4799);
    SampleNewFolder();
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, "NEW\\4799\\4799_BFG");
        d.AddFile(kBergmann, "NEW\\4799\\4799_BFG\\x.jpg", 10);
    });
    Open("4701");
    FakeInjection slow = FakeInjection::Delay(300);
    // Holds the folder creation open for 300 ms, which gives the callback below time to switch to
    // the other order while the first order's action is still waiting.
    slow.action = QStringLiteral("CreateFolder");
    Service().Inject(slow);
    DuringNextCall other([&] {
        Open("4799");
        ClickRow("x.jpg");
    });
    Press(2);
    EXPECT_TRUE(other.RanDuringCall());
    // Open emptied the log after it had loaded 4799. A listing found here could only come from the
    // first order's action, reloading a panel that belongs to another order by now.
    EXPECT_TRUE(Requests("GetFilesList").isEmpty()) << "not read again for the earlier order's action";
    EXPECT_EQ(Panel()->RootFolder(), "NEW\\4799\\4799_BFG");
    EXPECT_EQ(Rows(), QStringList{"x.jpg"}) << "the other order's folder as it was loaded";
    EXPECT_TRUE(Selected().isEmpty()) << "the click made during the call was refused";
    EXPECT_FALSE(AppFlags::DisableAction());
}

TEST_F(FileBrowser, DeleteRemovesTheSelectionWithoutAQuestion)
{
    SampleNewFolder();
    Open("4701");
    ClickRow("a.jpg");
    // A file and a folder are deleted together. Sub still holds c.jpg, so a folder with contents
    // goes as well, and no dialog appears for either.
    ClickRow("Sub", Qt::ControlModifier);
    Press(1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(OnServer(kNew + "\\a.jpg"));
    EXPECT_FALSE(OnServer(kNew + "\\Sub"));
    EXPECT_EQ(Rows(), QStringList{"b.jpg"});
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_FALSE(AppFlags::DisableAction());
}

TEST_F(FileBrowser, APressWhileAnActionRunsIsIgnored)
{
    SampleNewFolder();
    Open("4701");
    ClickRow("a.jpg");
    {
        // Stands in for a running action: the flag is set for this block and put back at its end.
        // The store and the log must show that neither press reached the service.
        ScopedFlag busy(AppFlags::DisableAction());
        Press(1);
        Press(2);
    }
    EXPECT_TRUE(OnServer(kNew + "\\a.jpg"));
    EXPECT_TRUE(Requests("Delete").isEmpty());
    EXPECT_TRUE(Requests("CreateFolder").isEmpty());
}

TEST_F(FileBrowser, RenameInPlaceCommitsWithReturn)
{
    SampleNewFolder();
    Open("4701");
    DoubleClickRow("Sub");
    QLineEdit* editor = Panel()->RenameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Sub");
    // The open editor counts as a running action: the flag is held and all four buttons are off
    // until the rename ends. Each way of ending it must release both, or the panel would stay
    // locked.
    EXPECT_TRUE(AppFlags::DisableAction());
    EXPECT_EQ(Enabled(), (Buttons{false, false, false, false}));
    editor->clear();
    // Traced through: trimming gives ".Shoes/Left", dropping the leading dot gives "Shoes/Left",
    // and the slash becomes an underscore, "Shoes_Left". Trimming has to come first, since the
    // blank hides the dot from a check of the first character.
    QTest::keyClicks(editor, " .Shoes/Left ");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Panel()->RenameEditor(), nullptr);
    EXPECT_TRUE(OnServer(kNew + "\\Shoes_Left\\c.jpg")) << "trimmed, leading dot dropped, slash replaced";
    EXPECT_FALSE(OnServer(kNew + "\\Sub"));
    EXPECT_EQ(Rows(), QStringList({"a.jpg", "b.jpg", "Shoes_Left"}));
    EXPECT_FALSE(AppFlags::DisableAction());
}

// With the keyboard alone: the tree's framed row is its selected row, F2 renames it as on the
// desktop, and the focus is back on the tree afterwards.
TEST_F(FileBrowser, F2RenamesTheFramedRow)
{
    SampleNewFolder();
    Open("4701");
    // Keyboard focus exists only in an active window, so the test waits for activation before it
    // looks at focus or sends keys.
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window())) << "the main window never became active";
    ASSERT_TRUE(vt::test::TabTo(Tree()));
    EXPECT_EQ(Selected(), QStringList({"a.jpg"})) << "the framed row is selected";
    vt::test::PressIn(Window(), Qt::Key_Down);
    EXPECT_EQ(Selected(), QStringList({"b.jpg"}));
    vt::test::PressIn(Window(), Qt::Key_F2);
    QLineEdit* editor = Panel()->RenameEditor();
    ASSERT_NE(editor, nullptr) << "F2 starts the rename";
    EXPECT_EQ(editor->text(), "b.jpg");
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // Typed without clearing the field first. The result is "d.jpg" and not a mixture, because the
    // old name is selected when the editor opens and the first key replaces it.
    QTest::keyClicks(editor, "d.jpg");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Panel()->RenameEditor(), nullptr);
    EXPECT_TRUE(OnServer(kNew + "\\d.jpg"));
    EXPECT_FALSE(OnServer(kNew + "\\b.jpg"));
    EXPECT_EQ(QApplication::focusWidget(), Tree()) << "back on the tree";

    // A folder, then Escape: nothing is renamed.
    for (int i = 0; i < 3 && Selected() != QStringList({"Sub"}); ++i)
        vt::test::PressIn(Window(), Qt::Key_Down);
    // The loop before this presses Down at most three times, so a selection that never moves ends
    // in this failure and not in an endless loop.
    ASSERT_EQ(Selected(), QStringList({"Sub"}));
    vt::test::PressIn(Window(), Qt::Key_F2);
    ASSERT_NE(Panel()->RenameEditor(), nullptr);
    EXPECT_EQ(Panel()->RenameEditor()->text(), "Sub");
    vt::test::PressIn(Window(), Qt::Key_Escape);
    EXPECT_EQ(Panel()->RenameEditor(), nullptr);
    EXPECT_TRUE(OnServer(kNew + "\\Sub"));
    // The log has not been emptied since the order was opened, so the single request is the
    // earlier rename to d.jpg. Escape sent nothing.
    EXPECT_EQ(Requests("Rename").size(), 1);
}

// "Ordner erstellen" leaves the keyboard on the new folder's row, as a file manager does: a name
// typed at once (the blank and Return included) presses the button no more, and F2 renames the
// new folder. Keys typed while the folder is being made are refused and land nowhere later.
TEST_F(FileBrowser, TheKeyboardFollowsToTheNewFolder)
{
    // Every folder below the order's folder, on the service.
    const auto folders = [&] {
        QStringList out;
        WithData([&](FakeData& d) {
            // A std::function with a name, because the lambda calls itself for each folder it
            // finds; a plain auto lambda cannot refer to itself. It reads the store, not the tree,
            // so a second folder made by a stray key press would be found at whatever depth.
            const std::function<void(const QString&)> walk = [&](const QString& at) {
                for (const FakeFile& f : d.List(kBergmann, at))
                    if (f.directory) {
                        out << f.path.mid(kNew.size() + 1);
                        walk(f.path);
                    }
            };
            walk(kNew);
        });
        out.sort();
        return out;
    };
    for (const bool typedDuringTheCall : {false, true}) {
        SCOPED_TRACE(typedDuringTheCall ? "keys typed while the folder is made" : "keys typed after");
        // Each round starts from a fresh folder, since the round before leaves one named "Ordner
        // eins" behind, which would disturb the expected list.
        WithData([](FakeData& d) { d.Remove(kBergmann, kNew); });
        SampleNewFolder();
        Open("4701");
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window())) << "the main window never became active";
        const QString made = Text("Label_NewFolder"); // in the customer's language
        QPushButton* create = Panel()->pbControl(2);
        ASSERT_EQ(Caption(create), QStringLiteral("Ordner erstellen"));

        // Declared outside the condition so that it outlives the held call. In the round where the
        // keys come afterwards it holds nothing.
        HeldCalls held;
        std::optional<DuringNextCall> typing;
        if (typedDuringTheCall) {
            const auto gate = held.Next(Service(), QStringLiteral("CreateFolder"));
            // Runs while CreateFolder is being held: it queues the whole name, Return and F2 as
            // window input, then arranges for the gate to open a turn later. The keys thus arrive
            // while the action still runs. The gate is captured by value because the variable ends
            // with the enclosing block.
            typing.emplace([&, gate] {
                for (const QChar c : QStringLiteral("Ordner eins")) {
                    // Qt's codes for letter keys equal the upper-case characters, so 'r' becomes
                    // Key_R. The blank is mapped explicitly because it is the key that would press
                    // a focused button.
                    const Qt::Key key = c == ' ' ? Qt::Key_Space : Qt::Key(c.toUpper().unicode());
                    vt::test::QueueKey(Window(), key, c);
                }
                vt::test::QueueKey(Window(), Qt::Key_Return, QStringLiteral("\r"));
                vt::test::QueueKey(Window(), Qt::Key_F2);
                HeldCalls::OpenAfterATurn(Window(), gate);
            });
        }
        QTest::mouseClick(create, Qt::LeftButton);
        // Handles whatever input is still waiting after the action has ended. Keys that had merely
        // been postponed would take effect here, as a second folder or an open editor, and fail
        // the checks below.
        vt::test::DeliverQueuedInput();
        if (typing) {
            ASSERT_TRUE(typing->RanDuringCall());
        }
        ASSERT_EQ(folders(), QStringList({made, "Sub"}));
        ASSERT_EQ(Selected(), QStringList{made});
        const QWidget* keyboard = vt::test::FocusIn(Window());
        EXPECT_EQ(keyboard, Tree()) << "the keyboard is on "
                                    << (keyboard ? keyboard->objectName().toStdString() : "nothing");
        EXPECT_EQ(Panel()->RenameEditor(), nullptr) << "the name is not put into editing";

        // The name typed at once, as in a file manager.
        Service().ClearLog();
        if (!typedDuringTheCall) {
            // The focus is looked up again for each character, as a real keyboard would do, so a
            // key that moved the focus would send the following ones to the new place.
            for (const QChar c : QStringLiteral("Ordner eins"))
                QTest::keyClicks(vt::test::FocusIn(Window()), QString(c));
            vt::test::PressIn(Window(), Qt::Key_Return);
        }
        EXPECT_EQ(folders(), QStringList({made, "Sub"})) << "one folder made";
        // The streamed text is evaluated only if the check fails, so first() is not called on an
        // empty log.
        EXPECT_TRUE(Service().Log().isEmpty()) << "sent: " << Service().Log().first().action.toStdString();
        EXPECT_EQ(Selected(), QStringList{made});
        EXPECT_EQ(Panel()->RenameEditor(), nullptr);

        // F2 renames the new folder in place.
        vt::test::PressIn(Window(), Qt::Key_F2);
        QLineEdit* editor = Panel()->RenameEditor();
        ASSERT_NE(editor, nullptr) << "F2 starts no rename";
        EXPECT_EQ(editor->text(), made);
        EXPECT_EQ(editor->geometry(), Tree()->NameCellRect(Row(made)))
            << "the editor is on the new folder's row";
        editor->clear();
        QTest::keyClicks(editor, "Ordner eins");
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(Panel()->RenameEditor(), nullptr);
        EXPECT_EQ(folders(), QStringList({"Ordner eins", "Sub"}));
        EXPECT_EQ(Requests("Rename").size(), 1);
        EXPECT_TRUE(Requests("CreateFolder").isEmpty());
        // Returns to the list so that the next round opens the order from the start and not on top
        // of the page left by this one.
        QTest::mouseClick(Window()->OrderDetailPanel1()->pbBack(), Qt::LeftButton);
    }
}

// A button of the file browser that holds the keyboard shows it, however the keyboard came
// there: by Tab, or by a click (after which the blank and Return press it again).
TEST_F(FileBrowser, AButtonThatHoldsTheKeyboardShowsIt)
{
    const struct Case {
        const char* way;
        int button;
        bool byTab;
        // A folder that is made takes the keyboard to its row in the tree. The create button
        // therefore keeps the keyboard after a click only if the creation fails, hence the fault
        // in the first case.
        bool createFails;
    } cases[] = {
        {"Ordner erstellen clicked, the folder not made", 2, false, true},
        {"Aktualisieren clicked", 0, false, false},
        {"Ordner erstellen reached by Tab", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        WithData([](FakeData& d) { d.Remove(kBergmann, kNew); });
        SampleNewFolder();
        Open("4701");
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window())) << "the main window never became active";
        ClickRow("Sub");
        QPushButton* button = Panel()->pbControl(c.button);
        ASSERT_TRUE(button->isEnabled());
        // The look before the focus arrives, taken with the button enabled. It is enabled again
        // for the second picture, so a difference between the two cannot come from the greyed-out
        // state.
        const QImage before = button->grab().toImage();
        if (c.byTab) {
            ASSERT_TRUE(vt::test::TabTo(button));
        } else {
            if (c.createFails) {
                FakeInjection down = FakeInjection::Fault(QStringLiteral("down"));
                down.action = QStringLiteral("CreateFolder");
                Service().Inject(down);
            }
            QTest::mouseClick(button, Qt::LeftButton);
            Service().ClearInjections();
        }
        ASSERT_EQ(vt::test::FocusIn(Window()), button) << "the keyboard is on the button";
        ASSERT_TRUE(button->isEnabled());
        const QImage focused = button->grab().toImage();
        EXPECT_NE(focused, before) << "no focus mark on the button";

        // The keyboard leaves it by a click on the tree: the mark goes with it.
        ClickRow("Sub");
        ASSERT_NE(vt::test::FocusIn(Window()), button);
        // Compared with the focused picture and not with the first one, because just the loss of
        // the mark matters here; other details of the button may differ from the beginning.
        EXPECT_NE(button->grab().toImage(), focused) << "the mark stays without the keyboard";
        dialogs.shown.clear();
        QTest::mouseClick(Window()->OrderDetailPanel1()->pbBack(), Qt::LeftButton);
    }
}

// After a rename the tree is listed anew and sorted: the renamed entry is the selected row,
// framed where the tree shows a frame, so the next Delete (which asks nothing) removes it and
// no other file. By F2 after Tab, by a double-click, and inside a folder that the reload closed.
TEST_F(FileBrowser, TheRenamedEntryStaysTheSelectedRow)
{
    // The new names are chosen so that sorting moves the row: zz.jpg goes from second place to the
    // end, and 0.jpg comes before its neighbours. A selection remembered by row number would then
    // point at another entry, which the Delete further down would remove.
    const struct Case {
        const char* way;
        const char* name;
        const char* renamed; // below the root folder
    } cases[] = {
        {"F2", "b.jpg", "zz.jpg"},
        {"double-click", "b.jpg", "zz.jpg"},
        {"double-click in a folder", "c.jpg", "Sub\\0.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        WithData([](FakeData& d) { d.Remove(kBergmann, kNew); });
        SampleNewFolder();
        Open("4701");
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window())) << "the main window never became active";
        const QString name = QLatin1String(c.name);
        const bool byKey = QLatin1String(c.way) == QLatin1String("F2");
        if (name == "c.jpg")
            Tree()->ExpandNode(Row("Sub"));
        if (byKey) {
            ASSERT_TRUE(vt::test::TabTo(Tree()));
            for (int i = 0; i < 5 && Selected() != QStringList{name}; ++i)
                vt::test::PressIn(Window(), Qt::Key_Down);
            ASSERT_EQ(Selected(), QStringList{name});
            vt::test::PressIn(Window(), Qt::Key_F2);
        } else {
            DoubleClickRow(name);
        }
        QLineEdit* editor = Panel()->RenameEditor();
        ASSERT_NE(editor, nullptr) << "no rename began";
        const QString renamed = QString::fromLatin1(c.renamed);
        // The table holds the path below the root, while the editor takes just a name, so the last
        // part is cut out: "Sub\0.jpg" is typed as "0.jpg".
        QTest::keyClicks(editor, renamed.section('\\', -1));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_EQ(Panel()->RenameEditor(), nullptr);
        ASSERT_TRUE(OnServer(kNew + "\\" + renamed));

        const QString shownName = renamed.section('\\', -1);
        EXPECT_EQ(Selected(), QStringList{shownName}) << "rows: " << Rows().join(", ").toStdString();
        const TreeView_NodePtr node = Row(shownName);
        ASSERT_NE(node, nullptr) << "the renamed entry is shown";
        const QList<QModelIndex> framed = vt::test::DrawnFocusFrames::Of(Tree());
        // A focus frame is reported for the first column, so the index under the name is brought
        // to column 0 before the two are compared.
        const QModelIndex row = Tree()->indexAt(Tree()->NameCellRect(node).center()).siblingAtColumn(0);
        // After Tab the frame has to be visible and on the renamed row. After a mouse action the
        // tree may draw none, but one on a different row would mislead the user about what Delete
        // removes.
        if (byKey) {
            EXPECT_EQ(framed, QList<QModelIndex>{row}) << "the frame is on the renamed row";
        } else {
            EXPECT_TRUE(framed.isEmpty() || framed == QList<QModelIndex>{row}) << "a frame on another row";
        }

        Service().ClearLog();
        Press(1);
        EXPECT_FALSE(OnServer(kNew + "\\" + renamed)) << "Delete removed the renamed entry";
        for (const char* other : {"a.jpg", "b.jpg", "Sub", "Sub\\c.jpg"}) {
            const QString path = QString::fromLatin1(other);
            // Skips the entry that was renamed, whose old path is rightly gone. The second
            // comparison covers the case inside Sub: "c.jpg" in the table matches the path
            // "Sub\c.jpg".
            if (path != QLatin1String(c.name) && path != QStringLiteral("Sub\\") + QLatin1String(c.name)) {
                EXPECT_TRUE(OnServer(kNew + "\\" + path)) << "Delete removed " << other;
            }
        }
        EXPECT_EQ(Requests("Delete").size(), 1);
        QTest::mouseClick(Window()->OrderDetailPanel1()->pbBack(), Qt::LeftButton);
    }
}

// The tree shows where the focus is, with rows and without any.
TEST_F(FileBrowser, TheTreeShowsTheFocus)
{
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "with rows");
        if (empty)
            WithData([](FakeData& d) {
                // The folder is removed and made again so that it exists but is empty. A missing
                // folder would disable the tree, and a disabled tree cannot take the focus.
                d.Remove(kBergmann, kNew);
                d.MakeFolder(kBergmann, kNew);
            });
        else
            SampleNewFolder();
        Open("4701");
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window())) << "the main window never became active";
        ASSERT_EQ(Tree()->RowCount(), empty ? 0 : 3);
        EXPECT_TRUE(vt::test::ShowsTheFocus(Tree()));
        QTest::mouseClick(Window()->OrderDetailPanel1()->pbBack(), Qt::LeftButton);
    }
}

TEST_F(FileBrowser, RenameEndedWithoutACommitReleasesEverything)
{
    SampleNewFolder();
    Open("4701");
    Window()->activateWindow();
    // Two ways to end the editor without Return: Escape, and losing the focus. Both start from the
    // same row, so the second pass also shows that the first one left the panel usable.
    for (int way = 0; way < 2; ++way) {
        DoubleClickRow("a.jpg");
        QLineEdit* editor = Panel()->RenameEditor();
        ASSERT_NE(editor, nullptr) << way;
        QTest::keyClicks(editor, "other");
        if (way == 0) {
            QTest::keyClick(editor, Qt::Key_Escape);
        } else {
            // The focus goes elsewhere.
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QCoreApplication::sendEvent(editor, &out);
            // Turns the event loop once after the focus event, so that an ending which is merely
            // queued is carried out before the checks.
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(Panel()->RenameEditor(), nullptr) << way;
        EXPECT_FALSE(AppFlags::DisableAction()) << way;
        EXPECT_EQ(Enabled(), (Buttons{true, true, false, true})) << way << ": the buttons of the selection";
    }
    EXPECT_TRUE(Requests("Rename").isEmpty());
    EXPECT_TRUE(OnServer(kNew + "\\a.jpg"));
}

TEST_F(FileBrowser, RefusedNamesAreNeverSentToTheService)
{
    SampleNewFolder();
    Open("4701");
    struct Case {
        const char* typed;
        bool message;
    };
    // Two kinds of refusal. Device names, with or without an extension, and a name made of dots
    // alone bring a message. Blank input and a name that equals the old one, even if only the case
    // differs, count as no change and end the editor silently.
    const Case cases[] = {
        {"CON", true}, {"nul.txt", true}, {"...", true},    {"   ", false},
        {"", false},   {"A.JPG", false},  {"a.jpg", false},
    };
    for (const Case& c : cases) {
        dialogs.shown.clear();
        DoubleClickRow("a.jpg");
        QLineEdit* editor = Panel()->RenameEditor();
        ASSERT_NE(editor, nullptr) << c.typed;
        editor->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(dialogs.shown.size(), c.message ? 1 : 0) << c.typed;
        if (c.message && !dialogs.shown.isEmpty()) {
            EXPECT_EQ(dialogs.shown[0].text, Text("message_CanNotRename")) << c.typed;
        }
        EXPECT_FALSE(AppFlags::DisableAction()) << c.typed;
        EXPECT_EQ(Enabled(), (Buttons{true, true, false, true})) << c.typed;
    }
    EXPECT_TRUE(Requests("Rename").isEmpty());
    // The names are judged locally: not even the question whether the name exists goes to the
    // service.
    EXPECT_TRUE(Requests("FileExists").isEmpty());
}

TEST_F(FileBrowser, ANameInUseIsRefusedWithItsMessage)
{
    SampleNewFolder();
    Open("4701");
    DoubleClickRow("a.jpg");
    Panel()->RenameEditor()->setText("b.jpg");
    QTest::keyClick(Panel()->RenameEditor(), Qt::Key_Return);
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The colliding name is quoted in the message, and the rename ends without a request, so both
    // files stay as they were.
    EXPECT_EQ(dialogs.shown[0].text,
              QString::fromUtf8(
                  "Der Name \"b.jpg\" wird bereits verwendet. Bitte wählen Sie einen anderen Namen."));
    EXPECT_EQ(dialogs.shown[0].title, QString());
    EXPECT_TRUE(Requests("Rename").isEmpty());
    EXPECT_TRUE(OnServer(kNew + "\\a.jpg"));
}

TEST_F(FileBrowser, RenameOnlyForASavedNewOrder)
{
    // An order in READY has rows that can be selected and saved, yet its files keep their names:
    // the double-click opens no editor and leaves the action flag clear.
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, kReady);
        d.AddFile(kBergmann, kReady + "\\x.pdf", 10);
    });
    Open("4703");
    DoubleClickRow("x.pdf");
    EXPECT_EQ(Panel()->RenameEditor(), nullptr);
    EXPECT_FALSE(AppFlags::DisableAction());
}

TEST_F(FileBrowser, DropsAreCollectedAndUploadedAfterTheDelay)
{
    SampleNewFolder();
    Open("4701");
    const QString photo = MakeFile("photo.jpg");
    const QString folder = MakeFile("Shoot/inside.jpg");
    const QString hidden = MakeFile(".hidden.jpg");

    Drop({photo});
    EXPECT_EQ(Panel()->DropFiles().size(), 1);
    EXPECT_TRUE(Panel()->DropFileStarter()->isActive());
    // The half second collects drops: what arrives meanwhile joins the same upload instead of
    // starting one of its own.
    EXPECT_EQ(Panel()->DropFileStarter()->interval(), 500);

    // Text only, or hidden files only: nothing taken, the earlier drop still waits.
    Drop({}, QStringLiteral("just text"));
    Drop({hidden});
    EXPECT_EQ(Panel()->DropFiles().size(), 1);
    {
        ScopedFlag busy(AppFlags::DisableAction());
        Drop({folder});
    }
    EXPECT_EQ(Panel()->DropFiles().size(), 1) << "a drop while busy is not taken";

    Drop({QFileInfo(folder).path(), photo});
    // Three paths have been accepted by now, but photo.jpg was dropped twice and counts once,
    // which leaves two entries.
    ASSERT_EQ(Panel()->DropFiles().size(), 2);
    // While another action runs, the timer waits again.
    {
        ScopedFlag busy(AppFlags::DisableAction());
        // Calls the timer's handler directly while another action holds the flag. It must keep the
        // files and start the timer again; otherwise the drop would be lost or would run into the
        // other action.
        Panel()->DropFileStarter_Action();
        EXPECT_TRUE(Panel()->DropFileStarter()->isActive());
        EXPECT_EQ(Panel()->DropFiles().size(), 2);
    }
    QList<Handed> runs;
    // Created only now, which is early enough: the event loop that can fire the timer runs in the
    // wait below.
    const auto driver = RecordTransfers(runs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel()->DropFiles().isEmpty() && runs.size() == 1; }, 30000))
        << "the dropped files' upload hung";
    // The dropped folder keeps its name on the server and its contents go beneath it, while the
    // single file lands directly in the root.
    EXPECT_EQ(runs[0].serverPaths, QStringList({kNew + "\\Shoot\\inside.jpg", kNew + "\\photo.jpg"}));
    EXPECT_EQ(runs[0].localFiles, QStringList({folder, photo}));
    EXPECT_TRUE(OnServer(kNew + "\\Shoot\\inside.jpg"));
    EXPECT_TRUE(OnServer(kNew + "\\photo.jpg"));
    EXPECT_FALSE(AppFlags::DisableAction());
    EXPECT_TRUE(Tree()->isEnabled());
}

TEST_F(FileBrowser, ADropWhoseFolderCannotBeListedAgainUploadsNothingAndSaysSo)
{
    SampleNewFolder();
    Open("4701");
    const QString photo = MakeFile("photo.jpg");
    Drop({photo});
    ASSERT_EQ(Panel()->DropFiles().size(), 1);
    // Injected after the drop has been accepted, so the failure hits the listing that the upload
    // makes first. Without that listing the names already taken in the folder would be unknown.
    FakeInjection down = FakeInjection::Fault(QStringLiteral("down"));
    down.action = QStringLiteral("GetFilesList");
    Service().Inject(down);
    QList<Handed> runs;
    const auto driver = RecordTransfers(runs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel()->DropFiles().isEmpty(); }, 30000))
        << "the drop's timer hung";
    // Some extra time after the list of waiting files has emptied, so an upload that started late
    // would still be recorded.
    QTest::qWait(100);
    EXPECT_TRUE(runs.isEmpty()) << "nothing goes up into a folder that could not be listed";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: down\n") +
                  TextDictionary::ForDisplay(Text("MessageBox_FolderNotRead")));
    EXPECT_FALSE(AppFlags::DisableAction());
}

TEST_F(FileBrowser, DropsAreRefusedOutsideASavedNewOrder)
{
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, kReady);
        d.AddFile(kBergmann, kReady + "\\x.pdf", 10);
    });
    Open("4703");
    ASSERT_FALSE(Panel()->RootFolder().isEmpty());
    Drop({MakeFile("photo.jpg")});
    EXPECT_TRUE(Panel()->DropFiles().isEmpty());
    EXPECT_FALSE(Panel()->DropFileStarter()->isActive());
}

TEST_F(FileBrowser, DraggingFilesSelectsTheFolderADropWouldGoInto)
{
    SampleNewFolder();
    WithData([](FakeData& d) { d.MakeFolder(kBergmann, kNew + "\\Sub\\Inner"); });
    Open("4701");
    ClickRow("a.jpg");
    ClickRow("b.jpg", Qt::ControlModifier);
    // From here on the selection shows where a drop would go, so the two rows selected earlier
    // have to give way. No selection at all stands for the root folder.
    DragEnter();
    EXPECT_TRUE(Selected().isEmpty()) << "entering clears the selection";
    DragOver("Sub");
    EXPECT_EQ(Selected(), QStringList{"Sub"});
    DragOver("a.jpg");
    EXPECT_TRUE(Selected().isEmpty()) << "a top-level file: the root";
    // Once Sub is open, c.jpg has a row of its own. The pointer over that file must mark Sub,
    // since a file cannot be a target, whereas over Inner it marks Inner itself.
    Tree()->ExpandNode(Row("Sub"));
    DragOver("c.jpg");
    EXPECT_EQ(Selected(), QStringList{"Sub"}) << "a file inside a folder: that folder";
    DragOver("Inner");
    EXPECT_EQ(Selected(), QStringList{"Inner"});
    {
        ScopedFlag busy(AppFlags::DisableAction());
        DragEnter();
        DragOver("Sub");
        EXPECT_TRUE(Selected().isEmpty()) << "no target while an action runs";
    }
    // The action has ended before the drop: the drop's own point names the folder, also when
    // the pointer's crossing out of the tree (to the window the drag began in) is handled only
    // after the drag came in.
    QEvent leave(QEvent::Leave);
    // Sent after the drag came in, to imitate a late leave event. If leaving cleared a remembered
    // target, the drop would go astray; the drop's own position therefore has to decide.
    QCoreApplication::sendEvent(Tree(), &leave);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(MakeFile("late.jpg"))});
    QDropEvent drop(QPointF(PointOf("Sub")), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Tree()->viewport(), &drop);
    EXPECT_EQ(Selected(), QStringList{"Sub"}) << "the folder under the drop";
    QList<Handed> runs;
    const auto driver = RecordTransfers(runs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.size() == 1; }, 30000)) << "the drop's upload hung";
    EXPECT_EQ(runs[0].serverPaths, QStringList{kNew + "\\Sub\\late.jpg"});
}

TEST_F(FileBrowser, AddedImagesGoIntoTheSelectedFolderAndOnToTheTransferWindow)
{
    SampleNewFolder();
    Open("4701");
    FakePopupMenu menu;
    FakeFileChooser chooser;
    QList<Handed> runs;
    const auto driver = RecordTransfers(runs);
    const QString photo = MakeFile("photo.jpg");
    // Four candidates, one of which goes up. The hidden file and the path that does not exist are
    // skipped without a word, the empty file is skipped with a message, so exactly one dialog is
    // expected.
    chooser.files = {photo, MakeFile(".hidden.jpg"), dir.filePath("gone.jpg"), MakeFile("empty.jpg", "")};

    ClickRow("Sub");
    menu.ChooseCaption(Text("Label_Images"));
    Press(3);
    ASSERT_EQ(menu.calls.size(), 1);
    EXPECT_EQ(menu.calls[0].captions, QStringList({Text("Label_Images"), Text("Label_Folders")}));
    const QRect main = Window()->geometry();
    // The menu opens at the add button: 305 is its left edge, 5 + 3 * 100, and the 3 in the next
    // check is its top edge within the panel.
    EXPECT_EQ(menu.calls[0].x, main.left() + 305);
    EXPECT_EQ(menu.calls[0].y, main.top() + 3 + 180);
    ASSERT_EQ(chooser.asked.size(), 1);
    EXPECT_EQ(chooser.asked[0].title, Text("Label_FileSelection"));
    EXPECT_EQ(chooser.asked[0].actionLabel, Text("Label_SelectFiles"));
    EXPECT_EQ(chooser.asked[0].cancelLabel, Text("Label_Cancel"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, Text("message_FileToSmall").replace("{filename}", "empty.jpg"));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].type, TransferModule::enumTransferType::Upload);
    EXPECT_EQ(runs[0].serverPaths, QStringList{kNew + "\\Sub\\photo.jpg"});
    EXPECT_EQ(runs[0].localFiles, QStringList{photo});
    EXPECT_TRUE(Rows().contains("c.jpg")) << "the folder was opened";
    EXPECT_TRUE(OnServer(kNew + "\\Sub\\photo.jpg")) << "uploaded";
    EXPECT_FALSE(AppFlags::DisableAction());

    // A selected file: the root folder; the question for a file on the server comes first.
    ClickRow("a.jpg");
    chooser.files = {MakeFile("a.jpg"), MakeFile("new.jpg")};
    menu.ChooseCaption(Text("Label_Images"));
    dialogs.shown.clear();
    // Answer 0 means replace. Only a.jpg is on the server already, so there is one question, and
    // both files then go up in a single run.
    dialogs.answers = {0};
    Press(3);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].serverPaths, QStringList({kNew + "\\a.jpg", kNew + "\\new.jpg"}));
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(Requests("Delete").isEmpty()) << "replaced by the upload, not deleted before";
    EXPECT_TRUE(OnServer(kNew + "\\new.jpg"));
    EXPECT_TRUE(Rows().contains("new.jpg")) << "a new top-level file is shown";
}

// Chosen images whose names become one server name ("x.jpg" and "x.jpg."): the second meets the
// first as a file on the server would, so the question is asked; Cancel leaves it out and
// Replace takes it instead of the first, so one upload never overwrites its own file.
TEST_F(FileBrowser, ChosenImagesOfOneServerNameAreAskedAbout)
{
    SampleNewFolder();
    Open("4701");
    auto adding = StartAdding();
    const QString first = MakeFile("x.jpg", "first");
    // The service name drops the trailing dot, so two distinct local files claim "x.jpg". Their
    // contents differ, but the run is told apart by its local path.
    const QString second = MakeFile("x.jpg.", "second");
    // The order of the answers matters. Round one cancels: a single question, about the second
    // file, and the first one is uploaded. Round two then finds x.jpg on the server, so replacing
    // asks twice: first about the server's file, then about the two local ones, and only the
    // second file goes up.
    for (const int answer : {1, 0}) {
        dialogs.shown.clear();
        dialogs.answers = {answer, answer};
        ClickRow("Sub");
        Add(*adding, {first, second});
        ASSERT_EQ(adding->runs.size(), answer == 1 ? 1 : 2);
        EXPECT_EQ(adding->runs.last().serverPaths, QStringList{kNew + "\\Sub\\x.jpg"});
        EXPECT_EQ(adding->runs.last().localFiles, QStringList{answer == 1 ? first : second});
        ASSERT_EQ(dialogs.shown.size(), answer == 1 ? 1 : 2) << "answer " << answer;
        // The second file meets the first: the question names both and their one server name.
        EXPECT_EQ(dialogs.shown.last().text, Text("message_SameNameInUpload")
                                                 .replace("{file1}", "x.jpg")
                                                 .replace("{file2}", "x.jpg.")
                                                 .replace("{filename}", "x.jpg"));
        if (answer == 0) { // the first file, uploaded in the first round, is on the server now
            EXPECT_EQ(dialogs.shown.first().text,
                      Text("message_FileExistsOnServer").replace("{filename}", "x.jpg"));
        }
    }
}

// Each uploaded file shows the date the service gave it at once, without Refresh: the first file
// of a folder comes with the folder's listing, the next ones and a file in the root folder do not.
TEST_F(FileBrowser, EachUploadedFileShowsItsDate)
{
    SampleNewFolder();
    Open("4701");
    auto adding = StartAdding();
    ClickRow("Sub");
    Add(*adding, {MakeFile("one.jpg"), MakeFile("two.jpg")});
    ClickRow("a.jpg");
    Add(*adding, {MakeFile("three.jpg")});
    ASSERT_EQ(adding->runs.size(), 2);

    QMap<QString, QString> dates;
    for (QModelIndex i = Tree()->model()->index(0, 0); i.isValid(); i = Tree()->indexBelow(i)) {
        const auto* node = static_cast<const TreeView_Node*>(i.internalPointer());
        // The date is read from the tooltip of the second column, where "-" stands for no date.
        // The map is keyed by path, since the files lie in different folders.
        dates[node->FileClass()->StrPath().mid(Panel()->RootFolder().size() + 1)] =
            i.siblingAtColumn(1).data(Qt::ToolTipRole).toString();
    }
    for (const QString& uploaded :
         {QStringLiteral("Sub\\one.jpg"), QStringLiteral("Sub\\two.jpg"), QStringLiteral("three.jpg")}) {
        ASSERT_TRUE(dates.contains(uploaded)) << uploaded.toStdString();
        EXPECT_NE(dates[uploaded], "-") << uploaded.toStdString();
    }
}

TEST_F(FileBrowser, AnAddedFolderIsMadeOnTheServerAndItsFilesUploaded)
{
    SampleNewFolder();
    Open("4701");
    FakePopupMenu menu;
    FakeFileChooser chooser;
    QList<Handed> runs;
    const auto driver = RecordTransfers(runs);
    const QString one = MakeFile("Shoot/1.jpg");
    const QString two = MakeFile("Shoot/Detail/2.jpg");
    // A hidden folder inside the chosen one. Neither its file nor the folder itself may appear on
    // the server.
    MakeFile("Shoot/.thumbs/t.jpg");
    chooser.folder = dir.filePath("Shoot");
    menu.ChooseCaption(Text("Label_Folders"));
    Press(3);
    // The folder chooser is titled and labelled as the file chooser is.
    ASSERT_EQ(chooser.asked.size(), 1);
    EXPECT_EQ(chooser.asked[0].title, Text("Label_FolderSelection"));
    EXPECT_EQ(chooser.asked[0].actionLabel, Text("Label_SelectFiles"));
    EXPECT_EQ(chooser.asked[0].cancelLabel, Text("Label_Cancel"));
    EXPECT_TRUE(OnServer(kNew + "\\Shoot\\Detail\\2.jpg"));
    EXPECT_FALSE(OnServer(kNew + "\\Shoot\\.thumbs"));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].serverPaths, QStringList({kNew + "\\Shoot\\1.jpg", kNew + "\\Shoot\\Detail\\2.jpg"}));
    EXPECT_EQ(runs[0].localFiles, QStringList({one, two}));

    // Dismissed menu, cancelled dialogs, a file given as the folder: nothing at all.
    menu.Dismiss();
    Press(3);
    menu.ChooseCaption(Text("Label_Images"));
    chooser.files.clear();
    Press(3);
    menu.ChooseCaption(Text("Label_Folders"));
    chooser.folder = one;
    Press(3);
    EXPECT_EQ(runs.size(), 1);
    EXPECT_FALSE(AppFlags::DisableAction());
    EXPECT_EQ(Enabled(), (Buttons{true, false, true, true}));
}

TEST_F(FileBrowser, SavingTakesEachSelectedItemOnceIntoTheChosenFolder)
{
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, kReady + "\\JPG");
        d.AddFile(kBergmann, kReady + "\\JPG\\1.jpg", 10);
        d.AddFile(kBergmann, kReady + "\\JPG\\2.jpg", 10);
        d.AddFile(kBergmann, kReady + "\\x.pdf", 10);
    });
    Open("4703");
    FakeFileChooser chooser;
    QList<Handed> runs;
    const auto driver = RecordTransfers(runs);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Stops the test unless the desktop lies inside its own temporary home, because the next steps
    // create folders and files there.
    ASSERT_TRUE(desktop.startsWith(home.path()));
    QDir().mkpath(desktop);

    Tree()->ExpandNode(Row("JPG"));
    ClickRow("JPG");
    // 1.jpg is selected by itself as well as through its folder. The expected list has it once, so
    // the selected items are merged before the transfer.
    ClickRow("1.jpg", Qt::ControlModifier);
    ClickRow("x.pdf", Qt::ControlModifier);
    Press(1);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].type, TransferModule::enumTransferType::Download);
    EXPECT_EQ(runs[0].serverPaths,
              QStringList({kReady + "\\JPG\\1.jpg", kReady + "\\JPG\\2.jpg", kReady + "\\x.pdf"}));
    // Below the target the server's structure is kept, with backslashes turned into slashes. A
    // file selected on its own, such as x.pdf, lies directly in the target.
    EXPECT_EQ(runs[0].localFiles,
              QStringList({desktop + "/JPG/1.jpg", desktop + "/JPG/2.jpg", desktop + "/x.pdf"}));
    EXPECT_TRUE(QFileInfo(desktop + "/JPG").isDir()) << "folders are made, never transferred";
    for (const QString& file : runs[0].localFiles)
        EXPECT_EQ(QFileInfo(file).size(), 10) << file.toStdString();

    // In a chosen folder; cancelled, or a file given as the folder: nothing.
    chooser.folder = dir.path();
    ClickRow("x.pdf");
    Press(2);
    ASSERT_FALSE(chooser.asked.isEmpty());
    EXPECT_EQ(chooser.asked[0].title, Text("Label_FolderSelection"));
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].localFiles, QStringList{dir.filePath("x.pdf")});
    chooser.folder.clear();
    Press(2);
    chooser.folder = MakeFile("not-a-folder");
    Press(2);
    EXPECT_EQ(runs.size(), 2);
    EXPECT_FALSE(AppFlags::DisableAction());
}

// The disk under the chosen folder stalls (a frozen file system, a network folder that stops
// answering) while a save replaces a folder of the same name there. The save's changes (setting
// the old folder aside, trashing it, making the new one) run on file threads: the window's timers
// keep firing, no disk call runs on the GUI thread, and the main window's close box closes it
// while the disk still stalls. Once the disk answers, the old folder lies whole in the trash and
// nothing is half done; without the close, the save goes on and fills the new folder.
TEST_F(FileBrowser, ASaveIntoAFolderOnAStalledDiskKeepsTheWindowAliveAndLetsItClose)
{
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, kReady + "\\JPG");
        d.AddFile(kBergmann, kReady + "\\JPG\\1.jpg", 10);
    });
    const struct {
        const char* name;
        bool close;
    } cases[] = {{"the close box while the disk stalls", true}, {"the disk answers again", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the round before left, then a folder with an old file is put in the way, so
        // that the save has something to replace.
        QDir(dir.filePath("JPG")).removeRecursively();
        MakeFile("JPG/old.jpg", "old");
        Open("4703");
        Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
        FakeFileChooser chooser;
        chooser.folder = dir.path();
        FakeTrash trash;
        QList<Handed> runs;
        const auto driver = RecordTransfers(runs);
        QList<int> quits;
        // Takes the place of the real quit: the codes are collected, so closing the window does
        // not end the test program.
        ProgramQuit::SetHandler([&](int code) { quits << code; });
        SlowDisk disk({.folders = true});
        // An upper bound for the stall. If the window really waited for the disk, the stall would
        // end here and the test would fail on the check of this limit instead of hanging.
        disk.safetyLimit = std::chrono::milliseconds(60000);

        // A timer of the window's: it keeps firing while the disk stalls, and acts after a few turns.
        int stalledTicks = 0;
        bool acted = false;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // Counts only ticks that fall within the stall, and acts on the third: with a 10 ms
            // interval the first two return early. By then the event loop has demonstrably turned
            // while the disk was not answering. The acted flag keeps the step from being repeated.
            if (acted || !disk.Stalling() || ++stalledTicks < 3)
                return;
            acted = true;
            if (c.close)
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                    Window()->windowHandle());
            else
                disk.Resume();
        });
        tick.start();
        ClickRow("JPG");
        Press(2); // save in a folder; the old JPG is replaced (the question's default)
        // Taken immediately after the press returns. If the window is closed, the save must give
        // up its wait while the disk still stalls, and that state is lost as soon as Resume is
        // called.
        const bool stalledAfterThePress = disk.Stalling();
        tick.stop();

        EXPECT_TRUE(acted) << "the timers stood still while the disk stalled";
        EXPECT_FALSE(disk.SafetyLimitReached()) << "the window waited for the stalled disk (hung)";
        EXPECT_FALSE(disk.CalledOnThisThread()) << "a disk call ran on the GUI thread";
        {
            // The trash records its calling threads from other threads, hence the lock around the
            // look at its list.
            const std::lock_guard<std::mutex> lock(trash.mutex);
            EXPECT_EQ(trash.threads.count(std::this_thread::get_id()), 0u)
                << "the trash ran on the GUI thread";
        }
        if (c.close) {
            EXPECT_TRUE(stalledAfterThePress) << "the save waited for the disk";
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Window()->isVisible(); }, 10000))
                << "the close box did not close the window";
            EXPECT_EQ(quits, QList<int>({0}));
            EXPECT_TRUE(disk.Stalling()) << "closed only once the disk was back";
            disk.Resume();
            // The file threads go on after the save has been given up. Waiting for them here
            // ensures that setting aside and trashing are finished before the folders are
            // examined.
            EXPECT_TRUE(ReplacingFile::FinishPendingWork(30000)) << "the files' threads hung";
            EXPECT_TRUE(runs.isEmpty()) << "nothing was transferred";
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("JPG")));
        } else {
            ASSERT_EQ(runs.size(), 1);
            EXPECT_EQ(runs[0].localFiles, QStringList{dir.filePath("JPG/1.jpg")});
            EXPECT_EQ(QFileInfo(dir.filePath("JPG/1.jpg")).size(), 10);
            // A later wait (a service call's) still refuses the close box, now and afterwards.
            bool sent = false;
            QTimer::singleShot(0, [&] {
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                    Window()->windowHandle());
                sent = true;
            });
            // Keeps turning the event loop in the mode that refuses input until the close event
            // has been sent. The turns that follow would reveal a close that had only been put
            // off.
            while (!sent)
                EventPump::RefusingInput(true);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            EXPECT_TRUE(Window()->isVisible()) << "a refused close box was carried out later";
            EXPECT_TRUE(quits.isEmpty());
        }
        // The old folder, whole, in the trash; nothing set aside stays beside the new one.
        ASSERT_EQ(trash.moved.size(), 1);
        const QString aside = QFileInfo(trash.moved[0]).fileName();
        EXPECT_TRUE(QFile::exists(trash.InBin(aside) + "/old.jpg"));
        EXPECT_EQ(QDir(dir.path()).entryList({"JPG_*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        EXPECT_FALSE(AppFlags::DisableAction());
        // The handler refers to the quits list of this round, which is about to be destroyed, so
        // it has to be taken out before the round ends.
        ProgramQuit::SetHandler({});
    }
}

// The desktop is the folder that the desktop names (the XDG user folders), made when the user
// has none yet; when it cannot be made the user is told, and nothing is transferred.
TEST_F(FileBrowser, SavingOnTheDesktopGoesToTheNamedDesktopFolderMadeWhenMissing)
{
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, kReady);
        d.AddFile(kBergmann, kReady + "\\x.pdf", 10);
    });
    Open("4703");
    QList<Handed> runs;
    const auto driver = RecordTransfers(runs);
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The test writes a configuration file below this path, so it first makes sure the path lies
    // in its own temporary home.
    ASSERT_TRUE(config.startsWith(home.path()));
    // Writes the user-folders file afresh for each case. The file is closed as the lambda returns,
    // so the setting is complete on disk before the next press reads it.
    const auto nameDesktop = [&](const char* value) {
        QDir().mkpath(config);
        QFile dirs(config + "/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dirs.write(QByteArray("XDG_DESKTOP_DIR=\"") + value + "\"\n");
    };

    nameDesktop("$HOME/Schreibtisch");
    const QString desktop = home.path() + "/Schreibtisch";
    ASSERT_FALSE(QFileInfo::exists(desktop));
    ClickRow("x.pdf");
    Press(1);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].localFiles, QStringList{desktop + "/x.pdf"});
    EXPECT_EQ(QFileInfo(desktop + "/x.pdf").size(), 10);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // A desktop below a plain file cannot be made.
    QFile plain(home.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    nameDesktop("$HOME/plain/Desktop");
    // The row selected for the first save is still selected, so no click is needed and the desktop
    // is the one thing that differs.
    Press(1);
    EXPECT_EQ(runs.size(), 1) << "nothing transferred";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(Text("MessageBox_DesktopNotMade")))
        << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(dialogs.shown[0].text.contains(home.path() + "/plain/Desktop"));
    EXPECT_FALSE(AppFlags::DisableAction());
}

// What the user sees after an upload: the new file in the tree where it went, whatever the
// state of the folder it went into, at once.
TEST_F(FileBrowser, AnUploadedFileShowsWhereItWentAtOnce)
{
    const QString made = QStringLiteral("{made}"); // the new folder's name, in the user's language
    struct Case {
        const char* what;
        std::function<void()> act; // selects the target and uploads photo.jpg into it
        // Paths below the root from top to bottom. A marker stands for the name of the newly made
        // folder, whose text comes from the dictionary and is filled in before the comparison.
        QStringList shown;
    };
    const auto adding = StartAdding();
    QList<Handed>& runs = adding->runs;
    const auto addImage = [&] { Add(*adding, {MakeFile("photo.jpg")}); };
    // A new file is added below its siblings, not sorted in: in the first case photo.jpg comes
    // after Sub, where a fresh listing would put it between b.jpg and Sub. A folder that received
    // a file is expected to be open, even if it was closed before.
    const Case cases[] = {
        {"the root, nothing selected", [&] { addImage(); }, {"a.jpg", "b.jpg", "Sub", "photo.jpg"}},
        {"a folder just made and kept selected",
         [&] {
             Press(2);
             addImage();
         },
         {"a.jpg", "b.jpg", made, made + "\\photo.jpg", "Sub"}},
        {"an open folder",
         [&] {
             Tree()->ExpandNode(Row("Sub"));
             ClickRow("Sub");
             addImage();
         },
         {"a.jpg", "b.jpg", "Sub", "Sub\\c.jpg", "Sub\\photo.jpg"}},
        {"a closed folder a drop goes into",
         [&] {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(MakeFile("photo.jpg"))});
             const QPoint at = PointOf("Sub");
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
             QCoreApplication::sendEvent(Tree()->viewport(), &enter);
             QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
             QCoreApplication::sendEvent(Tree()->viewport(), &move);
             QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
             QCoreApplication::sendEvent(Tree()->viewport(), &drop);
             // A drop is uploaded only after its delay, so this case has to wait, while the other
             // cases have finished by the time their press returns.
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return Panel()->DropFiles().isEmpty() && !runs.isEmpty(); }, 30000))
                 << "the dropped files' upload hung";
         },
         {"a.jpg", "b.jpg", "Sub", "Sub\\c.jpg", "Sub\\photo.jpg"}},
        {"a chosen folder, made on the server by the upload",
         [&] {
             MakeFile("Shoot/photo.jpg");
             Add(*adding, {}, dir.filePath("Shoot"));
         },
         {"a.jpg", "b.jpg", "Sub", "Shoot", "Shoot\\photo.jpg"}},
    };
    for (const Case& c : cases) {
        SampleNewFolder();
        Open("4701");
        runs.clear();
        c.act();
        ASSERT_EQ(runs.size(), 1) << c.what;
        QStringList shown = c.shown;
        shown.replaceInStrings(made, Text("Label_NewFolder"));
        EXPECT_EQ(Shown(), shown) << c.what;
        for (const QString& path : shown)
            EXPECT_TRUE(OnServer(kNew + "\\" + path)) << c.what << ": " << path.toStdString();
        // The new row is there for the eye too, not only in the lookups.
        const TreeView_NodePtr photo = Tree()->GetNodeByFilePath(kNew + "\\" + shown.last());
        EXPECT_NE(photo, nullptr) << c.what;
        // A node found by its path could still lie in a closed folder. A cell with an extent shows
        // that the row is really laid out in the view.
        EXPECT_FALSE(Tree()->NameCellRect(photo).isEmpty()) << c.what;
        EXPECT_FALSE(AppFlags::DisableAction()) << c.what;
        // The next case builds the sample folder again, so the store and the local photo are reset
        // here.
        WithData([](FakeData& d) { d.Remove(kBergmann, kNew); });
        QFile::remove(dir.filePath("photo.jpg"));
    }
}

TEST_F(FileBrowser, AReplacedFileKeepsItsOneRow)
{
    SampleNewFolder();
    Open("4701");
    const auto adding = StartAdding();
    Tree()->ExpandNode(Row("Sub"));
    // One answer is enough: in the root only a.jpg exists already. The c.jpg on the server lies in
    // Sub, so the one going into the root is new and raises no question.
    dialogs.answers = {0};
    Add(*adding, {MakeFile("a.jpg"), MakeFile("c.jpg")});
    ClickRow("Sub");
    dialogs.answers = {0};
    Add(*adding, {MakeFile("c.jpg")});
    ASSERT_EQ(adding->runs.size(), 2);
    // Two replaced files and one new file give five rows, not seven. The replaced ones keep their
    // place, and the new c.jpg stands at the end of the root.
    EXPECT_EQ(Shown(), QStringList({"a.jpg", "b.jpg", "Sub", "Sub\\c.jpg", "c.jpg"}));
}

// A folder whose name the code page lacks, as the service lists it, receives uploads at
// that very path; a name typed for a rename follows the rule of uploaded names.
TEST_F(FileBrowser, AFolderNamedOutsideTheCodePageReceivesUploadsAtItsListedPath)
{
    const QString lodz = QString::fromUtf8("Łódź");
    SampleNewFolder();
    WithData([&](FakeData& d) { d.MakeFolder(kBergmann, kNew + "\\" + lodz); });
    Open("4701");
    const auto adding = StartAdding();
    ClickRow(lodz);
    Add(*adding, {MakeFile("photo.jpg")});
    ASSERT_EQ(adding->runs.size(), 1);
    // The folder's path is used exactly as the service listed it. Converting it by the rule for
    // new names would address a different folder.
    EXPECT_EQ(adding->runs[0].serverPaths, QStringList{kNew + "\\" + lodz + "\\photo.jpg"});
    EXPECT_TRUE(OnServer(kNew + "\\" + lodz + "\\photo.jpg"));
    EXPECT_TRUE(Shown().contains(lodz + "\\photo.jpg"));
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();

    // Typed for a rename, the same name becomes what an upload of "Łódź.jpg" would be named.
    ClickRow("a.jpg");
    Add(*adding, {MakeFile(lodz + ".jpg")});
    // The first and last letters have no place in the code page and become underscores, while "ó"
    // and "d" stay. The rename below follows the same rule, so the name typed with a 2 at its end
    // becomes "_ód_2".
    const QString uploadedName = QString::fromUtf8("_ód_");
    EXPECT_TRUE(OnServer(kNew + "\\" + uploadedName + ".jpg"));
    DoubleClickRow("Sub");
    ASSERT_NE(Panel()->RenameEditor(), nullptr);
    Panel()->RenameEditor()->setText(lodz + "2");
    QTest::keyClick(Panel()->RenameEditor(), Qt::Key_Return);
    EXPECT_TRUE(OnServer(kNew + "\\" + uploadedName + "2\\c.jpg"));
    EXPECT_FALSE(OnServer(kNew + "\\" + lodz + "2"));
}

// Another row of a folder opened while the folder's first listing waits: one listing, each
// entry kept and shown once.
TEST_F(FileBrowser, AFolderReopenedWhileItsListingLoadsShowsEachEntryOnce)
{
    SampleNewFolder();
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, kNew + "\\Sub\\Inner");
        d.AddFile(kBergmann, kNew + "\\Sub\\Inner\\1.jpg", 10);
        d.AddFile(kBergmann, kNew + "\\Sub\\Inner\\2.jpg", 10);
    });
    Open("4701");
    Tree()->ExpandNode(Row("Sub"));
    const TreeView_NodePtr first = Row("Inner");
    ASSERT_NE(first, nullptr);
    // Kept apart from its row, because the rows are replaced when Sub is closed and opened again,
    // while the children are stored with this object.
    const FileClassPtr inner = first->FileClass();
    FakeInjection slow = FakeInjection::Delay(400);
    slow.action = QStringLiteral("GetFilesList");
    // Only the first listing is slow. A second one, if it were wrongly sent, would be answered at
    // once and could add the entries twice.
    slow.times = 1;
    Service().Inject(slow);
    Service().ClearLog();
    DuringNextCall reopen([&] {
        // Sub closed and opened again: a new row of Inner, opened at once.
        Tree()->CollapseNode(Row("Sub"));
        Tree()->ExpandNode(Row("Sub"));
        Tree()->ExpandNode(Row("Inner"));
    });
    // Begins the slow listing through the old row. During the wait the callback closes and reopens
    // Sub and expands a new row for the same folder, so two rows await the result of one request.
    Tree()->ExpandNode(first);
    ASSERT_TRUE(reopen.RanDuringCall());
    EXPECT_EQ(Listings(kNew + "\\Sub\\Inner"), 1);
    EXPECT_EQ(Shown(), QStringList({"a.jpg", "b.jpg", "Sub", "Sub\\c.jpg", "Sub\\Inner", "Sub\\Inner\\1.jpg",
                                    "Sub\\Inner\\2.jpg"}));
    EXPECT_EQ(inner->KeptChildren().size(), 2);
    Tree()->CollapseNode(Row("Inner"));
    Tree()->ExpandNode(Row("Inner"));
    // Seven rows: a.jpg, b.jpg, Sub, its c.jpg and Inner, and the two files in Inner. Closing and
    // reopening adds none and asks the service nothing.
    EXPECT_EQ(Shown().size(), 7);
    EXPECT_EQ(Listings(kNew + "\\Sub\\Inner"), 1);
}

TEST_F(FileBrowser, AHiddenFolderChosenByNameIsUploaded)
{
    SampleNewFolder();
    Open("4701");
    const auto adding = StartAdding();
    // The user picked this folder explicitly, so its leading dot does not exclude it, but the dot
    // is dropped from the server name: ".Shoot" arrives as "Shoot".
    const QString inside = MakeFile(".Shoot/1.jpg");
    MakeFile(".Shoot/.cache.jpg");
    Add(*adding, {}, dir.filePath(".Shoot"));
    ASSERT_EQ(adding->runs.size(), 1);
    EXPECT_EQ(adding->runs[0].localFiles, QStringList{inside}) << "hidden files inside it stay hidden";
    EXPECT_TRUE(OnServer(kNew + "\\Shoot\\1.jpg"));
}

TEST_F(FileBrowser, FilesWhoseNameTheServiceRefusesAreNamedWhenLeftOut)
{
    SampleNewFolder();
    Open("4701");
    const auto adding = StartAdding();
    const QString photo = MakeFile("photo.jpg");
    // Two names are reserved device names despite their extensions, one in upper and one in lower
    // case. Each gets a message of its own, in the order chosen, and the usable file between them
    // is still uploaded.
    Add(*adding, {MakeFile("CON.jpg"), photo, MakeFile("lpt1.tif")});
    QStringList texts;
    for (const auto& shown : dialogs.shown)
        texts << shown.text;
    EXPECT_EQ(texts, QStringList({Text("message_FileNameRefused").replace("{filename}", "CON.jpg"),
                                  Text("message_FileNameRefused").replace("{filename}", "lpt1.tif")}));
    ASSERT_EQ(adding->runs.size(), 1);
    EXPECT_EQ(adding->runs[0].localFiles, QStringList{photo});
}

// Files of one name from different folders, saved into one folder: the second meets the
// first as an existing file.
TEST_F(FileBrowser, TwoFilesOfOneNameAskBeforeTheSecondReplacesTheFirst)
{
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, kReady + "\\JPG");
        d.MakeFolder(kBergmann, kReady + "\\TIFF");
        d.AddFile(kBergmann, kReady + "\\JPG\\1.jpg", 10);
        d.AddFile(kBergmann, kReady + "\\TIFF\\1.jpg", 20);
    });
    Open("4703");
    FakeFileChooser chooser;
    QList<Handed> runs;
    const auto driver = RecordTransfers(runs);
    chooser.folder = dir.path();
    Tree()->ExpandNode(Row("JPG"));
    Tree()->ExpandNode(Row("TIFF"));
    const auto selectBoth = [&] {
        const auto click = [&](const TreeView_NodePtr& node, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, modifiers,
                              Tree()->NameCellRect(node).center());
        };
        // Both files are called 1.jpg, and a lookup by name would return the upper one twice. They
        // are therefore taken as children of their folders, counted from 1.
        click(Row("JPG")->GetChild(1), {});
        click(Row("TIFF")->GetChild(1), Qt::ControlModifier);
    };
    struct Case {
        const char* what;
        int answer;
        QStringList from;
        qint64 size;
    };
    // Answer 1 keeps the first file: one transfer and 10 bytes on disk. Answer 0 transfers both in
    // order, so the second overwrites the first and 20 bytes remain. The differing sizes show
    // which file won.
    const Case cases[] = {
        {"kept", 1, {kReady + "\\JPG\\1.jpg"}, 10},
        {"replaced", 0, {kReady + "\\JPG\\1.jpg", kReady + "\\TIFF\\1.jpg"}, 20},
    };
    for (const Case& c : cases) {
        // Removes the result of the case before; otherwise the first file would meet an existing
        // one too and a second question would be asked.
        QFile::remove(dir.filePath("1.jpg"));
        selectBoth();
        ASSERT_EQ(Tree()->GetSelectedNodes().size(), 2) << c.what;
        dialogs.shown.clear();
        dialogs.answers = {c.answer};
        runs.clear();
        Press(2);
        ASSERT_EQ(dialogs.shown.size(), 1) << c.what;
        EXPECT_EQ(dialogs.shown[0].title, "Download") << c.what;
        ASSERT_EQ(runs.size(), 1) << c.what;
        EXPECT_EQ(runs[0].serverPaths, c.from) << c.what;
        EXPECT_EQ(QFileInfo(dir.filePath("1.jpg")).size(), c.size) << c.what;
    }
}

TEST_F(FileBrowser, NothingInTheFolderMovesWhileTheOrderIsReleased)
{
    SampleNewFolder();
    Open("4701");
    ClickRow("a.jpg");
    ASSERT_TRUE(Panel()->pbControl(1)->isEnabled());
    FakeInjection slow = FakeInjection::Delay(400);
    // Slows down one request of the release, once, so that there is a period in which the release
    // is running and a press can arrive.
    slow.action = QStringLiteral("GetServerUTCTime");
    slow.times = 1;
    Service().Inject(slow);
    // The user presses Delete while the release waits for the service.
    bool queued = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Polls every 5 ms until a service call is under way, then queues one click on Delete. The
        // flag limits it to a single click for the whole release.
        if (!queued && ServiceCalls::Any()) {
            queued = true;
            vt::test::QueueClick(Panel()->pbControl(1));
        }
    });
    poll.start(5);
    {
        FormCalendarAnswer release(FormCalendarAnswer::Answer::Release);
        QTest::mouseClick(Window()->OrderDetailPanel1()->bbOrder(), Qt::LeftButton);
    }
    poll.stop();
    ASSERT_TRUE(queued);
    EXPECT_EQ(Requests("SendMail").size(), 1) << "released";
    EXPECT_TRUE(Requests("Delete").isEmpty()) << "no file went while the release ran";
    EXPECT_TRUE(OnServer(kNew + "\\a.jpg"));
    vt::test::DeliverQueuedInput();
    EXPECT_FALSE(AppFlags::DisableAction());
}

// The listing of one folder fails (HTTP 500 for that path only).
void FailListingOf(FakeService& service, const QString& path)
{
    // An HTTP error and not a fault reported by the service, so the first line of the dialog
    // differs from that of the other failure tests. The injection matches page, action and path
    // together: other folders can still be listed, and it stays until it is cleared.
    FakeInjection failing = FakeInjection::HttpError(500);
    failing.page = QStringLiteral("FileServices.asmx");
    failing.action = QStringLiteral("GetFilesList");
    failing.paramName = QStringLiteral("path");
    failing.paramValue = path;
    service.Inject(failing);
}

// A sub-folder whose listing fails: a message names it, it stays closed and unread, and what
// needs its contents (delete, rename) is not offered on it; opened again, it is asked again.
TEST_F(FileBrowser, ASubFolderThatCannotBeListedSaysSoAndOffersNothingThatNeedsItsContents)
{
    SampleNewFolder();
    Open("4701");
    ClickRow("Sub");
    // Remembered before the failure, so that the end of the test can show that exactly the same
    // buttons come back once the folder has been read.
    const Buttons offered = Enabled();
    ASSERT_TRUE(offered[1]) << "delete is offered on a folder";
    FailListingOf(Service(), kNew + "\\Sub");
    Tree()->ExpandNode(Row("Sub"));
    EXPECT_EQ(Rows(), QStringList({"a.jpg", "b.jpg", "Sub"}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(
        dialogs.shown[0].text,
        QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 500).\n") +
            TextDictionary::ForDisplay(Text("MessageBox_SubfolderNotRead").replace("{folderName}", "Sub")));

    // Clicks another row first, so that selecting Sub is a real change and the buttons are worked
    // out anew with the folder now known to be unread.
    ClickRow("a.jpg");
    ClickRow("Sub");
    EXPECT_EQ(Enabled(), (Buttons{true, false, false, false}))
        << "no delete, no new folder and no files in a folder whose contents are unknown";
    ClickRow("a.jpg");
    ClickRow("Sub", Qt::ControlModifier);
    // One unread folder is enough to withhold delete from the whole selection, although a.jpg
    // alone could be deleted.
    EXPECT_FALSE(Enabled()[1]) << "nor in a selection of several";
    ClickRow("Sub");
    Service().ClearLog();
    Panel()->pbControl_Action(1);
    EXPECT_TRUE(Requests("Delete").isEmpty()) << "a press that comes through deletes nothing";
    DoubleClickRow("Sub");
    EXPECT_EQ(Panel()->RenameEditor(), nullptr) << "no rename in place";
    EXPECT_TRUE(OnServer(kNew + "\\Sub\\c.jpg"));

    Service().ClearInjections();
    Tree()->ExpandNode(Row("Sub"));
    EXPECT_EQ(Rows(), QStringList({"a.jpg", "b.jpg", "Sub", "c.jpg"}));
    ClickRow("a.jpg");
    ClickRow("Sub");
    EXPECT_EQ(Enabled(), offered) << "read now: offered again";
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// Until a folder is read, nothing that needs its contents is offered on it: no new folder (its
// name is chosen among them), no files (the names they take are unknown), also for a press
// that comes through; and it keeps the arrow that says it may hold something.
TEST_F(FileBrowser, AnUnreadFolderGetsNoNewFolderNorFilesAndKeepsItsArrow)
{
    SampleNewFolder();
    Open("4701");
    const auto arrowOf = [&](const QString& name) {
        // Grabs the strip to the left of the name in that row, where the tree draws the arrow. The
        // name itself is left out of the picture.
        const QRect cell = Tree()->NameCellRect(Row(name));
        return Tree()->viewport()->grab(QRect(0, cell.top(), cell.left(), cell.height())).toImage();
    };
    // a.jpg is the selected row whenever the strip is grabbed, so Sub is drawn unselected in both
    // pictures and only the arrow can make them differ.
    ClickRow("a.jpg");
    const QImage arrow = arrowOf("Sub");
    FailListingOf(Service(), kNew + "\\Sub");
    Tree()->ExpandNode(Row("Sub"));
    ASSERT_EQ(dialogs.shown.size(), 1) << "the folder is unread";

    ClickRow("Sub");
    EXPECT_EQ(Enabled(), (Buttons{true, false, false, false}));
    Service().ClearLog();
    Panel()->pbControl_Action(2);
    EXPECT_TRUE(Requests("CreateFolder").isEmpty()) << "a press that comes through makes no folder";
    {
        auto adding = StartAdding();
        adding->chooser.files = {MakeFile("x.jpg")};
        adding->menu.ChooseCaption(Text("Label_Images"));
        // Menu and chooser are both ready with an answer, so a handler that went ahead would
        // produce a run. Its absence shows that the handler itself refuses.
        Panel()->pbControl_Action(3);
        EXPECT_TRUE(adding->runs.isEmpty()) << "a press that comes through takes no files into it";
    }
    EXPECT_FALSE(OnServer(kNew + "\\Sub\\" + Text("Label_NewFolder")));
    EXPECT_TRUE(OnServer(kNew + "\\Sub\\c.jpg"));
    ClickRow("a.jpg");
    EXPECT_EQ(arrowOf("Sub"), arrow) << "the unread folder lost its arrow";

    // Read now, everything is offered again.
    Service().ClearInjections();
    Tree()->ExpandNode(Row("Sub"));
    ClickRow("Sub");
    EXPECT_EQ(Enabled(), (Buttons{true, true, true, true}));
}

// Saving lists every folder first: when a sub-folder's listing fails, the save stops with a
// message that names the folder, and nothing is made in the chosen folder.
TEST_F(FileBrowser, SavingAFolderWhoseSubFolderCannotBeListedSavesNothingAndSaysWhichFolder)
{
    WithData([](FakeData& d) {
        d.MakeFolder(kBergmann, kReady + "\\TIFF\\Gross");
        d.AddFile(kBergmann, kReady + "\\TIFF\\1.tif", 10);
        d.AddFile(kBergmann, kReady + "\\TIFF\\Gross\\2.tif", 10);
        d.AddFile(kBergmann, kReady + "\\x.pdf", 10);
    });
    Open("4703");
    FakeFileChooser chooser;
    chooser.folder = dir.filePath("Saved");
    QDir().mkpath(chooser.folder);
    QList<Handed> runs;
    const auto driver = RecordTransfers(runs);
    // Only the inner folder fails; TIFF and its own file can be read. The save must still stop as
    // a whole, because a partly saved folder would look complete.
    FailListingOf(Service(), kReady + "\\TIFF\\Gross");
    ClickRow("TIFF");
    ClickRow("x.pdf", Qt::ControlModifier);
    Press(2);
    EXPECT_TRUE(runs.isEmpty());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 500).\n") +
                  TextDictionary::ForDisplay(
                      Text("MessageBox_SaveFolderNotRead").replace("{folderName}", "TIFF/Gross")));
    // Even x.pdf, which needs no listing, has not been saved, and no empty TIFF folder was
    // created: the listing comes before the first change on disk.
    EXPECT_EQ(QDir(chooser.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{})
        << "nothing left behind";

    Service().ClearInjections();
    Press(2);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].localFiles,
              QStringList({chooser.folder + "/TIFF/1.tif", chooser.folder + "/TIFF/Gross/2.tif",
                           chooser.folder + "/x.pdf"}));
}

// A file that an upload replaced shows the new file's size and date in its row at once.
TEST_F(FileBrowser, AReplacedFileShowsTheNewFilesSizeAndDate)
{
    SampleNewFolder();
    Open("4701");
    const TreeView_NodePtr before = Row("a.jpg");
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->FileClass()->Size()->Text(), "100");
    const auto adding = StartAdding();
    dialogs.answers = {0}; // replace
    Add(*adding, {MakeFile("a.jpg", QByteArray(12345, 'x'))});
    ASSERT_EQ(adding->runs.size(), 1);
    // The row is looked up again instead of using the earlier pointer, since the upload may have
    // replaced the node.
    const TreeView_NodePtr after = Row("a.jpg");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->FileClass()->Size()->Text(), "12345");
    QString listed;
    WithData([&](FakeData& d) { listed = d.Entry(kBergmann, kNew + "\\a.jpg")->modified; });
    // Compared with the value in the store and not with the clock, so the row must have taken the
    // date from the service.
    EXPECT_EQ(after->FileClass()->FindProperty("StrLastWriteTime")->Text(), listed) << "the service's date";
    EXPECT_EQ(Shown(), QStringList({"a.jpg", "b.jpg", "Sub"}));
}

// When the service's entry of the file that replaced another cannot be read, the row shows no
// date rather than the old file's, which the service no longer holds.
TEST_F(FileBrowser, AReplacedFileWhoseEntryCannotBeReadShowsNoDateOfTheOldFile)
{
    SampleNewFolder();
    Open("4701");
    const auto dateOf = [&](const QString& name) {
        for (QModelIndex i = Tree()->model()->index(0, 0); i.isValid(); i = Tree()->indexBelow(i))
            if (static_cast<const TreeView_Node*>(i.internalPointer())->GetName() == name)
                return i.siblingAtColumn(1).data(Qt::ToolTipRole).toString();
        // A text that can be neither a date nor the "-" for no date, so a row that vanished is not
        // mistaken for one without a date.
        return QStringLiteral("<no row>");
    };
    ASSERT_NE(dateOf("a.jpg"), "-") << "the old file's date";
    const auto adding = StartAdding();
    dialogs.answers = {0}; // replace
    FakeInjection unread = FakeInjection::HttpError(503);
    // Only the request for the single entry fails. The upload itself goes through, which the size
    // in the store confirms at the end, so nothing but the date is unknown.
    unread.action = QStringLiteral("GetFile");
    Service().Inject(unread);
    Add(*adding, {MakeFile("a.jpg", QByteArray(12345, 'x'))});
    Service().ClearInjections();
    ASSERT_EQ(adding->runs.size(), 1);
    EXPECT_FALSE(Requests("GetFile").isEmpty());
    EXPECT_EQ(dateOf("a.jpg"), "-");
    WithData([](FakeData& d) { EXPECT_EQ(d.Entry(kBergmann, kNew + "\\a.jpg")->size, 12345); });
}

// Files dropped just before the order's release are not uploaded into the order in
// production; a message names them and says why.
TEST_F(FileBrowser, DroppedFilesThatTheReleaseOvertakesAreNamedAsNotUploaded)
{
    SampleNewFolder();
    Open("4701");
    QList<Handed> runs;
    const auto driver = RecordTransfers(runs);
    // The order is released within the drop's delay, so both files are still waiting when the
    // order goes into production.
    Drop({MakeFile("late.jpg"), MakeFile("later.jpg")});
    ASSERT_EQ(Panel()->DropFiles().size(), 2);
    {
        FormCalendarAnswer release(FormCalendarAnswer::Answer::Release);
        QTest::mouseClick(Window()->OrderDetailPanel1()->bbOrder(), Qt::LeftButton);
    }
    EXPECT_EQ(Requests("SendMail").size(), 1) << "released";
    // The drop's own delay has run out or the drop was let go: nothing waits any more.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !Panel()->DropFileStarter()->isActive() && Panel()->DropFiles().isEmpty(); }, 10000))
        << "the drop hung";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.isEmpty(); }, 10000)) << "no message";
    // One message for both files, their names joined by CR LF in the order of the drop. Nothing
    // may have been uploaded by then.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text,
              TextDictionary::ForDisplay(
                  Text("MessageBox_DropNotUploaded").replace("{files}", "late.jpg\r\nlater.jpg")));
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_FALSE(OnServer(kNew + "\\late.jpg"));
    EXPECT_EQ(dialogs.shown.size(), 1) << "said once";
}

} // namespace
