// The engine through a real proxy (tinyproxy with Basic authentication): uploads and
// downloads tunnel through it, and its refusal of the tunnel ends the item with the codes
// the window shows.
#include "transfer/TransferFixture.h"

#include "fakeservice/FakeFileContents.h"
#include "services/WebServices.h"
#include "settings/ProxySettings.h"
#include "support/ProxyEntry.h"
#include "support/TinyProxy.h"

#include <QRegularExpression>

using TransferModule::enumTransferStatus;
using TransferModule::enumTransferType;
using vt::test::TinyProxy;

namespace {

class TransferProxyTest : public TransferFixture {
  protected:
    void SetUp() override
    {
        if (!TinyProxy::Installed())
            GTEST_SKIP() << "tinyproxy is not installed";
        TransferFixture::SetUp();
        ASSERT_TRUE(proxy.Start(QStringLiteral("proxyuser"), QStringLiteral("Pr0xyPa55")));
        local->WithData(
            [this](FakeData& d) { ASSERT_TRUE(d.AddFile(kCustomer, folder + "\\down.tif", 300000)); });
    }
    void TearDown() override
    {
        WebServices::GetProxySettingsList() = {};
        TransferFixture::TearDown();
    }

    // The HTTPS entry of the proxy list, as the proxy window leaves it; without a password
    // the proxy refuses the tunnel with 407.
    void UseProxy(const QString& password)
    {
        if (password.isEmpty())
            vt::test::UseProxy(proxy.Port());
        else
            vt::test::UseProxy(proxy.Port(), true, QStringLiteral("proxyuser"), password);
    }
    int Tunnels()
    {
        return int(proxy.Log().count(QStringLiteral("CONNECT 127.0.0.1:%1").arg(Service().Port())));
    }

    TinyProxy proxy;
};

TEST_F(TransferProxyTest, UploadsAndDownloadsTunnelThroughTheProxy)
{
    UseProxy(QStringLiteral("Pr0xyPa55"));
    const QString up = MakeFile("up.tif", 700000);
    TransferStatusPtr run = Run(enumTransferType::Upload, {UploadEntry(up)});
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    EXPECT_EQ(Stored(folder + "\\up.tif"), Read(up));
    const int afterUpload = Tunnels();
    EXPECT_GE(afterUpload, 1) << proxy.Log().toStdString();

    const QString down = LocalPath("down.tif");
    run = Run(enumTransferType::Download, {DownloadEntry(folder + "\\down.tif", down)});
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    EXPECT_EQ(Read(down), FakeFileContents::Pattern(0, 300000));
    EXPECT_GT(Tunnels(), afterUpload);
    EXPECT_EQ(Refused(), "");
}

// The proxy refuses the tunnel (407, credentials missing): an upload tries four times and names the proxy's
// status, a download fails at once with libcurl's result; nothing reaches the service and
// the old local file stays.
TEST_F(TransferProxyTest, TheProxysRefusalEndsTheItemWithItsCodes)
{
    UseProxy(QString());
    const QString up = MakeFile("up.tif", 1000);
    Service().ClearLog();
    TransferStatusPtr run = Run(enumTransferType::Upload, {UploadEntry(up)});
    EXPECT_EQ(run->Status(), enumTransferStatus::Failed);
    const auto upload = QRegularExpression("^Errorcode: ([1-9]\\d*), 407$").match(run->ErrorMessage());
    EXPECT_TRUE(upload.hasMatch()) << run->ErrorMessage().toStdString();

    const QString down = LocalPath("down.tif");
    Write(down, "old");
    run = Run(enumTransferType::Download, {DownloadEntry(folder + "\\down.tif", down)});
    EXPECT_EQ(run->Status(), enumTransferStatus::Failed);
    EXPECT_TRUE(QRegularExpression("^Errorcode: [1-9]\\d*$").match(run->ErrorMessage()).hasMatch())
        << run->ErrorMessage().toStdString();
    EXPECT_EQ(Read(down), "old");
    EXPECT_EQ(Entries(), QStringList({"down.tif", "up.tif"}));
    EXPECT_EQ(Requests("/Upload.aspx") + Requests("/FileDownload.aspx"), 0);
}

} // namespace
