#include "transfer/TransferModule.h"
#include "model/FileClass.h"
#include "transfer/Pair.h"
#include "transfer/TransferStatus.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <limits>

using namespace TransferModule;

namespace {

constexpr qint64 K = 1024;

TEST(TransferModule, FormatBytesTable)
{
    const struct {
        qint64 n;
        const char* text;
    } cases[] = {
        {-5, "-5 Bytes"},
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1 KB"},
        {1535, "1 KB"},
        {1537, "2 KB"},
        {K * K - 1, "1024 KB"},
        {K * K, "1.0 MB"},
        {K * K * 5 / 2, "2.5 MB"},
        {K * K * K - 1, "1024.0 MB"},
        {K * K * K, "1.000 GB"},
        {K * K * K * 3 / 2, "1.500 GB"},
        {K * K * K * K, "1.000 TB"},
        {K * K * K * K * K - 1, "1024.000 TB"},
        {K * K * K * K * K, "1125899906842624"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatBytes(c.n).toStdString(), c.text) << c.n;
}

TEST(TransferModule, DirectionWords)
{
    EXPECT_EQ(GetTransferTypeAsString(enumTransferType::Upload, false), "Upload");
    EXPECT_EQ(GetTransferTypeAsString(enumTransferType::Upload, true), "Uploading...");
    EXPECT_EQ(GetTransferTypeAsString(enumTransferType::Download, false), "Download");
    EXPECT_EQ(GetTransferTypeAsString(enumTransferType::Download, true), "Downloading...");
    EXPECT_EQ(GetTransferTypeAsString(static_cast<enumTransferType>(7), false), "");
    EXPECT_EQ(GetTransferTypeAsString(static_cast<enumTransferType>(-1), true), "");
}

// The value as a form-encoded query decodes it: "+" is a space, "%2b" a plus.
QString FormDecoded(const QString& coded)
{
    QString spaced = coded;
    spaced.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(spaced.toLatin1());
}

TEST(TransferModule, URLEncodingTable)
{
    const struct {
        const char* name;
        QString in;
        const char* out;
    } cases[] = {
        {"empty", "", ""},
        {"letters and digits", "Abc123", "Abc123"},
        {"unreserved marks", "a-b.c_d~e", "a-b.c_d~e"},
        {"space becomes plus", "a b", "a+b"},
        {"leading and trailing spaces", " a ", "+a+"},
        {"literal plus", "a+b", "a%2Bb"},
        {"coded percent-twenty stays", "%20", "%2520"},
        {"backslash path", "KD\\NEW\\4711\\IMG 1.jpg", "KD%5CNEW%5C4711%5CIMG+1.jpg"},
        {"slash", "a/b", "a%2Fb"},
        {"query marks", "a&b=c?d#e", "a%26b%3Dc%3Fd%23e"},
        {"umlaut as UTF-8", QString::fromUtf8("Bild ä.tif"), "Bild+%C3%A4.tif"},
        {"non-BMP", QString::fromUtf8("\xF0\x9F\x98\x80"), "%F0%9F%98%80"},
    };
    for (const auto& c : cases) {
        const QString coded = URLEncoding(c.in);
        EXPECT_EQ(coded.toStdString(), c.out) << c.name;
        EXPECT_EQ(FormDecoded(coded), c.in) << c.name;
        for (const QChar ch : coded)
            EXPECT_TRUE(ch.unicode() > 0x20 && ch.unicode() < 0x7f && ch != ' ') << c.name;
    }
}

TEST(TransferModule, PageUrlsTakeSchemeAndHostFromTheBaseAndCodeEveryValue)
{
    const QString up = UploadUrl("https://ws.example:8443/svc/", "c&id=1", "KD\\NEW\\a b+c.jpg");
    EXPECT_EQ(up, "https://ws.example:8443/svc/Upload.aspx?id=c%26id%3D1&path=KD%5CNEW%5Ca+b%2Bc.jpg");
    const QUrlQuery q(QUrl(up).query(QUrl::FullyEncoded));
    EXPECT_EQ(q.queryItems().size(), 2);

    const QString down = DownloadUrl("https://ws.example/", "u 1", "KD\\", "KD\\READY\\x.tif");
    EXPECT_EQ(down, "https://ws.example/FileDownload.aspx?userID=u+1&filePath=KD%5CKD%5CREADY%5Cx.tif");

    // A base without the final "/" still names the folder of the pages.
    EXPECT_EQ(UploadUrl("https://ws.example", "1", "p"), "https://ws.example/Upload.aspx?id=1&path=p");

    const char* refused[] = {"http://ws.example/", "ftp://ws.example/",
                             "https:///",          "",
                             "not a url",          "https://user:secret@ws.example/",
                             "file:///tmp/"};
    for (const char* base : refused) {
        EXPECT_EQ(UploadUrl(base, "1", "p"), "") << base;
        EXPECT_EQ(DownloadUrl(base, "1", "r\\", "p"), "") << base;
    }
}

TEST(TransferStatusRecord, ConstructorSumsTheSizesOfItsDirection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<TransferFilePtr> uploads;
    QList<TransferFilePtr> downloads;
    for (int size : {100, 200, 300}) {
        const QString path = dir.filePath(QString::number(size));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        f.close();
        auto entry = std::make_shared<FileClass>();
        entry->LocalFileRef(path);
        entry->Size()->SetValue(qint64(size) * 1000); // what the server reported
        uploads.append(std::make_shared<TransferFile>(entry, "u", enumTransferType::Upload));
        downloads.append(std::make_shared<TransferFile>(entry, "d", enumTransferType::Download));
    }

    const TransferStatus up(uploads, enumTransferType::Upload);
    EXPECT_EQ(up.TotalByteToTransfer(), 600);
    EXPECT_EQ(up.TotalFiles(), 3);
    EXPECT_EQ(up.TotalTranferFiles(), 0);
    EXPECT_EQ(up.Status(), enumTransferStatus::Waiting);
    EXPECT_EQ(up.GetTransferFiles().constData(), uploads.constData()); // the caller's list itself
    EXPECT_EQ(up.GetTotalTransferRemainTime(), "");

    const TransferStatus down(downloads, enumTransferType::Download);
    EXPECT_EQ(down.TotalByteToTransfer(), 600'000);

    // Listed sizes come from the service: one below 0 counts as 0 and the total stays in range.
    QList<TransferFilePtr> listed;
    for (const char* size : {"9223372036854775807", "-5", "9223372036854775807", "12"}) {
        auto entry = std::make_shared<FileClass>();
        entry->Size()->SetValue(QString::fromLatin1(size));
        listed.append(std::make_shared<TransferFile>(entry, "d", enumTransferType::Download));
    }
    EXPECT_EQ(TransferStatus(listed, enumTransferType::Download).TotalByteToTransfer(),
              std::numeric_limits<qint64>::max());
    listed.removeFirst();
    listed.removeAt(1);
    EXPECT_EQ(TransferStatus(listed, enumTransferType::Download).TotalByteToTransfer(), 12);

    const TransferStatus other(uploads, static_cast<enumTransferType>(5));
    EXPECT_EQ(other.TotalByteToTransfer(), 0);
    EXPECT_EQ(other.TotalFiles(), 3);

    const TransferStatus empty({}, enumTransferType::Upload);
    EXPECT_EQ(empty.TotalFiles(), 0);
    EXPECT_EQ(empty.TotalByteToTransfer(), 0);

    const TransferFile& item = *uploads.front();
    EXPECT_EQ(item.Status(), enumTransferStatus::Waiting);
    EXPECT_EQ(item.ErrorMessage(), "");
    EXPECT_EQ(item.TransferUrl(), "u");
}

TEST(TransferPair, RightIsReadOnlyAsTheKindItHolds)
{
    auto run = std::make_shared<TransferStatus>(QList<TransferFilePtr>{}, enumTransferType::Upload);
    const Pair status{kKindTransferStatus, run};
    EXPECT_EQ(status.Status(), run);
    EXPECT_EQ(status.File(), nullptr);
    const Pair nothing{"x", {}};
    EXPECT_EQ(nothing.Status(), nullptr);
    EXPECT_EQ(nothing.File(), nullptr);
}

} // namespace
