#include "orders/OrderPlanRecord.h"

#include "model/BaseCustomerRules.h"
#include "model/OrderLookup.h"
#include "model/Property_.h"
#include "orders/JobListRules.h"
#include "orders/Order.h"
#include "orders/OrderCaptions.h"
#include "orders/OrderDetailRules.h"
#include "orders/OrderDoubtsFile.h"
#include "orders/OrderHeld.h"
#include "orders/OrderUpdates.h"
#include "orders/ReleaseSequence.h"
#include "platform/EventPump.h"
#include "platform/ProgramEnd.h"
#include "texts/TextGlobals.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <stdexcept>

namespace OrderDoubts {

namespace Internal {

namespace {

ProgramPlans* g_plans = nullptr;

} // namespace

bool HasPlans()
{
    return g_plans != nullptr;
}

OwnPlans& Own()
{
    if (!g_plans)
        throw std::logic_error("no program plans installed");
    return g_plans->Own();
}

CallOutcome::HeldBack HeldBackOf(OrderDoubtsFile::Failure failure)
{
    return failure == OrderDoubtsFile::Failure::Busy ? CallOutcome::HeldBack::RecordBusy
                                                     : CallOutcome::HeldBack::RecordNotWritable;
}

// The outcome of a call not sent because the record could not keep it.
CallOutcome NotKept(const OrderDoubtsFile::Record& record)
{
    return CallOutcome::HeldBackBy(HeldBackOf(record.failure), record.detail);
}

QString KeyOf(const QString& orderID)
{
    return orderID.trimmed().toLower();
}

// Tells what a settlement that no change asked for left undone, once the current wait has ended.
void TellLater(const FailureMessage::Told& told)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (told.text.isEmpty() || !app)
        return;
    QTimer::singleShot(
        0, app, [app, told] { EventPump::OutsideWaits(app, [told] { FailureMessage::Inform(told); }); });
}

// What a settlement that no change asked for tells: told apart from the page the user looks at, so
// the job is named.
FailureMessage::Told NamingTheJob(const Settlement& settlement)
{
    FailureMessage::Told told = settlement.Told();
    const OrderPtr& copy = settlement.copy;
    if (told.text.isEmpty() || !copy || told.text.contains(copy->Name()->Text()))
        return told;
    told.text = JobWords("MessageBox_PlanJob", *copy) + QLatin1Char('\n') + told.text;
    return told;
}

// What the user is told of the record itself, once a run, after the current wait.
void Notify(OrderDoubtsFile::Notice notice, const QString& detail)
{
    const char* key = nullptr;
    switch (notice) {
    case OrderDoubtsFile::Notice::None:
        return;
    case OrderDoubtsFile::Notice::SetAside:
        key = "MessageBox_DoubtsNotRead";
        break;
    case OrderDoubtsFile::Notice::LeftAsItIs:
        key = "MessageBox_DoubtsNotMoved";
        break;
    case OrderDoubtsFile::Notice::NotWritten:
        key = "MessageBox_DoubtsNotWritten";
        break;
    }
    // In the language of the customer the login chose.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QTimer::singleShot(0, app, [app, key, detail] {
        EventPump::OutsideWaits(app, [key, detail] {
            FailureMessage::Inform(RecordNoticeWords(key, detail));
        });
    });
}

// Every change of the record goes through here. The change runs on the record's file thread, so
// it takes copies of what it needs, never references.
OrderDoubtsFile::Record Keep(const std::function<bool(QList<Doubt>&)>& change, bool probe)
{
    OrderDoubtsFile::Record record = OrderDoubtsFile::Change(change, probe);
    Notify(record.notice, record.detail);
    return record;
}

// Changes one entry of the record: alter returns false to take the entry out.
OrderDoubtsFile::Record Alter(const QString& entry, const std::function<bool(Doubt&)>& alter, bool probe)
{
    return Keep(
        [entry, alter](QList<Doubt>& doubts) {
            for (qsizetype i = 0; i < doubts.size(); ++i) {
                if (doubts[i].entry != entry)
                    continue;
                if (!alter(doubts[i]))
                    doubts.removeAt(i);
                return true;
            }
            return false;
        },
        probe);
}

// The settlement of a claimed entry has ended: what is left of it waits for the next read; an entry
// with nothing left leaves the record.
void LetGo(const QString& entry)
{
    Alter(entry, [](Doubt& doubt) {
        doubt.claim.clear();
        return !doubt.held || !doubt.owed.isEmpty() || doubt.mail.has_value();
    });
    Own().settling.remove(entry);
}

void Drop(const QString& entry)
{
    Alter(entry, [](Doubt&) { return false; });
    Own().settling.remove(entry);
}

// Claims, in the record, the doubts that pick chooses and that no running program settles now: from
// here on they are this program's to settle. A claim of a program that ended (killed, crashed) is
// taken over; so is one of this program's own that no settlement of it holds any longer.
Claimed Claim(const std::function<bool(const Doubt&)>& pick)
{
    const QString mark = OrderDoubtsFile::Mark();
    const QSet<QString> settling = Own().settling;
    // The wizard's job whose images this program uploads now is no doubt: its own run goes on to its
    // release or its end, and a read meanwhile (the release's own read of the job) leaves it to it.
    const QSet<QString> uploading(Own().uploading.cbegin(), Own().uploading.cend());
    const auto ours = [uploading, pick](const Doubt& doubt) {
        return !uploading.contains(doubt.entry) && pick(doubt);
    };
    // Most reads find nothing to settle: looking does not wait for another program's change.
    const OrderDoubtsFile::Record looked = OrderDoubtsFile::Read();
    Notify(looked.notice, looked.detail);
    if (looked.read && std::none_of(looked.doubts.cbegin(), looked.doubts.cend(), ours)) {
        Claimed none;
        none.read = true;
        return none;
    }
    auto claimed = std::make_shared<Claimed>();
    const OrderDoubtsFile::Record record = Keep([mark, settling, ours, claimed](QList<Doubt>& doubts) {
        bool changed = false;
        claimed->busy = false;
        claimed->doubts.clear();
        for (Doubt& doubt : doubts) {
            if (!ours(doubt))
                continue;
            const bool free =
                doubt.claim.isEmpty() ||
                (doubt.claim == mark ? !settling.contains(doubt.entry) : !OrderDoubtsFile::Runs(doubt.claim));
            if (!free) {
                claimed->busy = true;
                continue;
            }
            doubt.claim = mark;
            claimed->doubts.append(doubt);
            // A mail that a program that ended sent before its answer came counts as sent: it is
            // taken out here, with the claim, and the settlement tells it as one whose answer was lost.
            if (doubt.mail && !doubt.mailSending.isEmpty()) {
                doubt.mail.reset();
                doubt.mailSending.clear();
            }
            changed = true;
        }
        return changed;
    });
    Claimed out;
    out.read = record.read;
    if (!record.read) {
        out.notKept = CallOutcome::HeldBackBy(CallOutcome::HeldBack::RecordNotReadable, record.detail);
        return out;
    }
    if (!record.written) {
        out.notKept = NotKept(record);
        out.busy = claimed->busy;
        return out;
    }
    out.busy = claimed->busy;
    out.doubts = claimed->doubts;
    for (Doubt& doubt : out.doubts)
        if (Own().told.contains(doubt.entry))
            doubt.untold = false;
    std::stable_sort(out.doubts.begin(), out.doubts.end(),
                     [](const Doubt& a, const Doubt& b) { return a.since < b.since; });
    for (const Doubt& doubt : out.doubts)
        Own().settling.insert(doubt.entry);
    return out;
}

} // namespace Internal

using namespace Internal;

Begun Begin(Doubt plan)
{
    plan.since = QDateTime::currentDateTimeUtc();
    plan.entry = QUuid::createUuid().toString(QUuid::WithoutBraces);
    plan.claim = OrderDoubtsFile::Mark();
    plan.held = false;
    plan.untold = true; // until this run tells its end
    plan.mailSending.clear();
    Own().settledCreations.remove(KeyOf(plan.orderID));
    // Beside every entry the record holds: what an older change of the order still owes stays owed.
    const OrderDoubtsFile::Record record = Keep([plan](QList<Doubt>& doubts) {
        doubts.append(plan);
        return true;
    });
    Begun begun;
    if (!record.written) {
        begun.heldBack = NotKept(record);
        return begun;
    }
    begun.entry = plan.entry;
    Own().settling.insert(plan.entry);
    return begun;
}

std::optional<CallOutcome> OnItsWay(const QString& entry, const QString& call,
                                    const std::function<void(Doubt&)>& alter)
{
    Own().marked.reset();
    // The mark is the record's own write, also where nothing of the plan changes with it: a call
    // goes only where the record could keep what its answer changes.
    const OrderDoubtsFile::Record record = Alter(
        entry,
        [alter](Doubt& doubt) {
            if (alter)
                alter(doubt);
            return true;
        },
        true);
    if (!record.written)
        return NotKept(record);
    // The plan's entry is gone (another program took it over, a logout): nothing of it may go.
    if (std::none_of(record.doubts.cbegin(), record.doubts.cend(),
                     [&](const Doubt& d) { return d.entry == entry; }))
        return CallOutcome::HeldBackBy(CallOutcome::HeldBack::OtherProgramSettles);
    for (const Doubt& d : record.doubts)
        if (d.entry == entry)
            Own().marked = std::pair(KeyOf(d.orderID), call);
    return std::nullopt;
}

void Ended(const QString& entry, bool told, const std::function<bool(Doubt&)>& alter)
{
    Own().marked.reset();
    // The user sees no end once the program's end is asked: the next start tells it.
    told = told && !ProgramEnd::Asked();
    if (told)
        Own().told.insert(entry);
    const OrderDoubtsFile::Record record = Alter(entry, [told, alter](Doubt& doubt) {
        doubt.claim.clear();
        if (told)
            doubt.untold = false;
        return alter ? alter(doubt) : false;
    });
    Own().settling.remove(entry);
    // What is left of it: this program's pages still show the order as before the plan, so its next
    // change of the order reads the order first, whoever settles the plan meanwhile.
    for (const Doubt& doubt : record.doubts)
        if (doubt.entry == entry && !doubt.held)
            Own().leftUnknown[KeyOf(doubt.orderID)].append(doubt);
}

void UploadsBegin(const QString& entry)
{
    const QString mark = OrderDoubtsFile::Mark();
    const OrderDoubtsFile::Record record = Alter(entry, [mark](Doubt& doubt) {
        doubt.kind = Kind::NewJob;
        doubt.images = 0;
        doubt.imagesDone = 0;
        doubt.held = true;
        doubt.untold = true; // until the upload's end is told
        doubt.claim = mark;  // this program's, while it uploads
        return true;
    });
    for (const Doubt& doubt : record.doubts)
        if (doubt.entry == entry) {
            Own().uploading.insert(KeyOf(doubt.orderID), entry);
            // Made: nothing of the job's making is left unknown to this program.
            Own().leftUnknown.remove(KeyOf(doubt.orderID));
        }
    Own().settling.insert(entry);
}

Begun ContinueAfterUploads(Doubt plan)
{
    const QString key = KeyOf(plan.orderID);
    const QString entry = Own().uploading.value(key);
    if (entry.isEmpty())
        return Begin(std::move(plan));
    // The job's own entry takes the whole release in one write: whatever ends the program from here on
    // leaves one plan of the job, never none between two and never two.
    const QString mark = OrderDoubtsFile::Mark();
    const OrderDoubtsFile::Record record = Alter(entry, [plan, entry, mark](Doubt& doubt) {
        const QDateTime since = doubt.since;
        doubt = plan;
        doubt.entry = entry;
        doubt.since = since;
        doubt.claim = mark;
        doubt.held = false;
        doubt.untold = true; // until this run tells its end
        doubt.mailSending.clear();
        return true;
    });
    Begun begun;
    if (!record.written) {
        begun.heldBack = NotKept(record);
        return begun;
    }
    // The entry is gone (a logout, another program took it over): nothing of the release may go.
    if (std::none_of(record.doubts.cbegin(), record.doubts.cend(),
                     [&](const Doubt& d) { return d.entry == entry; })) {
        begun.heldBack = CallOutcome::HeldBackBy(CallOutcome::HeldBack::OtherProgramSettles);
        return begun;
    }
    Own().uploading.remove(key);
    Own().settledCreations.remove(key);
    Own().settling.insert(entry);
    begun.entry = entry;
    return begun;
}

void ImagesToUpload(const QString& orderID, int images)
{
    const QString entry = Own().uploading.value(KeyOf(orderID));
    if (!entry.isEmpty())
        Alter(entry, [images](Doubt& doubt) {
            doubt.images = images;
            return true;
        });
}

void ImageArrived(const QString& orderID)
{
    const QString entry = Own().uploading.value(KeyOf(orderID));
    if (entry.isEmpty())
        return;
    Alter(entry, [](Doubt& doubt) {
        doubt.imagesDone = std::min(doubt.imagesDone + 1, std::max(doubt.images, 1));
        return true;
    });
}

void UploadsEnded(const QString& orderID, bool told)
{
    const QString entry = Own().uploading.take(KeyOf(orderID));
    if (entry.isEmpty())
        return;
    told = told && !ProgramEnd::Asked();
    Alter(entry, [told](Doubt& doubt) {
        doubt.claim.clear(); // not told: the next start tells it
        return !told;
    });
    Own().settling.remove(entry);
}

Begun BeginEdit(const Order& order, const QList<Update>& fields)
{
    Doubt plan;
    plan.kind = Kind::Update;
    plan.orderID = order.OrderID()->Text();
    plan.customerID = order.CustomerID()->Text();
    plan.decisive = fields.mid(0, 1);
    plan.unsent = fields.mid(1);
    return Begin(std::move(plan));
}

std::optional<CallOutcome> FieldOnItsWay(const QString& entry, const QList<Update>& fields, qsizetype i)
{
    const QList<Update> decisive = fields.mid(i, 1);
    const QList<Update> unsent = fields.mid(i + 1);
    return OnItsWay(entry, fields.value(i).name, [decisive, unsent](Doubt& d) {
        d.decisive = decisive;
        d.unsent = unsent;
    });
}

void EndEdit(const QString& entry, const std::optional<Update>& open, bool told)
{
    told = told && !ProgramEnd::Asked();
    Ended(entry, told, [open, told](Doubt& d) {
        if (!told)
            return true; // broken off: the plan stays whole, for the next start to tell
        if (!open)
            return false;
        d.decisive = {*open};
        d.unsent.clear();
        return true;
    });
}

bool Holds(const Order& copy, const Update& update)
{
    const Property_* there = copy.FieldSentAs(update.name);
    return there && there->Text().compare(update.value, Qt::CaseInsensitive) == 0;
}

void Add(Doubt doubt)
{
    if (!doubt.since.isValid())
        doubt.since = QDateTime::currentDateTimeUtc();
    doubt.entry.clear();
    doubt.claim.clear();
    Own().settledCreations.remove(KeyOf(doubt.orderID));
    Own().leftUnknown[KeyOf(doubt.orderID)].append(doubt);
    // Beside every entry the record holds: what an older change of the order still owes stays owed.
    Keep([doubt](QList<Doubt>& doubts) {
        doubts.append(doubt);
        return true;
    });
}

bool Open(const QString& orderID)
{
    const QString key = KeyOf(orderID);
    if (Own().leftUnknown.contains(key))
        return true;
    const OrderDoubtsFile::Record record = OrderDoubtsFile::Read();
    Notify(record.notice, record.detail);
    return std::any_of(record.doubts.cbegin(), record.doubts.cend(),
                       [&](const Doubt& doubt) { return KeyOf(doubt.orderID) == key; });
}

std::optional<CallOutcome> Keepable(const QString& orderID, const QString& call)
{
    // The call's plan marked it on its way just now: that write was its probe.
    const std::optional<std::pair<QString, QString>> marked = std::exchange(Own().marked, std::nullopt);
    if (marked && marked->second == call && (orderID.isEmpty() || marked->first == KeyOf(orderID)))
        return std::nullopt;
    const OrderDoubtsFile::Record probe = OrderDoubtsFile::Probe();
    Notify(probe.notice, probe.detail);
    if (probe.written)
        return std::nullopt;
    return NotKept(probe);
}

ProgramPlans::ProgramPlans() : mOwn(std::make_unique<Internal::OwnPlans>()) {}

ProgramPlans::~ProgramPlans()
{
    if (g_plans == this)
        g_plans = nullptr;
}

void UsePlans(ProgramPlans* plans)
{
    g_plans = plans;
}

void Reset()
{
    if (g_plans)
        Own() = OwnPlans();
    OrderDoubtsFile::Close();
}

void Resume(const QString& service, const QString& user)
{
    // The same user again: the record is open already.
    if (OrderDoubtsFile::IsOpen(service, user))
        return;
    Own() = OwnPlans();
    const OrderDoubtsFile::Opened opened = OrderDoubtsFile::Open(service, user);
    Notify(opened.notice, opened.detail);
}

} // namespace OrderDoubts
