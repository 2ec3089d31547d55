// Three figures of the transfer engine against the local service's upload and download pages
// over loopback HTTPS (the service runs in this process, on its own threads).
//
// 1. Throughput: a file of random bytes uploaded and downloaded by the engine, against the curl
//    command line sending the same form and fetching the same file. Target: at least 90 % of
//    the command line's rate, both ways. The engine's download time includes bringing the file
//    to the drive (fdatasync) and renaming it over the one before; curl's "-o" only writes.
// 2. Memory: resident memory while a larger file goes up. Target: at most 50 MB above the start.
// 3. Responsiveness: a 10 ms timer in the same event loop during the transfers. Target: no gap
//    between ticks above 50 ms. Also with a disk that stalls for a second under a download (the
//    tests' stand-in disk: the queue fills and the engine waits for room), and during an upload
//    from a slow source (every read of 256 KB takes 20 ms, as from a slow USB stick or share),
//    whose rate is reported too.
//
// The display stands in for the transfer window: it formats the texts of every report and lets
// the event loop run once, as the window does.
//
// Run: build/bench/TransferBench [throughputMB] [memoryMB] [rounds]   (default 1024 2048 2)

#include "InstalledAsMain.h"
#include "fakeservice/FakeData.h"
#include "fakeservice/FakeLocalService.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "platform/DiskCalls.h"
#include "services/CoreInstallation.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "support/SlowDisk.h"
#include "transfer/TransferCURL.h"
#include "transfer/TransferDisplay.h"
#include "transfer/TransferModule.h"
#include "transfer/TransferStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

using TransferModule::enumTransferStatus;
using TransferModule::enumTransferType;

namespace {

constexpr qint64 kMB = 1024 * 1024;
const QString kCustomer = QStringLiteral("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c");

qint64 ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

class BenchDisplay : public TransferDisplay {
  public:
    void UpdateControls(const Pair& pair) override
    {
        if (const TransferStatusPtr run = pair.Status()) {
            texts = TransferModule::GetTransferTypeAsString(run->Type(), false) +
                    QString::number(run->TotalFiles()) +
                    TransferModule::FormatBytes(run->CurrentTransferByte()) +
                    TransferModule::FormatBytes(run->CurrentByteToTransfer()) +
                    TransferModule::FormatBytes(static_cast<qint64>(run->TransferSpeed()));
        }
        ++reports;
        peakResident = std::max(peakResident, ResidentBytes());
        QCoreApplication::processEvents();
    }
    QString texts;
    qint64 reports = 0;
    qint64 peakResident = 0;
};

// Ticks of a 10 ms timer; the longest gap between two ticks (or from the start to the first).
class Ticker {
  public:
    Ticker()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        clock.start();
        last = 0;
        maxGap = 0;
        timer.start(10);
    }
    qint64 Stop()
    {
        Tick();
        timer.stop();
        return maxGap;
    }

  private:
    void Tick()
    {
        const qint64 now = clock.elapsed();
        if (now - last > maxGap) {
            maxGap = now - last;
            maxGapAt = now;
        }
        last = now;
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 maxGap = 0;

  public:
    qint64 maxGapAt = 0; // when the longest gap ended, ms after the start
};

bool MakeRandomFile(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(4 * kMB, Qt::Uninitialized);
    for (qint64 done = 0; done < size; done += chunk.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        const qint64 n = std::min<qint64>(chunk.size(), size - done);
        if (f.write(chunk.constData(), n) != n)
            return false;
    }
    return true;
}

struct Outcome {
    bool ok = false;
    qint64 ms = 0;
    qint64 maxGap = 0;
    qint64 peakAboveStart = 0;
    qint64 reports = 0;
    QString error;
};

class Bench {
  public:
    bool Start()
    {
        if (!dir.isValid() || !local.Start())
            return false;
        qputenv("VANTOREL_CA_FILE", local.CaFile().toUtf8());
        WebServices::SetWebServiceBaseURL(local.BaseUrl());
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
        local.WithData([this](FakeData& d) {
            const FakeRecord* c = d.Customer(kCustomer);
            root = c->Get(QStringLiteral("FTPLocalPath"));
            userID = c->Get(QStringLiteral("UserID"));
            folder = QStringLiteral("NEW\\9990\\9990_T");
            d.MakeFolder(kCustomer, folder);
        });
        auto customer = std::make_shared<Customer>();
        customer->CustomerID()->SetValue(kCustomer);
        customer->UserID()->SetValue(userID);
        customer->FTPLocalPath()->SetValue(root);
        Globals::Customers()->SetBaseCustomer(customer);
        return true;
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Server(const QString& name) const { return folder + QLatin1Char('\\') + name; }

    Outcome Engine(enumTransferType type, const QString& localPath, const QString& serverName)
    {
        auto entry = std::make_shared<FileClass>();
        entry->LocalFileRef(localPath);
        entry->StrPath(Server(serverName));
        entry->Name()->SetValue(serverName);
        QString url;
        if (type == enumTransferType::Upload) {
            url = TransferModule::UploadUrl(local.BaseUrl(), kCustomer, entry->StrPath());
        } else {
            std::optional<FakeFile> file;
            local.WithData([&](FakeData& d) { file = d.Entry(kCustomer, entry->StrPath()); });
            entry->Size()->SetValue(file ? file->size : 0);
            url = TransferModule::DownloadUrl(local.BaseUrl(), userID, root, entry->StrPath());
        }
        auto run = std::make_shared<TransferStatus>(
            QList<TransferFilePtr>{std::make_shared<TransferFile>(entry, url, type)}, type);

        Outcome out;
        BenchDisplay display;
        Ticker ticker;
        const qint64 start = ResidentBytes();
        display.peakResident = start;
        QTimer::singleShot(0, [&] {
            ticker.Start();
            QElapsedTimer clock;
            clock.start();
            TransferCURL engine(&display);
            engine.Transfer(run);
            out.ms = clock.elapsed();
            out.maxGap = ticker.Stop();
            std::printf("  (longest gap ended at %lld of %lld ms)\n", static_cast<long long>(ticker.maxGapAt),
                        static_cast<long long>(out.ms));
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        out.ok = run->Status() == enumTransferStatus::Completed;
        out.error = run->ErrorMessage();
        out.peakAboveStart = display.peakResident - start;
        out.reports = display.reports;
        return out;
    }

    Outcome Curl(enumTransferType type, const QString& localPath, const QString& serverName)
    {
        QStringList args = {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--cacert"),
                            local.CaFile()};
        if (type == enumTransferType::Upload)
            args << QStringLiteral("-F") << QStringLiteral("myfile=@") + localPath
                 << TransferModule::UploadUrl(local.BaseUrl(), kCustomer, Server(serverName));
        else
            args << QStringLiteral("-o") << localPath
                 << TransferModule::DownloadUrl(local.BaseUrl(), userID, root, Server(serverName));
        Outcome out;
        QProcess curl;
        QElapsedTimer clock;
        clock.start();
        curl.start(QStringLiteral("curl"), args);
        out.ok = curl.waitForFinished(600000) && curl.exitCode() == 0;
        out.ms = clock.elapsed();
        return out;
    }

    FakeLocalService local;
    QTemporaryDir dir;
    QString root;
    QString userID;
    QString folder;
};

// A source that answers every read after a pause: a slow USB stick or network share.
class SlowSource : public DiskCalls {
  public:
    SlowSource() { DiskCalls::SetInstance(this); }
    ~SlowSource() override
    {
        ReplacingFile::FinishPendingWork(60000);
        DiskCalls::SetInstance(nullptr);
    }
    ssize_t Read(int fd, void* data, size_t length) override
    {
        QThread::msleep(20);
        return DiskCalls::Read(fd, data, length);
    }
};

double Rate(qint64 bytes, qint64 ms)
{
    return ms > 0 ? static_cast<double>(bytes) / kMB / (static_cast<double>(ms) / 1000.0) : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const InstalledAsMain installed(&CoreInstallation::Install);
    const qint64 sizeMB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 memoryMB = argc > 2 ? QByteArray(argv[2]).toLongLong() : 2048;
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 2;

    // Other work on the machine shows in every figure here: the load is printed with them.
    auto load = [] {
        QFile f(QStringLiteral("/proc/loadavg"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
    };
    std::printf("load average at the start: %s\n", load().constData());
    Bench bench;
    if (!bench.Start()) {
        std::printf("the local service did not start\n");
        return kBenchCouldNotRun;
    }
    const QString source = bench.Path(QStringLiteral("source.bin"));
    if (!MakeRandomFile(source, sizeMB * kMB)) {
        std::printf("the test file could not be written\n");
        return kBenchCouldNotRun;
    }
    const qint64 bytes = sizeMB * kMB;
    bool pass = true;
    qint64 worstGap = 0;

    for (const enumTransferType type : {enumTransferType::Upload, enumTransferType::Download}) {
        const bool up = type == enumTransferType::Upload;
        double bestEngine = 0;
        double bestCurl = 0;
        for (int round = 0; round < rounds; ++round) {
            // The download fetches what the upload stored.
            const QString target = up ? source : bench.Path(QStringLiteral("engine.bin"));
            // From the second round on, a download replaces the file of the round before.
            const bool replacing = !up && QFileInfo::exists(target);
            const Outcome engine = bench.Engine(type, target, QStringLiteral("bench.bin"));
            const Outcome curl = bench.Curl(type, up ? source : bench.Path(QStringLiteral("curl.bin")),
                                            up ? QStringLiteral("curl.bin") : QStringLiteral("bench.bin"));
            if (!engine.ok || !curl.ok) {
                std::printf("%s failed: engine %s (%s), curl %s\n", up ? "upload" : "download",
                            engine.ok ? "ok" : "failed", qPrintable(engine.error), curl.ok ? "ok" : "failed");
                return kBenchCouldNotRun;
            }
            const double e = Rate(bytes, engine.ms);
            const double c = Rate(bytes, curl.ms);
            std::printf("%s round %d%s: engine %lld ms (%.0f MB/s, %lld reports, max tick gap %lld ms), "
                        "curl %lld ms (%.0f MB/s)\n",
                        up ? "upload" : "download", round + 1, replacing ? " (replacing)" : "",
                        static_cast<long long>(engine.ms), e, static_cast<long long>(engine.reports),
                        static_cast<long long>(engine.maxGap), static_cast<long long>(curl.ms), c);
            bestEngine = std::max(bestEngine, e);
            bestCurl = std::max(bestCurl, c);
            worstGap = std::max(worstGap, engine.maxGap);
        }
        const double share = bestCurl > 0 ? bestEngine / bestCurl * 100.0 : 0.0;
        const bool ok = share >= 90.0;
        pass = pass && ok;
        std::printf(
            "%s of %lld MB: engine best %.0f MB/s, curl best %.0f MB/s: %.0f %% (target >= 90 %%): %s\n",
            up ? "upload" : "download", static_cast<long long>(sizeMB), bestEngine, bestCurl, share,
            ok ? "PASS" : "FAIL");
    }
    QFile::remove(source);
    QFile::remove(bench.Path(QStringLiteral("engine.bin")));
    QFile::remove(bench.Path(QStringLiteral("curl.bin")));

    if (memoryMB > 0) {
        const QString big = bench.Path(QStringLiteral("big.bin"));
        if (!MakeRandomFile(big, memoryMB * kMB)) {
            std::printf("the test file could not be written\n");
            return kBenchCouldNotRun;
        }
        const Outcome up = bench.Engine(enumTransferType::Upload, big, QStringLiteral("big.bin"));
        const bool ok = up.ok && up.peakAboveStart <= 50 * kMB;
        pass = pass && ok;
        worstGap = std::max(worstGap, up.maxGap);
        std::printf("upload of %lld MB: %s in %lld ms; resident memory at most %.1f MB above the start "
                    "(target <= 50 MB): %s\n",
                    static_cast<long long>(memoryMB), up.ok ? "completed" : qPrintable(up.error),
                    static_cast<long long>(up.ms), static_cast<double>(up.peakAboveStart) / kMB,
                    ok ? "PASS" : "FAIL");
        QFile::remove(big);
    }
    {
        // A download onto a disk that stalls for a second: the queue fills, the engine waits for
        // room with the windows going, and the download completes once the disk is back.
        const qint64 stalledMB = std::min<qint64>(sizeMB, 256);
        const QString source = bench.Path(QStringLiteral("stalled-source.bin"));
        const QString target = bench.Path(QStringLiteral("stalled.bin"));
        if (!MakeRandomFile(source, stalledMB * kMB) ||
            !bench.Engine(enumTransferType::Upload, source, QStringLiteral("stalled.bin")).ok) {
            std::printf("the file for the stalled disk could not be made\n");
            return kBenchCouldNotRun;
        }
        Outcome down;
        {
            SlowDisk disk({.write = true, .flush = true});
            QTimer::singleShot(1000, [&disk] { disk.Resume(); });
            down = bench.Engine(enumTransferType::Download, target, QStringLiteral("stalled.bin"));
        }
        pass = pass && down.ok;
        worstGap = std::max(worstGap, down.maxGap);
        std::printf("download of %lld MB onto a disk stalled for 1 s: %s in %lld ms, max tick gap %lld ms\n",
                    static_cast<long long>(stalledMB), down.ok ? "completed" : qPrintable(down.error),
                    static_cast<long long>(down.ms), static_cast<long long>(down.maxGap));

        // An upload from a slow source.
        const qint64 slowMB = 64;
        if (!MakeRandomFile(source, slowMB * kMB)) {
            std::printf("the slow source could not be written\n");
            return kBenchCouldNotRun;
        }
        Outcome up;
        {
            SlowSource slow;
            up = bench.Engine(enumTransferType::Upload, source, QStringLiteral("slow.bin"));
        }
        pass = pass && up.ok;
        worstGap = std::max(worstGap, up.maxGap);
        std::printf("upload of %lld MB from a slow source (20 ms per 256 KB read, at most %.1f MB/s): %s in "
                    "%lld ms (%.1f MB/s), max tick gap %lld ms\n",
                    static_cast<long long>(slowMB), 0.25 / 0.020, up.ok ? "completed" : qPrintable(up.error),
                    static_cast<long long>(up.ms), Rate(slowMB * kMB, up.ms),
                    static_cast<long long>(up.maxGap));
        QFile::remove(source);
        QFile::remove(target);
    }
    std::printf("load average at the end: %s\n", load().constData());
    const bool gapOk = worstGap <= 50;
    pass = pass && gapOk;
    std::printf("longest gap between 10 ms ticks during the transfers: %lld ms (target <= 50 ms): %s\n",
                static_cast<long long>(worstGap), gapOk ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
