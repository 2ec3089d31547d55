// The file browser of an order page read before another PC released, cancelled or finished the job:
// each change of the job's folder (delete, rename, new folder, "Dateien hinzufügen", a drop) reads
// the job after the last window or question the user answered and right before its first call, and
// goes only where the state read takes it. A job moved on gets nothing; the page shows what was read
// and the user reads why. A job still new gets the change, with one read before it.

#include "ui/joblist/JobListFixture.h"

#include "common/AppFlags.h"
#include "common/FileChooser.h"
#include "orders/OrderDoubts.h"
#include "services/WebServices.h"
#include "support/ChangedElsewhere.h"
#include "support/FakePopupMenu.h"
#include "support/QStringPrinter.h"
#include "support/TransferWindowDriver.h"
#include "support/WholeCaption.h"
#include "support/WithFileService.h"
#include "texts/TextGlobals.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/filebrowser/TreeView_Node.h"
#include "ui/orderdetail/FileBrowserPanel.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kUserID = QStringLiteral("a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8f9"); // bergmann

QString Words(const char* key)
{
    return Globals::TextItems().GetText(QLatin1String(key));
}

// The file and folder dialogs, answered with what the test put here; during runs while the dialog
// stands open, as the time a user takes to choose.
class ChooserLeftOpen final : public FileChooser {
  public:
    ChooserLeftOpen() { SetInstance(this); }
    ~ChooserLeftOpen() override { SetInstance(nullptr); }
    ChooserLeftOpen(const ChooserLeftOpen&) = delete;
    ChooserLeftOpen& operator=(const ChooserLeftOpen&) = delete;

    QStringList ChooseFiles(const Options&) override
    {
        if (during)
            during();
        return files;
    }
    QString ChooseFolder(const Options&) override
    {
        if (during)
            during();
        return folder;
    }

    QStringList files;
    QString folder;
    std::function<void()> during;
};

class StaleFolder : public WithFileService<JobListFixture> {
  protected:
    void SetUp() override
    {
        WithFileService<JobListFixture>::SetUp();
        LogInAs(QStringLiteral("bergmann"));
        OrderDoubts::Resume(WebServices::WebServiceBaseURL(),
                            QStringLiteral("bergmann")); // as the login does
    }
    void TearDown() override
    {
        OrderDoubts::Reset();
        WithFileService<JobListFixture>::TearDown();
    }

    static OrderDetailPanel* Detail() { return Window()->OrderDetailPanel1(); }
    static FileBrowserPanel* Browser() { return Detail()->FileBrowserPanel1(); }
    static TreeView_ListBox* Tree() { return Browser()->fileBrowser(); }
    static void Press(int index) { QTest::mouseClick(Browser()->pbControl(index), Qt::LeftButton); }

    // A new copy of the new sample job 4701 whose folder holds img001.jpg, img002.jpg and Sub,
    // opened on its page from the list.
    OrderPtr OpenNewJob()
    {
        ++number;
        const QString id = AddOrder(QStringLiteral("4701"), number);
        folder = QStringLiteral("NEW\\%1\\%1_BFG").arg(number);
        WithData([&](FakeData& d) {
            d.MakeFolder(kBergmann, folder + "\\Sub");
            d.AddFile(kBergmann, folder + "\\img001.jpg", 100);
            d.AddFile(kBergmann, folder + "\\img002.jpg", 200);
        });
        QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton);
        const int row = RowOf(QString::number(number));
        EXPECT_GE(row, 0);
        if (row < 0)
            return nullptr;
        const OrderPtr order = List()->RowOrder(row);
        Window()->JobListPanel1_ShowOrderDetail(order);
        EXPECT_EQ(Browser()->RootFolder(), folder);
        Service().ClearLog();
        dialogs.shown.clear();
        return order;
    }

    void Happen(const OrderPtr& order, Elsewhere what)
    {
        WithData([&](FakeData& d) { ChangeElsewhere(*d.Order(order->OrderID()->Text()), what, kUserID); });
    }

    // The job's server folder: each entry below it with its size.
    QStringList Held()
    {
        QStringList out;
        WithData([&](FakeData& d) {
            std::function<void(const QString&)> walk = [&](const QString& at) {
                for (const FakeFile& f : d.List(kBergmann, at)) {
                    out << f.path.mid(folder.size() + 1) + QLatin1Char(' ') + QString::number(f.size);
                    if (f.directory)
                        walk(f.path);
                }
            };
            walk(folder);
        });
        out.sort();
        return out;
    }

    // The calls that change the server folder, in the order they came.
    QStringList FolderChanges()
    {
        QStringList out;
        for (const FakeLogEntry& e : Service().Log()) {
            if (e.action == QLatin1String("Delete") || e.action == QLatin1String("Rename") ||
                e.action == QLatin1String("CreateFolder"))
                out << e.action;
            else if (e.path.endsWith(QLatin1String("Upload.aspx")))
                out << QStringLiteral("Upload");
        }
        return out;
    }
    // Where the first read of the job and the first change of its folder came (-1: none).
    int FirstOf(const std::function<bool(const FakeLogEntry&)>& is)
    {
        const QList<FakeLogEntry> log = Service().Log();
        for (int i = 0; i < log.size(); ++i)
            if (is(log[i]))
                return i;
        return -1;
    }
    int FirstRead()
    {
        return FirstOf([](const FakeLogEntry& e) { return e.action == QLatin1String("GetOrderByID"); });
    }
    int FirstChange()
    {
        return FirstOf([](const FakeLogEntry& e) {
            return e.action == QLatin1String("Delete") || e.action == QLatin1String("Rename") ||
                   e.action == QLatin1String("CreateFolder") || e.path.endsWith(QLatin1String("Upload.aspx"));
        });
    }

    QPoint PointOf(const QString& name)
    {
        for (qint64 r = 0; r < Tree()->RowCount(); ++r)
            if (Tree()->GetNodeAtRow(r)->GetName() == name)
                return Tree()->NameCellRect(Tree()->GetNodeAtRow(r)).center();
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }
    void ClickRow(const QString& name)
    {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, PointOf(name));
    }

    QString MakeFile(const QString& relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("image");
        return path;
    }
    // Drops the local items on the tree as the desktop does.
    void Drop(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        const QPointF at(10, 10);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Tree()->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(Tree()->viewport(), &drop);
    }

    int number = 4830;
    QString folder;
};

enum class Change { Delete, Rename, NewFolder, AddImages, AddReplacing, AddFolder, Drop, DropFolder };

struct ChangeRow {
    const char* what;
    Change change;
    QStringList after; // the folder once the change went
    int reads;         // reads of the job the change makes when it goes
};

// img001.jpg 100, img002.jpg 200, Sub 0 before each change.
const ChangeRow kChanges[] = {
    {"Löschen of one image", Change::Delete, {"Sub 0", "img002.jpg 200"}, 1},
    {"a rename in place", Change::Rename, {"Sub 0", "img002.jpg 200", "neu.jpg 100"}, 1},
    {"Neuer Ordner", Change::NewFolder, {"Neuer Ordner 0", "Sub 0", "img001.jpg 100", "img002.jpg 200"}, 1},
    // Two images: one read before the first, none before the second.
    {"Dateien hinzufügen, two images",
     Change::AddImages,
     {"Sub 0", "a.jpg 5", "b.jpg 5", "img001.jpg 100", "img002.jpg 200"},
     1},
    // The image of a name on the server: the replace question is the last the user answers.
    {"Dateien hinzufügen, an image replacing one",
     Change::AddReplacing,
     {"Sub 0", "img001.jpg 5", "img002.jpg 200"},
     1},
    // A folder is made on the server while it is checked: read before that, and after the checks.
    {"Dateien hinzufügen, a folder",
     Change::AddFolder,
     {"Shoot 0", "Shoot\\1.jpg 5", "Sub 0", "img001.jpg 100", "img002.jpg 200"},
     2},
    {"a drop of two images",
     Change::Drop,
     {"Sub 0", "a.jpg 5", "b.jpg 5", "img001.jpg 100", "img002.jpg 200"},
     1},
    {"a drop of a folder",
     Change::DropFolder,
     {"Shoot 0", "Shoot\\1.jpg 5", "Sub 0", "img001.jpg 100", "img002.jpg 200"},
     2},
};

// Each change of the folder on a page of a job that another PC released, cancelled or finished
// since the page read it: the other change lands at the last moment the user has, while the last
// window of the change stands open (the file chooser, the replace question, the rename's editor,
// the drop's wait) or, where there is none, before the press. Nothing goes to the file service; the
// page shows the state read, with no change of the folder offered; the user reads why. On a job
// still new, every change goes, the read of the job before its first call.
TEST_F(StaleFolder, AChangeOfTheFolderGoesOnlyWhereTheJobAsReadTakesIt)
{
    const struct {
        const char* what;
        Elsewhere elsewhere;
        const char* told;   // "" where the change goes
        const char* status; // the page's status word after the read (nullptr: not checked)
    } moves[] = {
        {"released elsewhere", Elsewhere::Release,
         "Der Auftrag wurde neu gelesen: Der Dienst hält ihn als freigegeben, daher kann er nicht mehr "
         "geändert "
         "werden. Es wurde nichts gesendet.",
         "in Bearbeitung"},
        {"cancelled elsewhere", Elsewhere::Cancel,
         "Der Auftrag wurde neu gelesen: Er ist inzwischen gelöscht worden, daher ist dies nicht mehr "
         "möglich. Es "
         "wurde nichts gesendet.",
         nullptr},
        {"finished elsewhere", Elsewhere::Finish,
         "Der Auftrag wurde neu gelesen: Er ist inzwischen abgeschlossen worden, daher ist dies nicht mehr "
         "möglich. Es wurde nichts gesendet.",
         "abgeschlossen"},
        {"still new", Elsewhere::Nothing, "", "neu"},
    };
    const QStringList before = {"Sub 0", "img001.jpg 100", "img002.jpg 200"};
    FakePopupMenu menu;
    ChooserLeftOpen chooser;
    int transfers = 0;
    TransferWindowDriver driver([&](FormTransferProcess&) { ++transfers; },
                                [](FormTransferProcess& w) {
                                    if (w.btnTransferAction()->text() == Words("Label_Finish"))
                                        QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
                                });
    for (const auto& move : moves) {
        for (const ChangeRow& row : kChanges) {
            SCOPED_TRACE(std::string(row.what) + ", " + move.what);
            const OrderPtr order = OpenNewJob();
            ASSERT_NE(order, nullptr);
            ASSERT_EQ(Held(), before);
            ASSERT_EQ(Detail()->Label(QStringLiteral("stStatusValue"))->text(), QStringLiteral("neu"));
            const bool goes = move.elsewhere == Elsewhere::Nothing;
            const int transfersBefore = transfers;
            const auto happen = [&] { Happen(order, move.elsewhere); };
            chooser.during = {};
            dialogs.onShow = {};

            switch (row.change) {
            case Change::Delete:
                ClickRow(QStringLiteral("img001.jpg"));
                happen();
                Press(1);
                break;
            case Change::Rename: {
                ClickRow(QStringLiteral("img001.jpg"));
                QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {},
                                   PointOf(QStringLiteral("img001.jpg")));
                QLineEdit* editor = Browser()->RenameEditor();
                ASSERT_NE(editor, nullptr);
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(editor, QStringLiteral("neu.jpg"));
                happen(); // while the editor stands open
                QTest::keyClick(editor, Qt::Key_Return);
                break;
            }
            case Change::NewFolder:
                happen();
                Press(2);
                break;
            case Change::AddImages:
            case Change::AddReplacing:
            case Change::AddFolder:
                chooser.files = row.change == Change::AddImages
                                    ? QStringList{MakeFile("a.jpg"), MakeFile("b.jpg")}
                                : row.change == Change::AddReplacing ? QStringList{MakeFile("img001.jpg")}
                                                                     : QStringList();
                chooser.folder = row.change == Change::AddFolder
                                     ? QFileInfo(MakeFile(QStringLiteral("Shoot/1.jpg"))).path()
                                     : QString();
                menu.ChooseCaption(Words(row.change == Change::AddFolder ? "Label_Folders" : "Label_Images"));
                if (row.change == Change::AddReplacing) {
                    dialogs.answers = {0}; // replace
                    dialogs.onShow = [&](const MessageBoxRequest&) {
                        dialogs.onShow = {};
                        happen(); // while the question stands open
                    };
                } else {
                    chooser.during = happen; // while the chooser stands open
                }
                ASSERT_EQ(Caption(Browser()->pbControl(3)), QStringLiteral("Dateien hinzufügen"));
                Press(3);
                break;
            case Change::Drop:
            case Change::DropFolder:
                Drop(row.change == Change::Drop ? QStringList{MakeFile("a.jpg"), MakeFile("b.jpg")}
                                                : QStringList{QFileInfo(MakeFile("Shoot/1.jpg")).path()});
                ASSERT_TRUE(Browser()->DropFileStarter()->isActive());
                happen(); // while the drop waits for its upload
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return Browser()->DropFiles().isEmpty() &&
                               (transfers > transfersBefore || !dialogs.shown.isEmpty());
                    },
                    30000))
                    << "the drop hung";
                break;
            }
            QCoreApplication::processEvents();

            const int read = FirstRead();
            EXPECT_GE(read, 0) << "the job is read";
            EXPECT_FALSE(AppFlags::DisableAction());
            EXPECT_EQ(Browser()->RenameEditor(), nullptr);
            if (goes) {
                EXPECT_EQ(Held(), row.after);
                EXPECT_GE(read, 0);
                EXPECT_LT(read, FirstChange()) << "read before the first call of the change";
                EXPECT_EQ(Requests(QStringLiteral("GetOrderByID")).size(), row.reads);
                const bool asked = row.change == Change::AddReplacing;
                EXPECT_EQ(dialogs.shown.size(), asked ? 1 : 0);
                EXPECT_EQ(Detail()->Label(QStringLiteral("stStatusValue"))->text(),
                          QString::fromUtf8(move.status));
                EXPECT_TRUE(Browser()->pbControl(3)->isVisible()) << "the folder still takes changes";
                continue;
            }

            EXPECT_EQ(FolderChanges(), QStringList()) << "nothing goes to the file service";
            EXPECT_EQ(transfers, transfersBefore) << "no transfer window";
            EXPECT_EQ(Held(), before);
            const MessageBoxRequest told =
                dialogs.shown.isEmpty() ? MessageBoxRequest() : dialogs.shown.last();
            EXPECT_EQ(told.text, QString::fromUtf8(move.told));
            EXPECT_EQ(told.icon, MessageBoxRequest::Icon::Warning);
            // The page shows the job as read: no release, and a folder that takes no changes.
            if (move.status) {
                EXPECT_EQ(Detail()->Label(QStringLiteral("stStatusValue"))->text(),
                          QString::fromUtf8(move.status));
            }
            for (QPushButton* offered : {Detail()->pbOrder(), Detail()->bbOrder(), Detail()->pbChange()})
                EXPECT_FALSE(offered->isVisible() && offered->isEnabled())
                    << offered->objectName().toStdString();
            EXPECT_FALSE(Browser()->pbControl(3)->isVisible()) << "no Dateien hinzufügen";
            EXPECT_NE(Caption(Browser()->pbControl(1)), Words("Label_DeleteSelection"));
            EXPECT_NE(Caption(Browser()->pbControl(2)), Words("Label_CreateNewFolder"));
            // A drop on the page as read now is not taken.
            Drop({MakeFile("late.jpg")});
            EXPECT_TRUE(Browser()->DropFiles().isEmpty());
        }
    }
}

// The read before a change fails: nothing goes, the page stays as it was, and the user reads that
// the job could not be read.
TEST_F(StaleFolder, AChangeWhoseJobCannotBeReadSendsNothing)
{
    const OrderPtr order = OpenNewJob();
    ASSERT_NE(order, nullptr);
    FakeInjection down = FakeInjection::HttpError(503);
    down.action = QStringLiteral("GetOrderByID");
    Service().Inject(down);
    ClickRow(QStringLiteral("img001.jpg"));
    Press(1);
    Service().ClearInjections();
    EXPECT_EQ(FolderChanges(), QStringList());
    EXPECT_EQ(Held(), QStringList({"Sub 0", "img001.jpg 100", "img002.jpg 200"}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.endsWith(
        QStringLiteral("Der Auftrag ließ sich direkt vor der Änderung nicht vom Dienst lesen, daher wurde "
                       "nichts gesendet. Bitte versuchen Sie es später erneut.")))
        << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(Detail()->Label(QStringLiteral("stStatusValue"))->text(), QStringLiteral("neu"));
    EXPECT_TRUE(Browser()->pbControl(1)->isEnabled()) << "the selection may be deleted again";
    EXPECT_FALSE(AppFlags::DisableAction());
}

} // namespace
