// Speed of the job list with 10,000 orders from the order reader benchmark's generator.
//
// 1. From the login's Return to the 10,000 rows on screen, against the local service, compared
//    with the curl command line fetching the same reply plus a bare DOM parse of it.
//    Target: at most 1.2 times that baseline.
// 2. Loading the read orders into the list (model reset and sort): at most 150 ms.
// 3. Sorting the loaded list by any column, either way: at most 100 ms per sort.
//
// Run (offscreen): build/bench/JobListBench [orderCount] [rounds]

#include "InstalledAsMain.h"
#include "OrderReplyGenerator.h"
#include "app/AppInstallation.h"
#include "fakeservice/FakeLocalService.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "ui/joblist/FormJobList.h"
#include "ui/joblist/JobListPanel.h"
#include "ui/joblist/OrderListBox.h"
#include "ui/login/FormLogin.h"

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString kPassword = QStringLiteral("bench");
const QString kBergmann = QStringLiteral("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c");
const QString kNord = QStringLiteral("7a1c2d3e-4f50-4617-8a9b-0c1d2e3f4a5b");

// The sample data with the generated orders as bergmann's orders. Every state is one
// customers may see and closed orders are recent, so every generated order gets a row.
FakeData BenchData(const QString& reply)
{
    FakeData data = FakeData::Sample(kPassword);
    for (FakeRecord& state : data.orderStatuses)
        state.Set("StrVisibleForCustomer", "t");
    data.orders.removeIf(
        [](const FakeRecord& o) { return !o.isTemplate && o.Get("CustomerID") == kBergmann; });
    const QString recent = FakeData::ServiceTime(QDateTime::currentDateTimeUtc().addDays(-1));
    QDomDocument doc;
    doc.setContent(reply);
    for (QDomElement order = doc.documentElement().firstChildElement(); !order.isNull();
         order = order.nextSiblingElement()) {
        FakeRecord record;
        for (QDomElement e = order.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() != QLatin1String("OperationResponses")) {
                record.Set(e.tagName(), e.text());
                continue;
            }
            for (QDomElement op = e.firstChildElement(); !op.isNull(); op = op.nextSiblingElement()) {
                FakeRecord operation;
                for (QDomElement f = op.firstChildElement(); !f.isNull(); f = f.nextSiblingElement())
                    operation.Set(f.tagName(), f.text());
                record.operations.append(operation);
            }
        }
        record.Set("CustomerID", kBergmann);
        for (const char* closed : {"StrProductionFinish", "StrStorno"})
            if (!record.Get(closed).isEmpty())
                record.Set(closed, recent);
        data.orders.append(record);
    }
    return data;
}

struct Baseline {
    qint64 curlMs = 0;
    qint64 parseMs = 0;
    qint64 Total() const { return curlMs + parseMs; }
};

// curl fetching the reply the client asks for, then a bare DOM parse of that reply.
Baseline CurlAndParse(const FakeLocalService& local, const QTemporaryDir& dir)
{
    wsOrderService client;
    SoapMethod_ request(client.URL());
    request.Parameter("customerID", kBergmann);
    request.Parameter("deliveredDays", 15);
    request.Parameter("sortOrder", 17);
    const QString requestFile = dir.filePath("request.xml");
    const QString replyFile = dir.filePath("reply.xml");
    QFile out(requestFile);
    out.open(QIODevice::WriteOnly);
    out.write(request.CreateSoap("GetOrdersByCustomerID").toUtf8());
    out.close();

    Baseline b;
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start("curl",
               {"-s", "-o", replyFile, "--cacert", local.CaFile(), "-H",
                "Content-Type: text/xml; charset=utf-8", "--data-binary", "@" + requestFile, client.URL()});
    curl.waitForFinished(300000);
    b.curlMs = clock.elapsed();
    clock.restart();
    QFile in(replyFile);
    in.open(QIODevice::ReadOnly);
    QDomDocument doc;
    if (!doc.setContent(in.readAll()))
        std::printf("the reply is not well-formed XML\n");
    b.parseMs = clock.elapsed();
    return b;
}

// One login as a user presses Return, up to the main window painted with its rows.
qint64 LoginToRows(int& rows)
{
    FormLogin* login = FormLogin::Instance();
    login->show();
    if (!QTest::qWaitForWindowExposed(login))
        return -1;
    login->textbox_UserName()->setText("bergmann");
    login->textbox_Password()->setText(kPassword);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(login->textbox_Password(), Qt::Key_Return);
    FormJobList* main = FormJobList::Existing();
    if (!main || !main->isVisible())
        return -1;
    if (!QTest::qWaitForWindowExposed(main))
        return -1;
    main->repaint();
    const qint64 ms = clock.elapsed();
    rows = main->JobListPanel1()->OrderListBox1()->RowCount();
    return ms;
}

bool LoginFigure(const QString& reply, int orderCount, int rounds)
{
    FakeLocalService local(BenchData(reply));
    if (!local.Start()) {
        std::printf("the local service did not start\n");
        return false;
    }
    qputenv("VANTOREL_CA_FILE", local.CaFile().toUtf8());
    WebServices::SetWebServiceBaseURL(local.BaseUrl());
    WebServices::GetProxySettingsList().clear();
    WebServices::SetUserService(std::make_shared<wsUserService>());
    WebServices::SetOrderService(std::make_shared<wsOrderService>());
    FormJobList::FollowBaseCustomer();
    QTemporaryDir dir;

    qint64 bestClient = -1;
    Baseline best;
    int rows = 0;
    for (int round = 0; round < rounds; ++round) {
        const qint64 clientMs = LoginToRows(rows);
        // Another customer in between, so that the next login changes the base customer again.
        Globals::Customers()->SetBaseCustomer(Globals::Customers()->Value(kNord));
        const Baseline b = CurlAndParse(local, dir);
        // The same fetch through the client alone: SOAP call and reading the orders.
        QElapsedTimer clock;
        clock.start();
        const qsizetype fetched = WebServices::OrderService()->GetOrdersByCustomerID(kBergmann).size();
        const qint64 fetchMs = clock.elapsed();
        std::printf(
            "round %d: Return to %d rows on screen %lld ms (the order call alone: %lld orders in %lld ms); "
            "curl %lld ms + DOM parse %lld ms = %lld ms\n",
            round + 1, rows, static_cast<long long>(clientMs), static_cast<long long>(fetched),
            static_cast<long long>(fetchMs), static_cast<long long>(b.curlMs),
            static_cast<long long>(b.parseMs), static_cast<long long>(b.Total()));
        if (clientMs >= 0 && (bestClient < 0 || clientMs < bestClient))
            bestClient = clientMs;
        if (best.Total() == 0 || b.Total() < best.Total())
            best = b;
    }
    const double ratio = best.Total() > 0 && bestClient > 0 ? double(bestClient) / double(best.Total()) : 0;
    const bool pass = rows == orderCount && bestClient > 0 && ratio <= 1.2;
    std::printf("login to rows: best %lld ms; baseline best %lld ms; ratio %.2f (target <= 1.2): %s\n",
                static_cast<long long>(bestClient), static_cast<long long>(best.Total()), ratio,
                pass ? "PASS" : "FAIL");
    return pass;
}

bool ListFigures(const QString& reply, int orderCount, int rounds)
{
    const std::vector<OrderPtr> read = bench::ReadOrders(reply);
    const QList<OrderPtr> orders(read.begin(), read.end());
    OrderListBox list;
    list.resize(700, 325);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list))
        std::printf("the list was not shown\n");
    list.LoadOrders(orders); // order states fetched once

    qint64 bestLoad = -1;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        list.LoadOrders(orders);
        const qint64 ms = clock.elapsed();
        bestLoad = bestLoad < 0 ? ms : std::min(bestLoad, ms);
    }
    const bool loadPass = list.RowCount() == orderCount && bestLoad <= 150;
    std::printf("load %d orders into the list (reset + sort): best %lld ms (target <= 150): %s\n",
                list.RowCount(), static_cast<long long>(bestLoad), loadPass ? "PASS" : "FAIL");

    qint64 worst = 0;
    double total = 0;
    int sorts = 0;
    for (int column = 0; column < list.model()->columnCount(); ++column) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            QElapsedTimer clock;
            clock.start();
            list.SortBy(column, order);
            const qint64 ms = clock.elapsed();
            worst = std::max(worst, ms);
            total += double(ms);
            ++sorts;
        }
    }
    const bool sortPass = worst <= 100;
    std::printf("sort %d rows by each column both ways: worst %lld ms, mean %.1f ms (target <= 100): %s\n",
                list.RowCount(), static_cast<long long>(worst), total / sorts, sortPass ? "PASS" : "FAIL");
    return loadPass && sortPass;
}

} // namespace

int main(int argc, char** argv)
{
    // Keep the bench away from the user's own preferences and display.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const InstalledAsMain installed(&AppInstallation::Install);
    const int orderCount = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const QString reply = bench::Generator(4711).Reply(orderCount);
    std::printf("%d generated orders, %.1f MB of reply text\n", orderCount, reply.size() * 2 / 1e6);

    const bool login = LoginFigure(reply, orderCount, rounds);
    const bool list = ListFigures(reply, orderCount, rounds);
    return login && list ? 0 : 1;
}
