// The server file tree with a folder of 10,000 entries, against the local service over
// HTTPS, in one run:
//
// 1. Loading and showing the folder as the tree's top level (ReloadRoot and the first
//    paint) against reading the same listing into entities (GetFilesList).
//    Target: at most 2 times the reading.
// 2. Opening a folder of 10,000 entries, closing it and opening it again, and repainting
//    the open folder: the painting walks the tree for no cell.
//
// Run: build/bench/FileTreeBench [entryCount] [rounds]

#include "InstalledAsMain.h"
#include "fakeservice/FakeLocalService.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "services/CoreInstallation.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "ui/filebrowser/TreeView_ListBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

const QString kCustomer = QStringLiteral("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c");
const QString kTop = QStringLiteral("NEW\\BIG");
// Holds a single subfolder with all the files in it, whereas the folder above holds the same files
// directly.
const QString kNested = QStringLiteral("NEW\\NEST");

// Runs the step the given number of times and keeps the shortest time, so that one slow round does
// not spoil the figure. Times are whole milliseconds, so a step of 0.8 ms counts as 0. With no
// rounds the result would be the largest qint64; main passes at least 1.
template <class F> qint64 Best(int rounds, F&& run)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, t.elapsed());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform and HOME have to be in the environment before the QApplication below is
    // constructed; a platform the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    const InstalledAsMain installed(&CoreInstallation::Install);
    // atoi gives 0 for text that is no number, so such an argument ends up as 1, not as the
    // default.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    FakeData data = FakeData::Sample(QStringLiteral("bench"));
    data.MakeFolder(kCustomer, kTop);
    data.MakeFolder(kCustomer, kNested + "\\Folder");
    for (int i = 0; i < count; ++i) {
        // Padded to five digits: 42 becomes IMG_00042.jpg.
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        data.AddFile(kCustomer, kTop + "\\" + name, 1000 + i * 37);
        data.AddFile(kCustomer, kNested + "\\Folder\\" + name, 1000 + i * 37);
    }
    FakeLocalService local(data);
    if (!local.Start()) {
        std::printf("the local service did not start\n");
        return kBenchCouldNotRun;
    }
    qputenv("VANTOREL_CA_FILE", local.CaFile().toUtf8());
    WebServices::SetWebServiceBaseURL(local.BaseUrl());
    auto client = std::make_shared<wsFileTransferService>();
    WebServices::SetFileTransferService(client);
    // No login takes place. A customer with only its ID set becomes the base customer, under the
    // ID the files were stored with, as ReloadRoot is given a path but no customer.
    auto customer = std::make_shared<Customer>();
    customer->CustomerID()->SetValue(kCustomer);
    Globals::Customers()->SetBaseCustomer(customer);

    TreeView_ListBox list;
    list.resize(700, 500);
    list.show();
    QApplication::processEvents();

    qsizetype entries = 0;
    const qint64 read = Best(rounds, [&] {
        const auto listing = client->GetFilesList(kCustomer, kTop);
        entries = listing ? listing->size() : -1; // -1: the listing failed
    });
    const qint64 shown = Best(rounds, [&] {
        list.ReloadRoot(kTop);
        // repaint() paints before it returns, so the painting falls inside the timed step;
        // update() would only schedule it.
        list.viewport()->repaint();
    });
    // With 40 ms for reading and 70 ms for showing the ratio is 1.75. A reading of 0 ms gives 0
    // instead of a division by zero.
    const double ratio = read > 0 ? double(shown) / double(read) : 0;
    std::printf("%lld entries: reading into entities %lld ms, loading and showing %lld ms (%lld rows): "
                "ratio %.2f (target <= 2): %s\n",
                static_cast<long long>(entries), static_cast<long long>(read), static_cast<long long>(shown),
                static_cast<long long>(list.RowCount()), ratio, ratio <= 2 ? "PASS" : "FAIL");

    list.ReloadRoot(kNested);
    const TreeView_NodePtr folder = list.GetNodeAtRow(0);
    if (!folder) {
        std::printf("the nested folder did not load\n");
        return kBenchCouldNotRun;
    }
    // Timed once, outside Best, because only the first opening includes the listing.
    QElapsedTimer t;
    t.start();
    list.ExpandNode(folder);
    list.viewport()->repaint();
    const qint64 firstOpen = t.elapsed();
    const qint64 reopen = Best(rounds, [&] {
        // The folder is open when each round starts, and each round leaves it open again for the
        // repaints below.
        list.CollapseNode(folder);
        list.ExpandNode(folder);
        list.viewport()->repaint();
    });
    // WalkCount keeps running, so only its growth from here on counts. Scrolling to the end first
    // makes the repaints show the last rows, the farthest from the top of the tree.
    const qint64 walks = list.WalkCount();
    list.scrollToBottom();
    for (int i = 0; i < 20; ++i)
        list.viewport()->repaint();
    const qint64 paintWalks = list.WalkCount() - walks;
    std::printf("open folder of %lld entries: first %lld ms (listing included), again %lld ms; "
                "tree walks during 20 repaints: %lld (target 0): %s\n",
                static_cast<long long>(folder->CountChildren()), static_cast<long long>(firstOpen),
                static_cast<long long>(reopen), static_cast<long long>(paintWalks),
                paintWalks == 0 ? "PASS" : "FAIL");
    // The opening times are printed but do not affect the exit code.
    return ratio <= 2 && paintWalks == 0 ? 0 : 1;
}
