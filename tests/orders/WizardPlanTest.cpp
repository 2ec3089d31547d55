#include "orders/NewOrderSending.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"
#include "orders/ReleaseSequence.h"
#include "platform/ProgramEnd.h"
#include "services/wsFileTransferService.h"
#include "support/EndAtTheGate.h"
#include "support/HeldCalls.h"
#include "support/OrderDoubtsFixture.h"
#include "support/QStringPrinter.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

// A wizard's job is one plan in the record from its making through the upload of its images to its
// release: wherever the program is killed, the next start settles it once, and tells what the service
// holds of it, its images counted in the job's folder.
namespace {

class WizardPlan : public OrderDoubtsFixture {
  protected:
    void SetUp() override
    {
        OrderDoubtsFixture::SetUp();
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
    }
    void TearDown() override
    {
        WebServices::SetFileTransferService(nullptr);
        OrderDoubtsFixture::TearDown();
    }

    // The entries of the record that speak of the job.
    QList<OrderDoubts::Doubt> PlansOf(const QString& orderID)
    {
        QList<OrderDoubts::Doubt> out;
        for (const OrderDoubts::Doubt& doubt : OrderDoubtsFile::Read().doubts)
            if (doubt.orderID.compare(orderID, Qt::CaseInsensitive) == 0)
                out << doubt;
        return out;
    }

    // The record as a kill leaves it now, put back once the program has run on (KilledHere).
    void Snapshot()
    {
        QFile::remove(snapshot);
        EXPECT_TRUE(QFile::copy(path, snapshot)) << "the record as the kill leaves it";
    }
    void KilledHere()
    {
        OrderDoubts::Reset();
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(snapshot, path));
    }

    OrderPtr NewJob(const QString& name)
    {
        auto job = std::make_shared<Order>();
        job->CustomerID()->SetValue(kBergmann);
        job->Name()->SetValue(name);
        job->CreatedByID()->SetValue(kBergmannUser);
        return job;
    }

    // The wizard's job as the main window runs it: made, its images up (whileUploading puts them in
    // its folder), then released with the steps and the mail of a new job. Nothing after a making that
    // did not give the job its number, nor after an upload the program did not outlive.
    void RunWizardJob(const OrderPtr& job, int images, const std::function<bool()>& whileUploading)
    {
        const auto service = WebServices::OrderService();
        const NewOrderSending::Sending sending = NewOrderSending::Send(
            *job, [&] { return service->CreateOrder(job); }, [&] { return service->LastOutcome(); }, true);
        if (sending.number < 1)
            return;
        job->Number()->SetValue(sending.number);
        job->IsPersistend(true);
        OrderDoubts::ImagesToUpload(job->OrderID()->Text(), images);
        if (!whileUploading())
            return;
        const QList<ReleaseSequence::Step> steps = {
            {"Express", "f", "f"},
            {"RequestedDeliver", "20261230160000", {}},
            {"ProductionRelease", "20261217090000", {}},
            {"ProductionReleaseBy", kBergmannUser, job->ProductionReleaseByID()->Text()},
            {"Sighted", "20261217090000", {}, false},
            {"SightedBy", kBergmannUser, {}, false},
        };
        const SellerMail::Letter mail{kSeller, "k.bergmann@bergmann-foto.example",
                                      "verkauf@orvenwald.example",
                                      "Vantorel - New Job - BFG - " + job->Number()->Text(), "Auftrag\r"};
        ReleaseSequence::Run(*service, *service, *job, steps, mail, true);
    }

    // Puts the images into the job's folder on the service, as the upload page stores them.
    void Arrive(const OrderPtr& job, const QStringList& images)
    {
        const QString folder = job->SubfolderNew();
        local->WithData([&](FakeData& d) {
            for (const QString& image : images) {
                const QString at = folder + "\\" + image;
                d.MakeFolder(kBergmann, at.left(at.lastIndexOf('\\')));
                EXPECT_TRUE(d.AddFile(kBergmann, at, 10)) << at.toStdString();
            }
        });
    }

    QString snapshot;
};

// Killed at its making, while its images go up, or at any call of its release, or ended as its release
// begins: the record holds one plan of the job, never two, and the next start settles it once: a job made but
// not released is told so (with the images its folder holds), a release whose commit point the service holds
// is finished (its later steps, the one mail), one that it does not hold is told as not released. Another
// start tells and sends nothing more.
TEST_F(WizardPlan, AJobKilledOrEndedAtAnyStageIsSettledAsOnePlanAtTheNextStart)
{
    struct Stage {
        const char* what;
        const char* action;   // the call out at the kill; nullptr: none (while the images go up, or an end)
        const char* property; // UpdateOrder's property held, else ""
        const char* told;     // part of what the next start tells; "" nothing
        QStringList after;    // what the next start sends of the release
        int mails;            // mails sent for the job in all
        // The program's end was asked (a signal) as the last image arrived: the release sends nothing
        // more, and the program ends with what the record holds.
        bool endAskedFirst = false;
    };
    const Stage stages[] = {
        {"at its making", "CreateOrder", "", "wurde angelegt, aber das Programm wurde beendet", {}, 0},
        {"while its images go up", nullptr, "", "2 von 3 Bildern sind beim Dienst angekommen", {}, 0},
        {"at Express", "UpdateOrder", "Express", "wurde nicht freigegeben", {}, 0},
        {"at RequestedDeliver", "UpdateOrder", "RequestedDeliver", "wurde nicht freigegeben", {}, 0},
        {"at ProductionRelease", "UpdateOrder", "ProductionRelease", "wurde nicht freigegeben", {}, 0},
        {"at ProductionReleaseBy", "UpdateOrder", "ProductionReleaseBy", "", {"Sighted", "SightedBy"}, 1},
        {"at Sighted", "UpdateOrder", "Sighted", "", {"SightedBy"}, 1},
        {"at SightedBy", "UpdateOrder", "SightedBy", "", {}, 1},
        {"at the mail",
         "SendMail",
         "",
         "ob die Mail an den Verkäufer gesendet wurde, ist nicht bekannt",
         {},
         1},
        {"ended as the release begins", nullptr, "", "wurde nicht freigegeben", {}, 0, true},
    };
    snapshot = path + QStringLiteral(".at-the-kill");
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        NewProgram("bergmann");
        const OrderPtr job = NewJob(QStringLiteral("Herbst %1").arg(stage.what));
        const QString id = job->OrderID()->Text();
        int plansAtTheKill = -1;
        const auto killed = [&] {
            plansAtTheKill = int(PlansOf(id).size());
            Snapshot();
        };
        if (stage.action) {
            FakeInjection at;
            at.action = stage.action;
            if (*stage.property) {
                at.paramName = "propertyName";
                at.paramValue = stage.property;
            }
            HeldCalls held;
            const std::shared_ptr<FakeGate> gate = held.NextMatching(Service(), at);
            {
                EndAtTheGate end(gate, killed);
                RunWizardJob(job, 3, [&] {
                    Arrive(job, {"a.jpg", "b.jpg", "c.jpg"});
                    return true;
                });
                gate->Open();
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return Service().Answering() == 0; }, 30000))
                << "the service hung";
            ASSERT_NO_FATAL_FAILURE(KilledHere());
        } else if (stage.endAskedFirst) {
            RunWizardJob(job, 3, [&] {
                Arrive(job, {"a.jpg", "b.jpg", "c.jpg"});
                ProgramEnd::Ask();
                return true;
            });
            ProgramEnd::ForgetAsk();
            plansAtTheKill = int(PlansOf(id).size());
        } else {
            // The second image arrived, its answer not yet seen, when the program was killed.
            RunWizardJob(job, 3, [&] {
                Arrive(job, {"a.jpg"});
                OrderDoubts::ImageArrived(id);
                Arrive(job, {"b.jpg"});
                killed();
                return false;
            });
            ASSERT_NO_FATAL_FAILURE(KilledHere());
        }
        EXPECT_EQ(plansAtTheKill, 1) << "one plan of the job in the record";
        const int mailsBefore = MailsSent().size();

        messages.shown.clear();
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        if (*stage.told) {
            EXPECT_TRUE(Told().contains(QString::fromUtf8(stage.told))) << Told().toStdString();
            EXPECT_TRUE(Told().contains(job->Name()->Text())) << "the job is named";
            EXPECT_EQ(messages.shown.size(), 1) << "told as one";
        } else {
            EXPECT_EQ(Told(), QString()) << "the release went through";
        }
        QStringList after;
        for (const QString& update : UpdatesSent(id))
            after << update.section('=', 0, 0);
        EXPECT_EQ(after, stage.after);
        EXPECT_EQ(mailsBefore + MailsSent().size(), stage.mails) << "one mail for a release";
        EXPECT_TRUE(PlansOf(id).isEmpty()) << "nothing left of the plan";

        messages.shown.clear();
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_EQ(Told(), QString()) << "told once";
        EXPECT_EQ(UpdatesSent(id), QStringList());
        EXPECT_EQ(MailsSent(), QStringList());
    }
}

// An upload broken off is told with the images the job's folder holds at the next start, in the
// folders of a chosen folder too, not with the answers the program saw: the image on its way at the
// end may have arrived. A folder that cannot be read is no count.
TEST_F(WizardPlan, AnUploadBrokenOffIsToldWithTheImagesTheJobsFolderHolds)
{
    const struct Case {
        const char* what;
        QStringList arrived; // in the job's folder at the next start
        int seen;            // answers the program saw before it was killed
        bool listingFails;
        const char* told;
    } cases[] = {
        {"the image on its way arrived",
         {"a.jpg", "b.jpg", "c.jpg"},
         2,
         false,
         "3 von 30 Bildern sind beim Dienst angekommen"},
        {"a chosen folder's images",
         {"Shoot\\a.jpg", "Shoot\\sub\\b.jpg", "Shoot\\sub\\c.jpg"},
         1,
         false,
         "3 von 30 Bildern sind beim Dienst angekommen"},
        {"none arrived", {}, 0, false, "0 von 30 Bildern sind beim Dienst angekommen"},
        {"the folder cannot be read",
         {"a.jpg"},
         1,
         true,
         "wie viele seiner 30 Bilder beim Dienst angekommen sind, konnte nicht gelesen werden"},
    };
    snapshot = path + QStringLiteral(".at-the-kill");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewProgram("bergmann");
        const OrderPtr job = NewJob(QStringLiteral("Winter %1").arg(c.what));
        RunWizardJob(job, 30, [&] {
            Arrive(job, c.arrived);
            for (int i = 0; i < c.seen; ++i)
                OrderDoubts::ImageArrived(job->OrderID()->Text());
            Snapshot();
            return false;
        });
        ASSERT_NO_FATAL_FAILURE(KilledHere());

        messages.shown.clear();
        NewProgram("bergmann");
        FakeInjection listing = FakeInjection::Fault(QStringLiteral("store offline"));
        listing.action = QStringLiteral("GetFilesList");
        if (c.listingFails)
            Service().Inject(listing);
        ASSERT_NO_FATAL_FAILURE(ReadList());
        Service().ClearInjections();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(Told().contains(QString::fromUtf8(c.told))) << Told().toStdString();
        EXPECT_TRUE(Told().contains(job->Number()->Text())) << "the job is named";
        EXPECT_TRUE(Told().contains("nicht freigegeben")) << Told().toStdString();
        EXPECT_TRUE(Requests("UpdateOrder").isEmpty()) << "nothing released by the recovery";
        EXPECT_TRUE(Requests("Upload.aspx").isEmpty());
        EXPECT_TRUE(PlansOf(job->OrderID()->Text()).isEmpty());
    }
}

} // namespace
