/*
 * Keeps the in-memory data from which the fake service answers: records of named fields that turn
 * into XML, login accounts, and a tree of files for each customer. Records are found by comparing
 * a field without regard to case; file entries sit in one map per customer, found by the
 * lower-case customer ID and then by the key of the normalised path. The path helpers at the top
 * serve all store methods, which accept only what ValidPath accepts. Sample builds a complete data
 * set in dependency order: template orders first, then customers that refer to them, then orders
 * that copy them and put files into the stores.
 */
#include "fakeservice/FakeData.h"

#include <QRegularExpression>
#include <QUuid>

// Stands in a "ByID" field for "nobody yet"; StatusWord reads an order's progress from which of
// these fields differ from it.
const QString FakeData::EmptyGuid = QStringLiteral("00000000-0000-0000-0000-000000000000");

namespace {

// Escapes text between tags only. Quotation marks pass through unchanged, so the result does not
// fit inside an attribute.
QString Esc(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        // An XML parser turns a literal carriage return into a newline; as a character reference
        // it reaches the client unchanged.
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Trailing backslashes are dropped, so "A\B\" and "A\B" have the same parts. The empty path gives
// an empty list, where split alone would return one empty part. A doubled backslash inside the
// path leaves an empty part, which ValidPath then refuses.
QStringList Parts(const QString& path)
{
    QString p = path;
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    return p.isEmpty() ? QStringList() : p.split(QLatin1Char('\\'));
}

// "NEW\4701\a.jpg" gives "NEW\4701". A single name and the empty path both give an empty text,
// which the store methods treat as the top level.
QString ParentOf(const QString& path)
{
    QStringList parts = Parts(path);
    if (!parts.isEmpty())
        parts.removeLast();
    return parts.join(QLatin1Char('\\'));
}

// Removes trailing backslashes and changes nothing else, so the spelling of the names survives
// into the stored path.
QString Normal(const QString& path)
{
    return Parts(path).join(QLatin1Char('\\'));
}

} // namespace

// ---- FakeRecord ----

bool FakeRecord::Has(const QString& name) const
{
    for (const auto& f : fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A field that is absent and one that is empty both read as empty text; Has tells them apart.
QString FakeRecord::Get(const QString& name) const
{
    for (const auto& f : fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    return {};
}

// An existing field keeps its position and the spelling of its first Set, and only its value
// changes. The order of the elements in the XML is therefore the order in which the names were
// first set.
void FakeRecord::Set(const QString& name, const QString& value)
{
    for (auto& f : fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0) {
            f.second = value;
            return;
        }
    fields.append({name, value});
}

// Values are escaped but names are not, so a field name must already be a valid element name.
// Operations are records too and are written through the same two methods, one level deeper.
QString FakeRecord::PropertiesXml() const
{
    QString out;
    for (const auto& f : fields) {
        // An empty value still produces its element, as "<Name/>", so the client sees each
        // property that was set.
        if (f.second.isEmpty())
            out += QLatin1Char('<') + f.first + QLatin1String("/>");
        else
            out += QLatin1Char('<') + f.first + QLatin1Char('>') + Esc(f.second) + QLatin1String("</") +
                   f.first + QLatin1Char('>');
    }
    // An order without operations has no OperationResponses element at all, rather than an empty
    // one.
    if (!operations.isEmpty()) {
        out += QLatin1String("<OperationResponses>");
        for (const auto& op : operations)
            out += op.ToXml(QStringLiteral("orderOperationResponse"));
        out += QLatin1String("</OperationResponses>");
    }
    return out;
}

QString FakeRecord::ToXml(const QString& element) const
{
    return QLatin1Char('<') + element + QLatin1Char('>') + PropertiesXml() + QLatin1String("</") + element +
           QLatin1Char('>');
}

// ---- FakeFile ----

QString FakeFile::Name() const
{
    const QStringList parts = Parts(path);
    return parts.isEmpty() ? QString() : parts.last();
}

// Whether the entry exists is not part of a FakeFile, so the caller passes it in. The flags are
// written as "t" and "f", and the last access time repeats the last change.
QString FakeFile::PropertiesXml(bool exists) const
{
    FakeRecord r;
    r.Set("FileID", fileID);
    r.Set("Name", Name());
    r.Set("Path", path);
    // A folder reports size 0 whatever its size field holds.
    r.Set("Size", QString::number(directory ? 0 : size));
    r.Set("StrLastWriteTime", modified);
    r.Set("StrLastAccessTime", modified);
    r.Set("StrCreationTime", created);
    r.Set("StrDirectory", directory ? "t" : "f");
    r.Set("StrHidden", hidden ? "t" : "f");
    r.Set("StrExists", exists ? "t" : "f");
    r.Set("StrReadOnly", readOnly ? "t" : "f");
    return r.PropertiesXml();
}

// ---- FakeData: names and helpers ----

QStringList FakeData::OrderPropertyNames()
{
    // The text is split at single blanks, so each piece of the literal except the last must end
    // with one; without it two names would fuse. The order given here becomes the element order of
    // an order's XML, because BlankOrder sets the fields in this sequence.
    static const QStringList names =
        QStringLiteral(
            "OrderID CustomerID ProductionCompanyID DefaultProductionTime StafferDeltaTime "
            "StrRequestedDeliver "
            "StrBaseOrder Number OrderStatusID Name Info InfoTranslated StrAutoMail StrAutoSighted "
            "StrSighted "
            "SightedByID StrAutoApproved StrApproved ApprovedByID Quantity Priority StrClipping StrMasking "
            "StrColorCorrection StrComposing StrAlphaMask StrVectorization StrExpress StrCreated CreatedByID "
            "StrProductionRelease ProductionReleaseByID StrSellerChecked SellerCheckedByID StrDownloadStart "
            "DownloadStartByID StrDownloadEnd DownloadEndByID StrClippingStart ClippingStartByID "
            "StrClippingEnd "
            "ClippingEndByID ClippingQuantity ClippingStaffer StrMaskingStart MaskingStartByID StrMaskingEnd "
            "MaskingEndByID MaskingQuantity MaskingStaffer StrColorCorrectionStart ColorCorrectionStartByID "
            "StrColorCorrectionEnd ColorCorrectionEndByID ColorCorrectionQuantity ColorCorrectionStaffer "
            "StrComposingStart ComposingStartByID StrComposingEnd ComposingEndByID ComposingQuantity "
            "ComposingStaffer StrAlphaMaskStart AlphaMaskStartByID StrAlphaMaskEnd AlphaMaskEndByID "
            "AlphaMaskQuantity AlphaMaskStaffer StrVectorizationStart VectorizationStartByID "
            "StrVectorizationEnd "
            "VectorizationEndByID VectorizationQuantity VectorizationStaffer StrChecked CheckedByID "
            "StrDeliver "
            "DeliverByID StrPartialDeliver PartialDeliverByID StrProductionFinish ProductionFinishByID "
            "StrStorno "
            "StornoByID StrClippingPrice StrActivateClippingPrice StrMaskingPrice StrActivateMaskingPrice "
            "StrColorCorrectionPrice StrActivateColorCorrectionPrice StrComposingPrice "
            "StrActivateComposingPrice "
            "StrAlphaMaskPrice StrActivateAlphaMaskPrice StrVectorizationPrice StrActivateVectorizationPrice "
            "StrExpressAdditionPrice ExpressQuantity StrActivateExpressAdditionPrice StrSpecialsPrice "
            "StrActivateSpecialsPrice Specials StrPiecePrice StrActivatePiecePrice StrBalanced BalancedByID "
            "StrSumPiecePrice MinProductionTime StrAutoOrder StrAutoBalance BillingNumber TradeNameID "
            "ProductionWishTime StrDeliverOnWeekend SellerID StrDeliverOnSaturday StrDeliverOnSunday "
            "SellerInfo "
            "TimePerPicture TimePerPictureAvg EAFactor")
            .split(QLatin1Char(' '));
    return names;
}

QStringList FakeData::CustomerPropertyNames()
{
    // The spellings must match those used in MakeCustomer, "SallerID" included. Set appends a name
    // it does not find, so a different spelling would leave one element empty and add a second.
    static const QStringList names =
        QStringLiteral(
            "NewMailToSeller CustomerID UserID LanguageID LocationID SallerID BaseOrderID CompanyName "
            "CompanyDisplayName CompanyCode FirstName LastName Info UID PWD Street City Phone State "
            "Zip Mail StrEnable FTPLocalPath TradeNameID FibuKdNr")
            .split(QLatin1Char(' '));
    return names;
}

QStringList FakeData::UserPropertyNames()
{
    static const QStringList names =
        QStringLiteral(
            "UserID LanguageID LocationID FirstName LastName Info UID PWD Street City Phone State Zip Mail")
            .split(QLatin1Char(' '));
    return names;
}

QMap<QString, QString> FakeData::UpdatableOrderProperties()
{
    // Maps the name of an updatable property to the record field that holds it. NewFiles has an
    // empty target, as no field stands behind it.
    static const QMap<QString, QString> map = {
        {"Express", "StrExpress"},
        {"RequestedDeliver", "StrRequestedDeliver"},
        {"ProductionRelease", "StrProductionRelease"},
        {"ProductionReleaseBy", "ProductionReleaseByID"},
        {"Sighted", "StrSighted"},
        {"SightedBy", "SightedByID"},
        {"Quantity", "Quantity"},
        {"NewFiles", ""},
        {"Name", "Name"},
        {"Info", "Info"},
        {"Clipping", "StrClipping"},
        {"Masking", "StrMasking"},
        {"AlphaMask", "StrAlphaMask"},
        {"ColorCorrection", "StrColorCorrection"},
        {"Composing", "StrComposing"},
        {"Vectorization", "StrVectorization"},
        {"ProductionFinish", "StrProductionFinish"},
        {"ProductionFinishBy", "ProductionFinishByID"},
        {"SellerChecked", "StrSellerChecked"},
        {"SellerCheckedBy", "SellerCheckedByID"},
        {"Storno", "StrStorno"},
        {"StornoBy", "StornoByID"},
    };
    return map;
}

// Random, 36 characters long and without braces, which is the form IsGuid accepts.
QString FakeData::NewGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Tests the form alone: 8-4-4-4-12 hexadecimal digits in either case. EmptyGuid passes too, while
// a text in braces does not.
bool FakeData::IsGuid(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return re.match(text).hasMatch();
}

// Fourteen digits, four for the year and two each for month, day, hour, minute and second. The
// time is converted to UTC first, so a local time may be passed.
QString FakeData::ServiceTime(const QDateTime& utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Length and digits come first, so that the cuts after eight characters are sure to hold a date
// and a time. The calendar check then refuses texts such as month 13 or hour 24.
bool FakeData::IsServiceTime(const QString& text)
{
    if (text.size() != 14)
        return false;
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd")).isValid() &&
           QTime::fromString(text.mid(8), QStringLiteral("HHmmss")).isValid();
}

QString FakeData::ServerTime() const
{
    // An override is returned exactly as given, without a check by IsServiceTime, so the service
    // can also be made to send a time that is not one.
    if (serverTimeOverride)
        return *serverTimeOverride;
    return ServiceTime(QDateTime::currentDateTimeUtc());
}

// Returns the first match or null. The pointer leads into the list and does not outlast a change
// to it, such as an append. An absent field reads as empty, so an empty id matches the first
// record that has no value for the key.
FakeRecord* FakeData::Find(QList<FakeRecord>& list, const QString& key, const QString& id)
{
    for (auto& r : list)
        if (r.Get(key).compare(id, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

const FakeRecord* FakeData::Find(const QList<FakeRecord>& list, const QString& key, const QString& id) const
{
    for (const auto& r : list)
        if (r.Get(key).compare(id, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

// Login names are compared without regard to case. Null means that the name is unknown; the
// password is left to the caller.
const FakeAccount* FakeData::Account(const QString& uid) const
{
    for (const auto& a : accounts)
        if (a.uid.compare(uid, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

// The marks of an order add up, since a finished order also keeps its creation, release and
// approval. The tests therefore run from the last possible state back to the first, and the first
// hit decides.
QString FakeData::StatusWord(const FakeRecord& order)
{
    // A field counts as set when it differs from EmptyGuid, and so does one that is absent or
    // empty. Orders must therefore start with EmptyGuid in all these fields, as BlankOrder
    // provides.
    const auto set = [&](const char* name) {
        const QString v = order.Get(QLatin1String(name));
        return v.compare(EmptyGuid, Qt::CaseInsensitive) != 0;
    };
    if (set("StornoByID"))
        return "STORNO";
    if (set("ProductionFinishByID"))
        return "FINISH";
    // Approval splits in two by the seller's check. It is tested before the partial delivery, so
    // an order that has both reads as READY or PROOFED.
    if (set("ApprovedByID"))
        return set("SellerCheckedByID") ? "PROOFED" : "READY";
    if (set("PartialDeliverByID"))
        return "PARTIAL";
    if (set("ProductionReleaseByID"))
        return "INPROCESS";
    if (set("CreatedByID"))
        return "NEW";
    return "n/a";
}

// ---- file stores ----

bool FakeData::ValidPath(const QString& path)
{
    // Paths are relative to the store and use backslashes. A leading one is refused, while
    // trailing ones are tolerated because Parts removes them.
    if (path.contains(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        return false;
    const QStringList parts = Parts(path);
    if (parts.isEmpty())
        return false;
    for (const QString& p : parts) {
        // An empty part comes from a doubled backslash. The two dot names are refused, so a path
        // cannot point outside its own branch.
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return false;
        // Control characters and those that Windows does not allow in names are refused.
        for (const QChar c : p)
            if (c.unicode() < 0x20 || QStringLiteral(":*?\"<>|").contains(c))
                return false;
    }
    return true;
}

// A store comes into being with the first MakeFolder or AddFile that gets a valid path for the
// customer; until then this is false.
bool FakeData::HasStore(const QString& customerID) const
{
    return m_files.contains(customerID.toLower());
}

// Returns a copy, so changing it leaves the store alone. An unknown customer, an invalid path and
// an absent entry all give nullopt, and the lookup does not create a store. The top level has no
// entry of its own.
std::optional<FakeFile> FakeData::Entry(const QString& customerID, const QString& path) const
{
    const auto store = m_files.constFind(customerID.toLower());
    if (store == m_files.constEnd() || !ValidPath(path))
        return std::nullopt;
    const auto it = store->constFind(Key(Normal(path)));
    if (it == store->constEnd())
        return std::nullopt;
    return *it;
}

// Lists direct children only: for "NEW" it returns "NEW\4701" but not what lies inside that. An
// empty folder name lists the top level, and a folder that does not exist gives the same empty
// list as one without content.
QList<FakeFile> FakeData::List(const QString& customerID, const QString& folder) const
{
    QList<FakeFile> out;
    const auto store = m_files.constFind(customerID.toLower());
    if (store == m_files.constEnd())
        return out;
    const QString parent = Key(Normal(folder));
    for (const auto& f : *store)
        if (Key(ParentOf(f.path)) == parent)
            out.append(f);
    return out;
}

// Creates each folder along the path that is not there yet and succeeds if all of them exist
// already. It fails when a file has the name of one of them; AddFile puts files only into existing
// folders, so nothing new has been made by the time that file is met.
bool FakeData::MakeFolder(const QString& customerID, const QString& path)
{
    if (!ValidPath(path))
        return false;
    auto& store = m_files[customerID.toLower()];
    const QStringList parts = Parts(path);
    QString current;
    const QString now = ServiceTime(QDateTime::currentDateTimeUtc());
    for (const QString& part : parts) {
        // Grows by one part per pass: "NEW", then "NEW\4701", then "NEW\4701\4701_BFG".
        current = current.isEmpty() ? part : current + QLatin1Char('\\') + part;
        const auto it = store.constFind(Key(current));
        if (it != store.constEnd()) {
            if (!it->directory)
                return false;
            continue;
        }
        FakeFile f;
        f.path = current;
        f.directory = true;
        f.fileID = NewGuid();
        f.created = f.modified = now;
        store.insert(Key(current), f);
    }
    return true;
}

// Unlike MakeFolder this creates no parents: the folder must exist, and only the top level needs
// no entry. An existing file is replaced, but a folder of that name is not.
bool FakeData::AddFile(const QString& customerID, const QString& path, qint64 size)
{
    if (!ValidPath(path))
        return false;
    auto& store = m_files[customerID.toLower()];
    const QString parent = ParentOf(path);
    if (!parent.isEmpty()) {
        const auto p = store.constFind(Key(parent));
        if (p == store.constEnd() || !p->directory)
            return false;
    }
    const auto existing = store.constFind(Key(Normal(path)));
    if (existing != store.constEnd() && existing->directory)
        return false;
    FakeFile f;
    f.path = Normal(path);
    f.size = size;
    // A replaced file keeps its identifier, while its size and both times are new. The iterator is
    // read here, before the insert below changes the map.
    f.fileID = existing != store.constEnd() ? existing->fileID : NewGuid();
    f.created = f.modified = ServiceTime(QDateTime::currentDateTimeUtc());
    store.insert(Key(f.path), f);
    return true;
}

bool FakeData::Remove(const QString& customerID, const QString& path)
{
    // Also keeps the index operator below from creating an empty store for an unknown customer.
    if (!Entry(customerID, path))
        return false;
    auto& store = m_files[customerID.toLower()];
    const QString key = Key(Normal(path));
    // The backslash at the end limits the match to real descendants: removing "NEW\47" must not
    // take "NEW\4701" with it.
    const QString prefix = key + QLatin1Char('\\');
    for (auto it = store.begin(); it != store.end();) {
        // Erasing returns the next entry, so the loop advances only in the other branch.
        if (it.key() == key || it.key().startsWith(prefix))
            it = store.erase(it);
        else
            ++it;
    }
    return true;
}

// Changes the last part of the path and keeps the entry in its folder; everything below a folder
// moves along with its identifiers and times. The new name has to be a single valid part.
bool FakeData::Rename(const QString& customerID, const QString& path, const QString& newName)
{
    const auto entry = Entry(customerID, path);
    if (!entry || newName.contains(QLatin1Char('\\')) || !ValidPath(newName))
        return false;
    const QString parent = ParentOf(entry->path);
    const QString target = parent.isEmpty() ? newName : parent + QLatin1Char('\\') + newName;
    auto& store = m_files[customerID.toLower()];
    // A name that is taken is refused, except when it is the entry's own key, so a new spelling
    // that maps to the same key goes through.
    if (store.contains(Key(target)) && Key(target) != Key(entry->path))
        return false;
    const QString oldPath = entry->path;
    const QString oldPrefix = Key(oldPath) + QLatin1Char('\\');
    // Matching entries leave the store during the loop and return under their new keys after it,
    // so the loop does not meet an entry it has already moved.
    QMap<QString, FakeFile> moved;
    for (auto it = store.begin(); it != store.end();) {
        if (it.key() == Key(oldPath) || it.key().startsWith(oldPrefix)) {
            FakeFile f = it.value();
            // The old path is replaced at the front and the rest kept: renaming "NEW\4701" to
            // "4702" turns "NEW\4701\a.jpg" into "NEW\4702" plus the text after the first eight
            // characters, "\a.jpg". For the entry itself that rest is empty.
            f.path = target + f.path.mid(oldPath.size());
            moved.insert(Key(f.path), f);
            it = store.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = moved.cbegin(); it != moved.cend(); ++it)
        store.insert(it.key(), it.value());
    return true;
}

// ---- the sample ----

namespace {

// These identifiers are the same in each run, unlike the order and file identifiers, which come
// from NewGuid.
struct SampleIds {
    // Customers
    QString bergmann = "3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c";
    QString bergmannNord = "7a1c2d3e-4f50-4617-8a9b-0c1d2e3f4a5b";
    QString bergmannSued = "8b2d3e4f-5061-4728-9bac-1d2e3f4a5b6c";
    QString bergmannArchiv = "9c3e4f50-6172-4839-acbd-2e3f4a5b6c7d";
    QString harbor = "1d4f5061-7283-494a-bdce-3f4a5b6c7d8e";
    QString atlantico = "2e506172-8394-4a5b-cedf-4a5b6c7d8e9f";
    // Users
    QString uBergmann = "a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8f9";
    QString uNord = "b2c3d4e5-f607-4182-93a4-b5c6d7e8f90a";
    QString uSued = "c3d4e5f6-0718-4293-a4b5-c6d7e8f90a1b";
    QString uArchiv = "d4e5f607-1829-43a4-b5c6-d7e8f90a1b2c";
    QString uHarbor = "e5f60718-293a-44b5-c6d7-e8f90a1b2c3d";
    QString uAtlantico = "f6071829-3a4b-45c6-d7e8-f90a1b2c3d4e";
    QString uStaff = "0718293a-4b5c-46d7-e8f9-0a1b2c3d4e5f";
    // Companies, locations, sellers
    QString cLisboa = "5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d";
    QString cBerlin = "6b7c8d9e-0f1a-4b2c-9d3e-4f5a6b7c8d9e";
    QString lBerlin = "4c5d6e7f-8091-4a2b-8c3d-4e5f6a7b8c9d";
    QString lLondon = "5d6e7f80-91a2-4b3c-9d4e-5f6a7b8c9d0e";
    QString lLisboa = "6e7f8091-a2b3-4c4d-ae5f-6a7b8c9d0e1f";
    QString sellerPartner = "2c7e9a41-5b3d-4f80-9e16-d4a8b2c6f013";
    QString sellerInHouse = "5e0a3c7d-9b14-4f62-a8d1-3c27f4b90e58";
};

FakeRecord MakeCustomer(const QString& id, const QString& userId, const QString& lang,
                        const QString& location, const QString& seller, const QString& baseOrder,
                        const QString& name, const QString& display, const QString& code,
                        const QString& first, const QString& last, const QString& uid, const QString& city,
                        const QString& mail, bool enabled, int tradeName)
{
    FakeRecord r;
    // Setting each property to empty first fixes the element order and makes sure that none is
    // absent; the calls below then only replace values. What they do not touch, PWD for one, goes
    // out as an empty element.
    for (const QString& n : FakeData::CustomerPropertyNames())
        r.Set(n, {});
    r.Set("NewMailToSeller", "auftraege@orvenwald.example");
    r.Set("CustomerID", id);
    r.Set("UserID", userId);
    r.Set("LanguageID", lang);
    r.Set("LocationID", location);
    r.Set("SallerID", seller);
    r.Set("BaseOrderID", baseOrder);
    r.Set("CompanyName", name);
    r.Set("CompanyDisplayName", display);
    r.Set("CompanyCode", code);
    r.Set("FirstName", first);
    r.Set("LastName", last);
    r.Set("UID", uid);
    r.Set("City", city);
    r.Set("Mail", mail);
    r.Set("StrEnable", enabled ? "t" : "f");
    // The folder ends in one backslash: code BFG gives "BFG\".
    r.Set("FTPLocalPath", code + "\\");
    r.Set("TradeNameID", QString::number(tradeName));
    // Derived from the trade name, so customers that share one share this number too: 3 gives
    // 10021, 5 gives 10035 and 8 gives 10056.
    r.Set("FibuKdNr", QString::number(10000 + tradeName * 7));
    return r;
}

FakeRecord MakeUser(const QString& id, const QString& lang, const QString& location, const QString& first,
                    const QString& last, const QString& uid, const QString& mail)
{
    FakeRecord r;
    // As in MakeCustomer, all properties exist before the known ones are filled in. PWD stays
    // empty here as well, because the password is kept only in the account.
    for (const QString& n : FakeData::UserPropertyNames())
        r.Set(n, {});
    r.Set("UserID", id);
    r.Set("LanguageID", lang);
    r.Set("LocationID", location);
    r.Set("FirstName", first);
    r.Set("LastName", last);
    r.Set("UID", uid);
    r.Set("Mail", mail);
    return r;
}

FakeRecord BlankOrder()
{
    FakeRecord r;
    // Fields ending in "ByID" start as EmptyGuid and not as empty text, since StatusWord would
    // take empty for set. A blank order therefore reads "n/a" until CreatedByID is filled.
    for (const QString& n : FakeData::OrderPropertyNames())
        r.Set(n, n.endsWith("ByID") ? FakeData::EmptyGuid : QString());
    r.Set("OrderID", FakeData::NewGuid());
    r.Set("OrderStatusID", "1");
    return r;
}

// One stretch of work on an order. The flags are read by position in the order of the names below,
// and "x" means that this kind of work was done: "xx-x--" stands for clipping, masking and
// composing. A string that is too short leaves the remaining ones at "f".
FakeRecord Operation(const QDateTime& start, int minutes, int quantity, const QString& flags)
{
    FakeRecord r;
    r.Set("StrOperationStart", FakeData::ServiceTime(start));
    r.Set("StrOperationEnd", FakeData::ServiceTime(start.addSecs(minutes * 60)));
    r.Set("OperationQuantity", QString::number(quantity));
    const QStringList names = {"StrClipping",  "StrMasking",   "StrColorCorrection",
                               "StrComposing", "StrAlphaMask", "StrVectorization"};
    for (int i = 0; i < names.size(); ++i)
        r.Set(names[i], flags.size() > i && flags[i] == QLatin1Char('x') ? "t" : "f");
    return r;
}

} // namespace

// The sections build on each other: customers need the order IDs of their templates, and the
// sample orders copy a template's fields, so the templates must come first. The password given is
// the same for all accounts.
FakeData FakeData::Sample(const QString& password)
{
    FakeData d;
    const SampleIds id;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Hours relative to one common moment, negative for the past, so the times within an order
    // keep their distances: t(48) is two days ahead, and half an hour is 1800 seconds.
    const auto t = [&](double hours) { return ServiceTime(now.addSecs(qint64(hours * 3600))); };

    d.locations = {
        [&] {
            FakeRecord r;
            r.Set("LocationID", id.lBerlin);
            r.Set("Name", "Berlin");
            r.Set("Info", "Studio und Versand");
            r.Set("UTCDIFF", "60");
            return r;
        }(),
        [&] {
            FakeRecord r;
            r.Set("LocationID", id.lLondon);
            r.Set("Name", "London");
            r.Set("Info", "Head office");
            r.Set("UTCDIFF", "0");
            return r;
        }(),
        [&] {
            FakeRecord r;
            r.Set("LocationID", id.lLisboa);
            r.Set("Name", "Lisboa");
            r.Set("Info", "Produção");
            r.Set("UTCDIFF", "0");
            return r;
        }(),
    };
    d.companies = {
        [&] {
            FakeRecord r;
            r.Set("CompanyID", id.cLisboa);
            r.Set("Code", "OPL");
            r.Set("Name", "Orvenwald Produção Lisboa");
            r.Set("Info", "Clipping, masking, composing");
            return r;
        }(),
        [&] {
            FakeRecord r;
            r.Set("CompanyID", id.cBerlin);
            r.Set("Code", "OPB");
            r.Set("Name", "Orvenwald Produktion Berlin");
            r.Set("Info", "Colour correction, vectorization");
            return r;
        }(),
    };
    // The last two columns say who may see a state: 3 is for staff only, 6 and 7 are for customers
    // only, and 8 is for neither. The sample orders below use all but 3 and 8.
    const struct {
        int id;
        const char* de;
        const char* en;
        bool customer;
        bool staff;
    } states[] = {
        {1, "Neu", "New", true, true},
        {2, "In Bearbeitung", "In process", true, true},
        {3, "Qualitätsprüfung", "Quality check", false, true},
        {4, "Fertig", "Ready", true, true},
        {5, "Teillieferung", "Partial delivery", true, true},
        {6, "Abgeschlossen", "Finished", true, false},
        {7, "Storniert", "Cancelled", true, false},
        {8, "Intern", "Internal", false, false},
    };
    for (const auto& s : states) {
        FakeRecord r;
        r.Set("OrderStatusID", QString::number(s.id));
        r.Set("TextDE", s.de);
        r.Set("TextEN", s.en);
        r.Set("StrVisibleForCustomer", s.customer ? "t" : "f");
        r.Set("StrVisibleForStaffer", s.staff ? "t" : "f");
        d.orderStatuses.append(r);
    }

    d.users = {
        MakeUser(id.uBergmann, "de-DE", id.lBerlin, "Katrin", "Bergmann", "bergmann",
                 "k.bergmann@bergmann-foto.example"),
        MakeUser(id.uNord, "de-DE", id.lBerlin, "Jonas", "Petersen", "bergmann.nord",
                 "j.petersen@bergmann-foto.example"),
        MakeUser(id.uSued, "de-DE", id.lBerlin, "Lena", "Huber", "bergmann.sued",
                 "l.huber@bergmann-foto.example"),
        MakeUser(id.uArchiv, "de-DE", id.lBerlin, "Uwe", "Krämer", "bergmann.archiv",
                 "archiv@bergmann-foto.example"),
        MakeUser(id.uHarbor, "en-US", id.lLondon, "Oliver", "Grant", "harbor",
                 "oliver.grant@harborlane.example"),
        MakeUser(id.uAtlantico, "pt-PT", id.lLisboa, "Inês", "Carvalho", "atlantico",
                 "ines.carvalho@atlantico-imagem.example"),
        MakeUser(id.uStaff, "pt-PT", id.lLisboa, "Rui", "Mendes", "rmendes", "rui.mendes@orvenwald.example"),
    };
    for (const auto& u : d.users)
        if (u.Get("UserID") != id.uStaff)
            d.accounts.append({u.Get("UID"), password, u.Get("UserID")});

    // Template orders, one per customer that can log in.
    struct Template {
        QString customer, code, seller;
        int trade;
        bool express;
    };
    const Template templates[] = {
        {id.bergmann, "BFG", id.sellerPartner, 3, false},
        {id.bergmannNord, "BFN", id.sellerPartner, 3, false},
        {id.bergmannSued, "BFS", id.sellerPartner, 3, true},
        {id.bergmannArchiv, "BFA", id.sellerPartner, 3, false},
        {id.harbor, "HLI", id.sellerInHouse, 5, false},
        {id.atlantico, "AIL", id.sellerPartner, 8, false},
    };
    // From customer ID to the order ID of its template, read again for the customers and for the
    // sample orders.
    QMap<QString, QString> templateOf;
    for (const auto& tp : templates) {
        FakeRecord o = BlankOrder();
        // Templates lie in the same list as the real orders, and this flag tells them apart. It is
        // not one of the fields, so copying a template's fields does not pass it on.
        o.isTemplate = true;
        o.Set("CustomerID", tp.customer);
        o.Set("ProductionCompanyID", id.cLisboa);
        o.Set("DefaultProductionTime", "48");
        o.Set("MinProductionTime", "24");
        o.Set("ProductionWishTime", "48");
        o.Set("Name", "Template " + tp.code);
        o.Set("OrderStatusID", "1");
        o.Set("StrClipping", "t");
        o.Set("StrMasking", "f");
        o.Set("StrColorCorrection", "t");
        o.Set("StrComposing", "f");
        o.Set("StrAlphaMask", "f");
        o.Set("StrVectorization", "f");
        o.Set("StrExpress", tp.express ? "t" : "f");
        o.Set("StrAutoSighted", "t");
        o.Set("StrAutoMail", "t");
        o.Set("StrDeliverOnWeekend", "f");
        o.Set("StrDeliverOnSaturday", "t");
        o.Set("StrDeliverOnSunday", "f");
        // Prices are texts with a decimal comma. The piece price is the sum of the two kinds of
        // work switched on above: 0,45 for clipping and 0,30 for colour correction make 0,75.
        o.Set("StrClippingPrice", "0,45");
        o.Set("StrColorCorrectionPrice", "0,30");
        o.Set("StrPiecePrice", "0,75");
        o.Set("TradeNameID", QString::number(tp.trade));
        o.Set("SellerID", tp.seller);
        o.Set("TimePerPictureAvg", "240");
        o.Set("EAFactor", "1.2");
        templateOf.insert(tp.customer, o.Get("OrderID"));
        d.orders.append(o);
    }

    // Two records differ on purpose of form: one has an empty display name, and one is not enabled
    // although its account exists.
    d.customers = {
        MakeCustomer(id.bergmann, id.uBergmann, "de-DE", id.lBerlin, id.sellerPartner,
                     templateOf[id.bergmann], "Bergmann Fotografie GmbH", "Bergmann Fotografie", "BFG",
                     "Katrin", "Bergmann", "bergmann", "Berlin", "k.bergmann@bergmann-foto.example", true, 3),
        MakeCustomer(id.bergmannNord, id.uNord, "de-DE", id.lBerlin, id.sellerPartner,
                     templateOf[id.bergmannNord], "Bergmann Fotografie GmbH - Studio Nord", "Studio Nord",
                     "BFN", "Jonas", "Petersen", "bergmann.nord", "Hamburg",
                     "j.petersen@bergmann-foto.example", true, 3),
        MakeCustomer(id.bergmannSued, id.uSued, "de-DE", id.lBerlin, id.sellerPartner,
                     templateOf[id.bergmannSued], "Bergmann Fotografie GmbH - Studio Süd", "", "BFS", "Lena",
                     "Huber", "bergmann.sued", "München", "l.huber@bergmann-foto.example", true, 3),
        MakeCustomer(id.bergmannArchiv, id.uArchiv, "de-DE", id.lBerlin, id.sellerPartner,
                     templateOf[id.bergmannArchiv], "Bergmann Fotografie GmbH - Archiv",
                     "Archiv (stillgelegt)", "BFA", "Uwe", "Krämer", "bergmann.archiv", "Berlin",
                     "archiv@bergmann-foto.example", false, 3),
        MakeCustomer(id.harbor, id.uHarbor, "en-US", id.lLondon, id.sellerInHouse, templateOf[id.harbor],
                     "Harbor Lane Images Ltd", "Harbor Lane Images", "HLI", "Oliver", "Grant", "harbor",
                     "London", "oliver.grant@harborlane.example", true, 5),
        MakeCustomer(id.atlantico, id.uAtlantico, "pt-PT", id.lLisboa, id.sellerPartner,
                     templateOf[id.atlantico], "Atlântico Imagem Lda", "Atlântico Imagem", "AIL", "Inês",
                     "Carvalho", "atlantico", "Lisboa", "ines.carvalho@atlantico-imagem.example", true, 8),
    };
    // Keyed by the lower-case ID, like the file stores. The first customer lists three others, the
    // next two have an empty list, and the three that are listed have no entry of their own.
    d.listedCustomers.insert(id.bergmann.toLower(), {id.bergmannNord, id.bergmannSued, id.bergmannArchiv});
    d.listedCustomers.insert(id.harbor.toLower(), {});
    d.listedCustomers.insert(id.atlantico.toLower(), {});

    // Orders of every state. Each gets its number, dates relative to now and, once in
    // production, operation records.
    struct SampleOrder {
        QString customer, code, user, state, name;
        int number;
        int quantity;
        QString ops;
    };
    // The state is the word that StatusWord should return for the finished record, and the
    // branches below set just the fields that lead to it. The last column uses the positions
    // described at Operation.
    const SampleOrder samples[] = {
        {id.bergmann, "BFG", id.uBergmann, "NEW", "Frühjahrskollektion Schuhe", 4701, 24, "xx-x--"},
        {id.bergmann, "BFG", id.uBergmann, "INPROCESS", "Katalog Möbel Herbst", 4702, 120, "x-x---"},
        {id.bergmann, "BFG", id.uBergmann, "READY", "Onlineshop Taschen", 4703, 36, "x-----"},
        {id.bergmann, "BFG", id.uBergmann, "PROOFED", "Porträts Vorstand", 4704, 8, "--x-x-"},
        {id.bergmann, "BFG", id.uBergmann, "PARTIAL", "Lookbook Sommer", 4705, 60, "xx----"},
        {id.bergmann, "BFG", id.uBergmann, "FINISH", "Messestand Fotos", 4706, 15, "x-x---"},
        {id.bergmann, "BFG", id.uBergmann, "STORNO", "Testauftrag Logo", 4707, 1, "-----x"},
        {id.bergmannNord, "BFN", id.uNord, "NEW", "Hafenansichten", 4708, 12, "--x---"},
        {id.bergmannNord, "BFN", id.uNord, "READY", "Produktbilder Leuchten", 4709, 40, "xx----"},
        {id.harbor, "HLI", id.uHarbor, "NEW", "Spring catalogue", 4710, 30, "x-x---"},
        {id.harbor, "HLI", id.uHarbor, "INPROCESS", "Jewellery close-ups", 4711, 18, "xxx---"},
        {id.harbor, "HLI", id.uHarbor, "READY", "Garden furniture", 4712, 22, "x-----"},
        {id.harbor, "HLI", id.uHarbor, "PROOFED", "Annual report portraits", 4713, 10, "--x-x-"},
        {id.atlantico, "AIL", id.uAtlantico, "NEW", "Vinhos do Douro", 4714, 16, "x-x---"},
        {id.atlantico, "AIL", id.uAtlantico, "READY", "Azulejos catálogo", 4715, 48, "x-----"},
        {id.atlantico, "AIL", id.uAtlantico, "FINISH", "Cortiça produtos", 4716, 20, "xx----"},
    };
    const QStringList opNames = {"StrClipping",  "StrMasking",   "StrColorCorrection",
                                 "StrComposing", "StrAlphaMask", "StrVectorization"};
    int age = 0;
    for (const auto& s : samples) {
        FakeRecord o = BlankOrder();
        // This points into the very list that the end of the loop body appends to, so it is looked
        // up anew for each order and not used after the append.
        const FakeRecord* tmpl = d.Find(d.orders, "OrderID", templateOf[s.customer]);
        // The copy also brings the customer, seller, prices and delivery days. OrderID must stay
        // the order's own, and the name is set below.
        if (tmpl)
            for (const auto& f : tmpl->fields)
                if (f.first != "OrderID" && f.first != "Name")
                    o.Set(f.first, f.second);
        age += 5;
        // The first order was created 77 hours ago and each following one five hours earlier, down
        // to 152 hours for the sixteenth. The steps up to created + 20 thus lie in the past for
        // all of them.
        const double created = -(24.0 * 3 + age);
        o.Set("Number", QString::number(s.number));
        o.Set("Name", s.name);
        o.Set("Info", s.quantity > 50 ? "Bitte Schatten erhalten / keep shadows" : "");
        o.Set("Quantity", QString::number(s.quantity));
        o.Set("Priority", "1");
        // Replaces the work flags copied from the template by those of this order.
        for (int i = 0; i < opNames.size(); ++i)
            o.Set(opNames[i], s.ops.size() > i && s.ops[i] == QLatin1Char('x') ? "t" : "f");
        o.Set("StrCreated", t(created));
        o.Set("CreatedByID", s.user);
        const bool released = s.state != "NEW";
        const bool storno = s.state == "STORNO";
        // A cancelled order was not released: it gets no download, no operations and no requested
        // delivery.
        if (released && !storno) {
            o.Set("StrProductionRelease", t(created + 1));
            o.Set("ProductionReleaseByID", s.user);
            o.Set("StrSighted", t(created + 1));
            o.Set("SightedByID", s.user);
            // 48 hours after the release one hour into the order, the same span as the template's
            // default production time. A new order instead asks for delivery 48 hours from now.
            o.Set("StrRequestedDeliver", t(created + 49));
            o.Set("StrDownloadStart", t(created + 2));
            o.Set("DownloadStartByID", id.uStaff);
            o.Set("StrDownloadEnd", t(created + 2.2));
            o.Set("DownloadEndByID", id.uStaff);
            const QDateTime opStart = now.addSecs(qint64((created + 3) * 3600));
            // Work in process shows only the first half of the pictures, 60 of 120. Otherwise a
            // second operation takes the rest, including the odd one: 15 pictures split into 7 and
            // 8.
            o.operations.append(Operation(opStart, 45, s.quantity / 2, s.ops));
            if (s.state != "INPROCESS")
                o.operations.append(
                    Operation(opStart.addSecs(3 * 3600), 50, s.quantity - s.quantity / 2, s.ops));
            // Only orders with clipping, the first position, get a start for it.
            if (s.ops.startsWith('x')) {
                o.Set("StrClippingStart", FakeData::ServiceTime(opStart));
                o.Set("ClippingStartByID", id.uStaff);
                o.Set("ClippingQuantity", QString::number(s.quantity));
            }
        } else if (!storno) {
            o.Set("StrRequestedDeliver", t(48));
        }
        if (s.state == "INPROCESS")
            o.Set("OrderStatusID", "2");
        if (s.state == "READY" || s.state == "PROOFED" || s.state == "FINISH" || s.state == "PARTIAL") {
            o.Set("StrClippingEnd", t(created + 10));
            o.Set("ClippingEndByID", id.uStaff);
            o.Set("StrChecked", t(created + 11));
            o.Set("CheckedByID", id.uStaff);
        }
        // ApprovedByID is left alone here, because StatusWord looks at the approval first and
        // would report a partial delivery as READY.
        if (s.state == "PARTIAL") {
            o.Set("StrPartialDeliver", t(created + 12));
            o.Set("PartialDeliverByID", id.uStaff);
            o.Set("OrderStatusID", "5");
        }
        if (s.state == "READY" || s.state == "PROOFED" || s.state == "FINISH") {
            o.Set("StrApproved", t(created + 12));
            o.Set("ApprovedByID", id.uStaff);
            o.Set("StrDeliver", t(created + 12));
            o.Set("DeliverByID", id.uStaff);
            o.Set("OrderStatusID", "4");
        }
        // The seller's check is all that separates PROOFED from READY; both have status 4.
        if (s.state == "PROOFED") {
            o.Set("StrSellerChecked", t(created + 13));
            o.Set("SellerCheckedByID", id.uStaff);
        }
        // Comes after the approval block so that status 6 replaces the 4 set there.
        if (s.state == "FINISH") {
            o.Set("StrProductionFinish", t(created + 20));
            o.Set("ProductionFinishByID", s.user);
            o.Set("OrderStatusID", "6");
        }
        if (storno) {
            o.Set("StrStorno", t(created + 0.5));
            o.Set("StornoByID", s.user);
            o.Set("OrderStatusID", "7");
        }

        const QString customerId = s.customer;
        const QString number = QString::number(s.number);
        // Store-relative, as the file service and the order's folders name them.
        if (s.state == "NEW" || s.state == "STORNO") {
            // For the first order this is "NEW\4701\4701_BFG". The folder must be made before the
            // files, since AddFile refuses a parent that does not exist.
            const QString folder = "NEW\\" + number + "\\" + number + "_" + s.code;
            d.MakeFolder(customerId, folder);
            // A cancelled order keeps its folder but no pictures. A new one gets one picture per
            // piece up to six, from IMG_2301.jpg on, with sizes that differ: the first has
            // 2,473,511 bytes.
            if (s.state == "NEW")
                for (int i = 1; i <= qMin(s.quantity, 6); ++i)
                    d.AddFile(customerId, folder + QStringLiteral("\\IMG_%1.jpg").arg(2300 + i),
                              2'400'000 + i * 73'511);
        } else {
            // Orders past the new state hold a single archive in place of the separate pictures.
            const QString folder = "NEW\\" + number + "\\" + number + "_" + s.code;
            d.MakeFolder(customerId, folder);
            d.AddFile(customerId, folder + "\\Originale.zip", 58'112'004);
        }
        if (s.state == "READY" || s.state == "PROOFED" || s.state == "PARTIAL" || s.state == "FINISH") {
            // The delivery lies beside the "NEW" branch of the same store, for example
            // "READY\4703" with a TIFF and a JPG folder.
            const QString ready = "READY\\" + number;
            d.MakeFolder(customerId, ready + "\\TIFF");
            d.MakeFolder(customerId, ready + "\\JPG");
            // At most five pictures, each in both formats under the same number, so the two
            // folders can be matched by name.
            for (int i = 1; i <= qMin(s.quantity, 5); ++i) {
                d.AddFile(customerId, ready + QStringLiteral("\\TIFF\\IMG_%1.tif").arg(2300 + i),
                          18'200'000 + i * 9'001);
                d.AddFile(customerId, ready + QStringLiteral("\\JPG\\IMG_%1.jpg").arg(2300 + i),
                          1'900'000 + i * 4'099);
            }
            d.AddFile(customerId, ready + "\\Lieferschein.pdf", 84'311);
            // The Finder's own metadata file, which macOS leaves in folders, so a listing of a
            // delivery also contains an entry that is not part of it.
            d.AddFile(customerId, ready + "\\.DS_Store", 6'148);
        }
        d.orders.append(o);
    }
    return d;
}
