// Two figures of the SOAP layer against the local service over HTTPS.
//
// 1. Responsiveness: while one SOAP call waits 3 seconds for a slow reply, a 10 ms timer in the
//    same event loop keeps ticking. Target: no gap between ticks above 50 ms.
// 2. Throughput: GetOrdersByCustomerID for 10,000 orders through the client, against the curl
//    command line fetching the same reply plus a bare parse of it and the entities of its result.
//    Target: at most 1.5 times the baseline.
//
// Run: build/bench/SoapBench [orderCount] [rounds]   (orderCount 0: the first figure only)

#include "InstalledAsMain.h"
#include "fakeservice/FakeLocalService.h"
#include "fakeservice/FakeService.h"
#include "model/ModelTypes.h"
#include "orders/Order.h"
#include "services/CoreInstallation.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "services/wsCall.h"
#include "services/wsOrderService.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

bool Responsiveness()
{
    FakeService service;
    service.AddOperation("UserServices.asmx", "Login", {{"uid", "xsd:string"}, {"pwd", "xsd:string"}},
                         [](const FakeSoapRequest&) { return FakeSoapReply::Text("ok"); });
    if (!service.Start()) {
        std::printf("the local service did not start\n");
        return false;
    }
    qputenv("VANTOREL_CA_FILE", service.CaFile().toUtf8());
    service.Inject(FakeInjection::Delay(3000));

    QElapsedTimer clock;
    qint64 last = -1;
    qint64 maxGap = 0;
    int ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0)
            maxGap = std::max(maxGap, now - last);
        last = now;
        ++ticks;
    });

    bool ok = false;
    qint64 callMs = 0;
    QTimer::singleShot(0, [&] {
        clock.start();
        timer.start(10);
        last = 0; // the wait for the first tick counts too
        SoapMethod_ call(service.BaseUrl() + "UserServices.asmx");
        call.Parameter("uid", "anna");
        call.Parameter("pwd", "pw");
        ok = call.Invoke("Login") && call.Result() == "ok";
        callMs = clock.elapsed();
        // The gap after the last tick up to the call's end counts as well.
        maxGap = std::max(maxGap, callMs - last);
        timer.stop();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();

    const bool pass = ok && maxGap <= 50;
    std::printf("slow call: %s after %lld ms; 10 ms timer: %d ticks, max gap %lld ms (target <= 50): %s\n",
                ok ? "answered" : "FAILED", static_cast<long long>(callMs), ticks,
                static_cast<long long>(maxGap), pass ? "PASS" : "FAIL");
    return pass;
}

bool Throughput(int orderCount, int rounds)
{
    FakeData data = FakeData::Sample(QStringLiteral("bench"));
    // A listed, open order of some customer, cloned to orderCount orders.
    const FakeRecord* model = nullptr;
    for (const FakeRecord& o : data.orders) {
        const QString status = FakeData::StatusWord(o);
        if (!o.isTemplate && status != "FINISH" && status != "STORNO") {
            model = &o;
            break;
        }
    }
    if (!model) {
        std::printf("no open order in the sample data\n");
        return false;
    }
    const QString customerID = model->Get("CustomerID");
    const FakeRecord copy = *model;
    QList<FakeRecord> orders;
    for (int i = 0; i < orderCount; ++i) {
        FakeRecord o = copy;
        o.Set("OrderID", FakeData::NewGuid());
        o.Set("Number", QString::number(100000 + i));
        o.Set("Name", QStringLiteral("Bench order %1").arg(i));
        orders.append(o);
    }
    data.orders = orders;

    FakeLocalService local(std::move(data));
    if (!local.Start()) {
        std::printf("the local service did not start\n");
        return false;
    }
    qputenv("VANTOREL_CA_FILE", local.CaFile().toUtf8());
    WebServices::SetWebServiceBaseURL(local.BaseUrl());
    WebServices::GetProxySettingsList().clear();

    wsOrderService client;
    // The same request the client sends, for the command line.
    SoapMethod_ request(client.URL());
    request.Parameter("customerID", customerID);
    request.Parameter("deliveredDays", 15);
    request.Parameter("sortOrder", 17);
    QTemporaryDir dir;
    const QString requestFile = dir.filePath("request.xml");
    const QString replyFile = dir.filePath("reply.xml");
    {
        QFile f(requestFile);
        f.open(QIODevice::WriteOnly);
        f.write(request.CreateSoap("GetOrdersByCustomerID").toUtf8());
    }

    qint64 bestClient = -1;
    qint64 bestBaseline = -1;
    qint64 bestCurl = -1;
    int clientCount = 0;
    int baselineCount = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const QList<OrderPtr> list = client.GetOrdersByCustomerID(customerID);
        const qint64 clientMs = clock.elapsed();
        clientCount = int(list.size());

        clock.restart();
        QProcess curl;
        curl.start("curl", {"-s", "-o", replyFile, "--cacert", local.CaFile(), "-H",
                            "Content-Type: text/xml; charset=utf-8", "--data-binary", "@" + requestFile,
                            client.URL()});
        curl.waitForFinished(120000);
        const qint64 curlMs = clock.elapsed();
        QFile f(replyFile);
        f.open(QIODevice::ReadOnly);
        // The least any reader does: parse the reply and build the orders of its result.
        QDomDocument document;
        document.setContent(f.readAll(), true);
        const QDomElement result =
            document.elementsByTagName("GetOrdersByCustomerIDResult").item(0).toElement();
        const QList<AbstractObjectPtr> parsed = wsCall::ReadList("Order", result);
        const qint64 baselineMs = clock.elapsed();
        baselineCount = int(parsed.size());

        std::printf("round %d: client %lld ms (%d orders); curl %lld ms + parse = %lld ms (%d orders)\n",
                    round + 1, static_cast<long long>(clientMs), clientCount, static_cast<long long>(curlMs),
                    static_cast<long long>(baselineMs), baselineCount);
        if (bestClient < 0 || clientMs < bestClient)
            bestClient = clientMs;
        if (bestBaseline < 0 || baselineMs < bestBaseline) {
            bestBaseline = baselineMs;
            bestCurl = curlMs;
        }
    }
    const double ratio = bestBaseline > 0 ? double(bestClient) / double(bestBaseline) : 0.0;
    const bool pass = clientCount == orderCount && baselineCount == orderCount && ratio <= 1.5;
    std::printf("%d orders: client best %lld ms; curl command line best %lld ms (fetch %lld ms) + parse; "
                "ratio %.2f (target <= 1.5): %s\n",
                orderCount, static_cast<long long>(bestClient), static_cast<long long>(bestBaseline),
                static_cast<long long>(bestCurl), ratio, pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    // Keep the bench away from the user's own preferences.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QCoreApplication app(argc, argv);
    const InstalledAsMain installed(&CoreInstallation::Install);
    const int orderCount = argc > 1 ? std::max(0, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const bool responsive = Responsiveness();
    const bool throughput = orderCount == 0 || Throughput(orderCount, rounds);
    return responsive && throughput ? 0 : 1;
}
