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
// Run (offscreen): build/bench/ChangeCostBench [rounds] [raw] [delayMs]
// raw: every round's time too, one line each, so that short runs of two builds can take turns on a
// busy machine and be pooled ("-" for none). The client reaches the service through a relay on
// loopback that counts the connections each change opens and, with delayMs, holds every piece of
// data that long in each direction (a link with a round trip of twice that).

#include "InstalledAsMain.h"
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
#if __has_include("services/CurlShare.h")
#include "services/CurlShare.h"
#endif
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench");

// A TCP relay on loopback to the service: counts the connections made through it and holds each
// piece of data delayMs in each direction before it goes on.
class DelayRelay {
  public:
    DelayRelay(int targetPort, int delayMs) : m_target(targetPort), m_delay(delayMs) {}
    ~DelayRelay()
    {
        m_stop = true;
        if (m_listener >= 0) {
            ::shutdown(m_listener, SHUT_RDWR);
            ::close(m_listener);
        }
        if (m_accepting.joinable())
            m_accepting.join();
        // The pumps end when their connections close (the client's share is let go first).
        for (std::thread& t : m_pumps)
            if (t.joinable())
                t.join();
    }

    bool Start()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return false;
        m_port = ntohs(addr.sin_port);
        m_accepting = std::thread([this] { Accept(); });
        return true;
    }
    int Port() const { return m_port; }
    int Connections() const { return m_connections.load(); }

  private:
    static int ConnectTo(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }

    void Accept()
    {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0 || m_stop)
                return;
            const int server = ConnectTo(m_target);
            if (server < 0) {
                ::close(client);
                continue;
            }
            ++m_connections;
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Each direction: a reader that stamps each piece and a writer that sends it when due.
            auto* link = new Link{client, server};
            m_pumps.emplace_back([this, link] { Pump(link->a, link->b); Ended(link); });
            m_pumps.emplace_back([this, link] { Pump(link->b, link->a); Ended(link); });
        }
    }

    struct Link {
        int a;
        int b;
        std::atomic<int> open{2};
    };
    static void Ended(Link* link)
    {
        if (--link->open == 0) {
            ::close(link->a);
            ::close(link->b);
            delete link;
        }
    }

    void Pump(int from, int to)
    {
        using Clock = std::chrono::steady_clock;
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::pair<Clock::time_point, QByteArray>> queue;
        bool ended = false;
        std::thread writer([&] {
            for (;;) {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return ended || !queue.empty(); });
                if (queue.empty())
                    break;
                auto [due, data] = std::move(queue.front());
                queue.pop_front();
                lock.unlock();
                std::this_thread::sleep_until(due);
                for (qsizetype sent = 0; sent < data.size();) {
                    const ssize_t n = ::send(to, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += n;
                }
            }
            ::shutdown(to, SHUT_WR);
        });
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            const std::lock_guard lock(mutex);
            queue.emplace_back(Clock::now() + std::chrono::milliseconds(m_delay), QByteArray(buffer, n));
            ready.notify_one();
        }
        {
            const std::lock_guard lock(mutex);
            ended = true;
            ready.notify_one();
        }
        writer.join();
    }

    int m_target;
    int m_delay;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_accepting;
    std::vector<std::thread> m_pumps;
};

struct Figures {
    std::vector<double> ms;
    std::vector<int> connections; // the connections each change opened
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
    Bench(FakeLocalService& local, const DelayRelay& relay) : m_local(local), m_relay(relay) {}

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
        const int connectionsBefore = m_relay.Connections();
        QElapsedTimer timer;
        timer.start();
        const bool ok = change(*order);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!ok) {
            ++figures.failed;
            return;
        }
        figures.ms.push_back(ms);
        figures.connections.push_back(m_relay.Connections() - connectionsBefore);
        for (const FakeLogEntry& e : m_local.Service().Log())
            ++figures.calls[e.action];
    }

  private:
    FakeLocalService& m_local;
    const DelayRelay& m_relay;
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
    double connections = 0;
    for (const int c : f.connections)
        connections += c;
    std::printf("%-8s rounds %3zu  median %7.2f ms  p90 %7.2f ms  min %7.2f ms  failed %d  connections %.2f\n",
                what, f.ms.size(), Percentile(f.ms, 0.5), Percentile(f.ms, 0.9),
                f.ms.empty() ? 0.0 : *std::min_element(f.ms.begin(), f.ms.end()), f.failed,
                connections / std::max<double>(1, double(f.connections.size())));
    std::printf("         calls per change: %s\n", qPrintable(calls.join(QStringLiteral(", "))));
}

} // namespace

int main(int argc, char** argv)
{
    // The record of doubts and the preferences go to a private profile, never the user's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication app(argc, argv);
    const InstalledAsMain installed(&CoreInstallation::Install);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 40;

    FakeLocalService local(FakeData::Sample(kPassword));
    if (!local.Start()) {
        std::printf("the local service did not start\n");
        return kBenchCouldNotRun;
    }
    const int delayMs = argc > 3 ? std::max(0, QString::fromLocal8Bit(argv[3]).toInt()) : 0;
    DelayRelay relay(local.Service().Port(), delayMs);
    if (!relay.Start()) {
        std::printf("the relay did not start\n");
        return kBenchCouldNotRun;
    }
    qputenv("VANTOREL_CA_FILE", local.CaFile().toUtf8());
    WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(relay.Port()));
    WebServices::GetProxySettingsList().clear();
    WebServices::SetUserService(std::make_shared<wsUserService>());
    WebServices::SetOrderService(std::make_shared<wsOrderService>());

    // Logged in as bergmann, as the login does it: the base customer and the profile's record.
    const QString userID = WebServices::UserService()->Login(QStringLiteral("bergmann"), kPassword);
    if (userID.isEmpty() || !Globals::Customers()->LoadCustomersByUserID(userID) ||
        !Globals::Customers()->BaseCustomer()) {
        std::printf("the login failed\n");
        return kBenchCouldNotRun;
    }
    OrderDoubts::Resume(WebServices::WebServiceBaseURL(), QStringLiteral("bergmann"));

    Bench bench(local, relay);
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
    std::printf("%d rounds each, a fresh copy of a new job per change, %d ms each way on the link:\n", rounds,
                delayMs);
    const bool raw = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("raw");
    Print("release", release, raw);
    Print("save", save, raw);
    Print("cancel", cancel, raw);
    const QStringList refused = local.Service().Errors();
    if (!refused.isEmpty())
        std::printf("the service refused:\n%s\n", qPrintable(refused.join(QLatin1Char('\n'))));
#if __has_include("services/CurlShare.h")
    CurlShare::Reset(); // the connections left open close before the relay and the service stop
#endif
    OrderDoubts::Reset();
    return release.failed + save.failed + cancel.failed + warm.failed == 0 && refused.isEmpty() ? 0 : kBenchCouldNotRun;
}
