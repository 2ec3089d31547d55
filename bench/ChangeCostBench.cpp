// What a change of a job costs end to end, against the local service over HTTPS in process (the real
// curl layer, the real record of doubts in a temporary HOME): a release as the order page sends it,
// a save of one field as the page's Speichern sends it, and a cancel. Each round takes a fresh copy
// of a new job (4701) on the service and reads it as the list does (not timed); then the change is
// timed from its first read or call to its last answer. The three changes take turns, so that a
// drift of the machine falls on all of them alike.
//
// The same source builds before and after "every change reads its job first", so that both are
// timed side by side; the service's calls per change are counted to show the read it adds.
//
// Run (offscreen): build/bench/ChangeCostBench [rounds] [raw]
// raw: every round's time too, one line each, so that short runs of two builds can take turns on a
// busy machine and be pooled.

#include "fakeservice/FakeLocalService.h"
#include "model/CustomDateTime.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"
#include "orders/ReleaseSequence.h"
#include "orders/SellerMail.h"
#include "services/CoreInstallation.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench");

struct Figures {
    std::vector<double> ms;
    QMap<QString, int> calls; // the service's requests per change, by action (all rounds)
    int failed = 0;
};

double Percentile(std::vector<double> ms, double p)
{
    if (ms.empty())
        return 0;
    std::sort(ms.begin(), ms.end());
    const auto at = static_cast<size_t>(p * double(ms.size() - 1) + 0.5);
    return ms[std::min(at, ms.size() - 1)];
}

// The page's save passes the fields it sends where BeforeAction takes them, so that a field changed
// elsewhere holds the save back; before that, BeforeAction had no such parameter.
template <typename O> OrderDoubts::Decision BeforeEdit(O& order, const QStringList& sending)
{
    if constexpr (requires { OrderDoubts::BeforeAction(order, OrderDoubts::Action::Edit, sending); })
        return OrderDoubts::BeforeAction(order, OrderDoubts::Action::Edit, sending);
    else
        return OrderDoubts::BeforeAction(order, OrderDoubts::Action::Edit);
}

class Bench {
  public:
    explicit Bench(FakeLocalService& local) : m_local(local) {}

    // A fresh copy of the new job 4701 on the service, read by its ID as the page holds it.
    OrderPtr FreshJob()
    {
        const QString id = FakeData::NewGuid();
        const int number = ++m_number;
        m_local.WithData([&](FakeData& d) {
            const FakeRecord* source = d.Find(d.orders, "Number", QStringLiteral("4701"));
            if (!source)
                return;
            FakeRecord copy = *source;
            copy.Set("OrderID", id);
            copy.Set("Number", QString::number(number));
            copy.Set("Name", QStringLiteral("Bench %1").arg(number));
            // A customer that sights on release: the release sends Sighted and SightedBy too.
            copy.Set("StrAutoSighted", "t");
            d.orders.append(copy);
        });
        return WebServices::OrderService()->GetOrderByID(id).Value();
    }

    // Times one change on a fresh job; the service's log counts its calls.
    void Time(Figures& figures, const std::function<bool(Order&)>& change)
    {
        const OrderPtr order = FreshJob();
        if (!order) {
            ++figures.failed;
            return;
        }
        m_local.Service().ClearLog();
        QElapsedTimer timer;
        timer.start();
        const bool ok = change(*order);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!ok) {
            ++figures.failed;
            return;
        }
        figures.ms.push_back(ms);
        for (const FakeLogEntry& e : m_local.Service().Log())
            ++figures.calls[e.action];
    }

  private:
    FakeLocalService& m_local;
    int m_number = 90000;
};

// The release as OrderDetailPanel::Release sends it once the delivery date is chosen: the read
// before it, the service's time, then the steps and the seller mail.
bool Release(Order& order)
{
    const auto service = WebServices::OrderService();
    const OrderDoubts::Decision decision = OrderDoubts::BeforeAction(order, OrderDoubts::Action::Release);
    if (decision.Unknown() || decision.done || !decision.go || !decision.told.text.isEmpty())
        return false;
    const CustomDateTimePtr utc = service->GetServerUTCTime();
    if (!utc || !utc->IsSet())
        return false;
    const CustomDateTime reference = CustomDateTime(*utc).AddGMTOffset();

    // What the delivery-date window leaves on the order: a date three days on, not express.
    const QString expressText = order.StrExpress()->Text();
    const QString deliverText = order.StrRequestedDeliver()->Text();
    const QString releaseBeforeText = order.StrProductionRelease()->Text();
    const QString releaseByBeforeText = order.ProductionReleaseByID()->Text();
    order.StrExpress()->SetValue(QStringLiteral("f"));
    order.StrRequestedDeliver()->SetValue(FakeData::ServiceTime(QDateTime::currentDateTimeUtc().addDays(3)));
    order.ProductionReleaseValide(true);

    const QString releaseText = reference.RemoveGTMOffset().ToDBDateTimeString();
    const CustomerPtr base = Globals::Customers()->BaseCustomer();
    const QString releaseBy = base->UserID()->Text();
    order.StrProductionRelease()->SetValue(releaseText);
    order.ProductionReleaseByID()->SetValue(releaseBy);
    using ReleaseSequence::Step;
    QList<Step> steps;
    steps.append({QStringLiteral("Express"), order.StrExpress()->Text(), expressText});
    steps.append({QStringLiteral("RequestedDeliver"), order.StrRequestedDeliver()->Text(), deliverText});
    steps.append({QStringLiteral("ProductionRelease"), releaseText, releaseBeforeText});
    steps.append({QStringLiteral("ProductionReleaseBy"), releaseBy, releaseByBeforeText});
    if (order.AutoSighted()) {
        steps.append({QStringLiteral("Sighted"), releaseText, {}, false});
        steps.append({QStringLiteral("SightedBy"), releaseBy, {}, false});
    }
    const std::optional<SellerMail::Letter> mail = SellerMail::LetterOf(order, *base, true);
    const ReleaseSequence::Outcome outcome = ReleaseSequence::Run(*service, *service, order, steps, mail);
    return outcome.released && outcome.mail && !outcome.mail->Failed();
}

// A save of one field as OrderDetailPanel::SaveChanged sends it: the read before it, the plan in the
// record, the field marked on its way, its call, the plan's end.
bool SaveInfo(Order& order)
{
    const auto service = WebServices::OrderService();
    const QString name = QStringLiteral("Info");
    const OrderDoubts::Decision decision = BeforeEdit(order, {name});
    if (!decision.go || decision.Unknown())
        return false;
    const QString before = order.Info()->Text();
    order.Info()->SetValue(QStringLiteral("Bitte Schatten erhalten"));
    const QList<OrderDoubts::Update> planned = {{name, order.Info()->Text(), before}};
    const OrderDoubts::Begun begun = OrderDoubts::BeginEdit(order, planned);
    if (!begun.Kept())
        return false;
    const bool sent = !OrderDoubts::FieldOnItsWay(begun.entry, planned, 0) &&
                      service->UpdateOrder(order.OrderID()->Text(), name, planned[0].value);
    OrderDoubts::EndEdit(begun.entry, std::nullopt);
    return sent;
}

bool Cancel(Order& order)
{
    return bool(order.Storno());
}

void Print(const char* what, const Figures& f, bool raw)
{
    if (raw)
        for (const double ms : f.ms)
            std::printf("raw %s %.3f\n", what, ms);
    QStringList calls;
    const double rounds = std::max<double>(1, double(f.ms.size()));
    for (auto it = f.calls.cbegin(); it != f.calls.cend(); ++it)
        calls << QStringLiteral("%1 %2").arg(it.key()).arg(it.value() / rounds, 0, 'g', 3);
    std::printf("%-8s rounds %3zu  median %7.2f ms  p90 %7.2f ms  min %7.2f ms  failed %d\n", what,
                f.ms.size(), Percentile(f.ms, 0.5), Percentile(f.ms, 0.9),
                f.ms.empty() ? 0.0 : *std::min_element(f.ms.begin(), f.ms.end()), f.failed);
    std::printf("         calls per change: %s\n", qPrintable(calls.join(QStringLiteral(", "))));
}

} // namespace

int main(int argc, char** argv)
{
    OrderDoubts::ProgramPlans plans;
    OrderDoubts::UsePlans(&plans);
    // The record of doubts and the preferences go to a private profile, never the user's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication app(argc, argv);
    CoreInstallation::Install();
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 40;

    FakeLocalService local(FakeData::Sample(kPassword));
    if (!local.Start()) {
        std::printf("the local service did not start\n");
        return 1;
    }
    qputenv("VANTOREL_CA_FILE", local.CaFile().toUtf8());
    WebServices::SetWebServiceBaseURL(local.BaseUrl());
    WebServices::GetProxySettingsList().clear();
    WebServices::SetUserService(std::make_shared<wsUserService>());
    WebServices::SetOrderService(std::make_shared<wsOrderService>());

    // Logged in as bergmann, as the login does it: the base customer and the profile's record.
    const QString userID = WebServices::UserService()->Login(QStringLiteral("bergmann"), kPassword);
    if (userID.isEmpty() || !Globals::Customers()->LoadCustomersByUserID(userID) ||
        !Globals::Customers()->BaseCustomer()) {
        std::printf("the login failed\n");
        return 1;
    }
    OrderDoubts::Resume(WebServices::WebServiceBaseURL(), QStringLiteral("bergmann"));

    Bench bench(local);
    // One of each first, not counted: the first connection, the record's file, the text tables.
    Figures warm;
    bench.Time(warm, Release);
    bench.Time(warm, SaveInfo);
    bench.Time(warm, Cancel);

    Figures release, save, cancel;
    for (int round = 0; round < rounds; ++round) {
        bench.Time(release, Release);
        bench.Time(save, SaveInfo);
        bench.Time(cancel, Cancel);
    }
    const QFileInfo record(OrderDoubtsFile::DefaultPath());
    std::printf("record of doubts: %s (%lld bytes)\n", qPrintable(record.filePath()),
                static_cast<long long>(record.exists() ? record.size() : -1));
    std::printf("%d rounds each, a fresh copy of a new job per change:\n", rounds);
    const bool raw = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("raw");
    Print("release", release, raw);
    Print("save", save, raw);
    Print("cancel", cancel, raw);
    const QStringList refused = local.Service().Errors();
    if (!refused.isEmpty())
        std::printf("the service refused:\n%s\n", qPrintable(refused.join(QLatin1Char('\n'))));
    OrderDoubts::Reset();
    return release.failed + save.failed + cancel.failed + warm.failed == 0 && refused.isEmpty() ? 0 : 1;
}
