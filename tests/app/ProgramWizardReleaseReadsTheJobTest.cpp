#include "app/RunningProgram.h"

#include "support/ChangedElsewhere.h"

#include <QImage>
#include <QTest>

#include <memory>

// A new job of the wizard is deleted on another workstation of the same user while its images go
// up. The release after the upload reads the job right before its first call: nothing of the release
// goes to the deleted job, no seller mail, and the user reads that the job was deleted meanwhile and
// how many of its images arrived.
namespace {

class WizardReleaseReadsTheJob : public RunningProgram {
  protected:
    static inline const QSize kWizard{448, 243};
    static inline const QSize kTransfer{550, 130};
    static constexpr int kImages = 3;

    QStringList MakePhotos()
    {
        QStringList paths;
        for (int i = 1; i <= kImages; ++i) {
            const QString path =
                files.filePath(QStringLiteral("Herbst_%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            QImage photo(160, 120, QImage::Format_RGB32);
            photo.fill(qRgb(50 * i % 256, 120, 180 - 30 * i));
            EXPECT_TRUE(photo.save(path, "JPG")) << path.toStdString();
            paths << path;
        }
        return paths;
    }

    // Whether the wizard shows the name its start fills in (not a window still unpainted).
    static bool WizardReady(const QImage& wizard)
    {
        int dark = 0, light = 0;
        for (int y = 13; y < 28; ++y)
            for (int x = 92; x < 300; ++x) {
                const int grey = qGray(wizard.pixel(x, y));
                dark += grey < 96 ? 1 : 0;
                light += grey > 200 ? 1 : 0;
            }
        return dark > 30 && light > 15 * 208 / 2;
    }
};

TEST_F(WizardReleaseReadsTheJob, AJobDeletedElsewhereDuringItsUploadIsNotReleased)
{
    const QString pictures = QStringLiteral("wizard-release-reads-");
    StartProgram();
    const Window login = WaitForLogin(pictures + "00-login");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    Settle();
    Click(login, 150, 211);
    Type("bergmann");
    Click(login, 150, 241);
    Type("run-password");
    ASSERT_TRUE(WaitForFocus(login)) << "the login window lost the keyboard; " << Describe();
    int mark = LogSize();
    Keys({"Return"});
    const Window main = WaitForWindow(kMain, "Vantorel");
    ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    Settle();

    // Three pictures dropped on the list, named "Herbst", and "Fertig"; the second picture's upload
    // waits at the service.
    ASSERT_TRUE(DragFiles(MakePhotos(), main, 350, 150)) << "the job list took no drop";
    const Window wizard = WaitForWindow(kWizard);
    ASSERT_FALSE(wizard.id.isEmpty()) << "the dropped pictures open no job wizard; " << Describe();
    WaitForPicture(wizard, pictures + "01-wizard", &WizardReady, "its proposed name (the end of its start)");
    Settle();
    Click(wizard, 260, 20);
    Keys({"ctrl+a"});
    Type("Herbst");
    Settle();
    const auto upload = std::make_shared<FakeGate>();
    {
        FakeInjection held = FakeInjection::Hold(upload);
        held.page = "Upload.aspx";
        held.skip = 1;
        held.times = 1;
        local.Service().Inject(held);
    }
    mark = LogSize();
    Click(wizard, 399, 225); // "Fertig"
    ASSERT_TRUE(WaitForRequest("CreateOrder", mark)) << Describe();
    ASSERT_TRUE(WaitFor([&] { return upload->Held() == 1; }, kHangMs))
        << "the second picture's upload never came (hung); " << Describe();
    heldAtGates << upload;

    // The other workstation deletes the job; then the upload goes on to its end.
    QString number;
    local.WithData([&](FakeData& d) {
        for (FakeRecord& o : d.orders)
            if (o.Get("Name") == "Herbst") {
                number = o.Get("Number");
                ChangeElsewhere(o, Elsewhere::Cancel, o.Get("CreatedByID"));
            }
    });
    ASSERT_FALSE(number.isEmpty()) << "the job was made";
    upload->Open();

    Window box;
    const QString said = WaitForMessage({kMain, kTransfer}, &box);
    Grab(box, pictures + "02-told");
    EXPECT_TRUE(said.contains(QStringLiteral("Auftrag %1 „Herbst“").arg(number))) << said.toStdString();
    EXPECT_TRUE(said.contains("inzwischen gelöscht worden")) << said.toStdString();
    EXPECT_TRUE(said.contains("Es wurde nichts gesendet")) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("%1 von %1 Bildern sind beim Dienst angekommen").arg(kImages)))
        << said.toStdString();
    EXPECT_EQ(CountRequests("/Upload.aspx", mark), kImages);
    EXPECT_EQ(CountRequests("UpdateOrder", mark), 0) << "nothing of the release went";
    EXPECT_EQ(CountRequests("SendMail", mark), 0) << "no mail for a deleted job";
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(number.toInt())), "STORNO");
    Keys({"Return"});
    ASSERT_TRUE(WaitForGone(box)) << Describe();
    Settle();
    ExpectOnly({kMain});
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
}

} // namespace
