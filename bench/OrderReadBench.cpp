// Reads an <Orders> reply of 10,000 orders into Order entities as the client does and compares
// the time with a bare QDomDocument parse of the same bytes, then measures the resident memory the orders
// keep. Run: build/bench/OrderReadBench [orderCount] [rounds]
//
// Targets: reading at most 3 times the bare parse; at most 100 MB resident growth for the
// 10,000 orders.

#include "InstalledAsMain.h"
#include "OrderReplyGenerator.h"
#include "model/AbstractObject.h"
#include "model/ModelGlobals.h"
#include "orders/Order.h"
#include "orders/OrderFields.h"
#include "services/CoreInstallation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <vector>

namespace {

using bench::Generator;
using bench::ReadOrders;

// Resident set size in kB, from /proc/self/status.
qint64 ResidentKB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 HeapInUseBytes()
{
    return static_cast<qint64>(mallinfo2().uordblks);
}

double BareParseMs(const QByteArray& reply)
{
    QElapsedTimer t;
    t.start();
    QDomDocument doc;
    const bool ok = doc.setContent(reply);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!ok)
        std::fprintf(stderr, "generated reply is not well-formed\n");
    return ms;
}

double ReadMs(const QByteArray& reply, size_t& count)
{
    QElapsedTimer t;
    t.start();
    std::vector<OrderPtr> orders = ReadOrders(reply);
    const double ms = t.nsecsElapsed() / 1e6;
    count = orders.size();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const InstalledAsMain installed(&CoreInstallation::Install);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    // The reply as it arrives: UTF-8 bytes.
    const QByteArray reply = Generator(4711).Reply(count).toUtf8();
    std::printf("reply: %d orders, %.1f MB of UTF-8 text\n", count, reply.size() / 1e6);

    // Warm up the factory and the text tables once.
    size_t n = 0;
    ReadMs(QByteArrayLiteral("<Orders><Order/></Orders>"), n);

    std::vector<double> bare, read;
    for (int r = 0; r < rounds; ++r) {
        bare.push_back(BareParseMs(reply));
        read.push_back(ReadMs(reply, n));
    }
    const double bareMin = *std::min_element(bare.begin(), bare.end());
    const double readMin = *std::min_element(read.begin(), read.end());
    std::printf("bare QDomDocument parse: %.0f ms (best of %d)\n", bareMin, rounds);
    std::printf("read into %zu orders:   %.0f ms (best of %d)\n", n, readMin, rounds);
    const double ratio = readMin / bareMin;
    std::printf("time ratio: %.2f (target <= 3.00) %s\n", ratio, ratio <= 3.0 ? "OK" : "MISSED");

    // Memory the orders keep once the parse is gone.
    malloc_trim(0);
    const qint64 rssBefore = ResidentKB();
    const qint64 heapBefore = HeapInUseBytes();
    std::vector<OrderPtr> kept = ReadOrders(reply);
    malloc_trim(0);
    const qint64 rssAfter = ResidentKB();
    const qint64 heapAfter = HeapInUseBytes();
    const double rssMB = (rssAfter - rssBefore) / 1024.0;
    const double heapMB = (heapAfter - heapBefore) / (1024.0 * 1024.0);
    std::printf("resident growth for %zu orders: %.1f MB (target <= 100 MB) %s\n", kept.size(), rssMB,
                rssMB <= 100.0 ? "OK" : "MISSED");
    std::printf("heap in use by the orders: %.1f MB, %.0f bytes per order\n", heapMB,
                (heapAfter - heapBefore) / double(std::max<size_t>(1, kept.size())));
    return (ratio <= 3.0 && rssMB <= 100.0) ? 0 : 1;
}
