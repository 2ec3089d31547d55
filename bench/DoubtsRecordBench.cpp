// Times the record of doubts as a list read uses it: a Read, and a Change that claims nothing (a
// settlement that finds nothing of its own), with 0, 500 and 5,000 entries of other users in the
// record; a Change that keeps one doubt and one that lets it go again; and what a change's plan
// writes: the plan before its first call, the mark of one call on its way (with the answer before
// it), and all of a release's writes (the plan, four steps, two steps after it, the mail, its end).
// Real files in a temporary folder.
// Run: build/bench/DoubtsRecordBench [rounds]
//
// Targets: a Change that claims nothing costs no more than the hand-written file's did (35-65 ms
// with 500 entries of other users); the plan and each mark cost about what a probe did (about
// 2 ms), the same at 5,000 entries of other users.

#include "InstalledAsMain.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"
#include "services/CoreInstallation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

OrderDoubts::Doubt ReleaseOf(int n)
{
    OrderDoubts::Doubt doubt;
    doubt.kind = OrderDoubts::Kind::Release;
    doubt.orderID = QStringLiteral("0f0e0d0c-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    doubt.customerID = QStringLiteral("7a1c2d3e-4f50-4617-8a9b-0c1d2e3f4a5b");
    doubt.decisive = {{QStringLiteral("ProductionReleaseBy"), QStringLiteral("a1b2c3d4")}};
    doubt.owed = {{QStringLiteral("Sighted"), QStringLiteral("20261216071000")},
                  {QStringLiteral("SightedBy"), QStringLiteral("a1b2c3d4")}};
    doubt.mail = SellerMail::Letter{QStringLiteral("5e11e400-0000-4000-8000-0000000000aa"),
                                    QStringLiteral("k.bergmann@bergmann-foto.example"),
                                    QStringLiteral("verkauf@orvenwald.example"),
                                    QStringLiteral("Vantorel - New Job - BFG - %1").arg(n),
                                    QStringLiteral("Auftrag %1\rBitte eilig\r").arg(n)};
    doubt.since = QDateTime::currentDateTimeUtc();
    return doubt;
}

struct Times {
    double min = 0;
    double median = 0;
    double max = 0;
};

Times Measure(int rounds, const std::function<void()>& step)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

void Print(const char* what, const Times& t)
{
    std::printf("%-54s min %7.2f ms  median %7.2f ms  max %7.2f ms\n", what, t.min, t.median, t.max);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const InstalledAsMain installed(&CoreInstallation::Install);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;
    QTemporaryDir dir;
    if (!dir.isValid())
        return kBenchCouldNotRun;
    const QString path = dir.filePath(QStringLiteral("Vantorel/Vantorel.doubts.db"));
    const QString service = QStringLiteral("https://dienst.example/");
    const auto nothing = [](QList<OrderDoubts::Doubt>&) { return false; };

    int written = 0; // the other users' entries so far
    for (const int others : {0, 500, 5000}) {
        std::printf("%d entries of other users:\n", others);
        // The other users' entries, ten each.
        for (int user = written / 10; user < others / 10; ++user) {
            OrderDoubtsFile::Open(service, QStringLiteral("other-%1").arg(user), path);
            OrderDoubtsFile::Change([user](QList<OrderDoubts::Doubt>& doubts) {
                for (int i = 0; i < 10; ++i)
                    doubts << ReleaseOf(user * 10 + i);
                return true;
            });
            OrderDoubtsFile::Close();
        }
        written = others;
        OrderDoubtsFile::Open(service, QStringLiteral("bergmann"), path);
        Print("  Read", Measure(rounds, [] { OrderDoubtsFile::Read(); }));
        Print("  Change that claims nothing", Measure(rounds, [&] { OrderDoubtsFile::Change(nothing); }));
        Print("  Change that keeps a doubt, then one that lets it go", Measure(rounds, [] {
                  OrderDoubtsFile::Change([](QList<OrderDoubts::Doubt>& doubts) {
                      doubts << ReleaseOf(999999);
                      return true;
                  });
                  OrderDoubtsFile::Change([](QList<OrderDoubts::Doubt>& doubts) {
                      doubts.clear();
                      return true;
                  });
              }));
        // A release's plan as the order page writes it.
        OrderDoubts::Doubt plan = ReleaseOf(888888);
        plan.ahead = {{QStringLiteral("Express"), QStringLiteral("t"), QStringLiteral("f")},
                      {QStringLiteral("RequestedDeliver"), QStringLiteral("20261230160000"),
                       QStringLiteral("20261228160000")},
                      {QStringLiteral("ProductionRelease"), QStringLiteral("20261217090000"), QString()}};
        QStringList entries;
        Print("  the plan written before its first call",
              Measure(rounds, [&] { entries << OrderDoubts::Begin(plan).entry; }));
        Print("  a call marked on its way", Measure(rounds, [&] {
                  OrderDoubts::OnItsWay(entries.value(0), QStringLiteral("Express"),
                                        [](OrderDoubts::Doubt& d) { d.held = false; });
              }));
        for (const QString& entry : entries)
            OrderDoubts::Ended(entry, true, [](OrderDoubts::Doubt&) { return false; });
        Print("  a whole release (plan, 7 marks, end)", Measure(rounds, [&] {
                  const QString entry = OrderDoubts::Begin(plan).entry;
                  for (const char* call : {"Express", "RequestedDeliver", "ProductionRelease",
                                           "ProductionReleaseBy", "Sighted", "SightedBy", "SendMail"})
                      OrderDoubts::OnItsWay(entry, QLatin1String(call));
                  OrderDoubts::Ended(entry, true, [](OrderDoubts::Doubt&) { return false; });
              }));
        OrderDoubts::Reset();
    }
    return 0;
}
