#include "orders/OrderDoubtsFile.h"

#include "platform/AtomicFile.h"
#include "platform/SavingFile.h"
#include "settings/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <optional>

namespace OrderDoubtsFile {

namespace {

const QString kDoubts = QStringLiteral("Doubts");
const QString kService = QStringLiteral("Service");
const QString kUser = QStringLiteral("User");
const QString kOrderID = QStringLiteral("OrderID");

// How long opening waits at most for saves of the same file still under way (the last run's,
// or the one before a test's new start).
constexpr int kDoubtSavesMs = 30000;

struct Scope {
    QString path;
    QString service;
    QString user;
    QJsonArray kept; // entries of other scopes and those not read, written back as they were
    bool open = false;
    bool writable = false;
};

Scope& OpenScope()
{
    static Scope scope;
    return scope;
}

// Kinds go by name, so that a file stays readable when kinds are added; a name this program
// does not know is not read.
QString KindName(OrderDoubts::Kind kind)
{
    switch (kind) {
    case OrderDoubts::Kind::Creation:
        return QStringLiteral("Creation");
    case OrderDoubts::Kind::Release:
        return QStringLiteral("Release");
    case OrderDoubts::Kind::StageAction:
        return QStringLiteral("StageAction");
    case OrderDoubts::Kind::Update:
        return QStringLiteral("Update");
    }
    return {};
}

std::optional<OrderDoubts::Kind> KindNamed(const QString& name)
{
    for (const OrderDoubts::Kind kind : {OrderDoubts::Kind::Creation, OrderDoubts::Kind::Release,
                                         OrderDoubts::Kind::StageAction, OrderDoubts::Kind::Update})
        if (KindName(kind) == name)
            return kind;
    return std::nullopt;
}

QJsonArray UpdatesJson(const QList<OrderDoubts::Update>& updates)
{
    QJsonArray out;
    for (const OrderDoubts::Update& update : updates)
        out.append(
            QJsonObject{{QStringLiteral("Name"), update.name}, {QStringLiteral("Value"), update.value}});
    return out;
}

std::optional<QList<OrderDoubts::Update>> UpdatesOf(const QJsonValue& value)
{
    if (value.isUndefined())
        return QList<OrderDoubts::Update>();
    if (!value.isArray())
        return std::nullopt;
    QList<OrderDoubts::Update> out;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject update = item.toObject();
        const QJsonValue name = update.value(QStringLiteral("Name"));
        const QJsonValue text = update.value(QStringLiteral("Value"));
        if (!name.isString() || name.toString().isEmpty() || !text.isString())
            return std::nullopt;
        out.append({name.toString(), text.toString()});
    }
    return out;
}

QJsonObject EntryOf(const OrderDoubts::Doubt& doubt, const Scope& scope)
{
    QJsonObject entry{{kService, scope.service},
                      {kUser, scope.user},
                      {QStringLiteral("Kind"), KindName(doubt.kind)},
                      {kOrderID, doubt.orderID},
                      {QStringLiteral("CustomerID"), doubt.customerID},
                      {QStringLiteral("Decisive"), UpdatesJson(doubt.decisive)},
                      {QStringLiteral("Owed"), UpdatesJson(doubt.owed)},
                      {QStringLiteral("Since"), doubt.since.toUTC().toString(Qt::ISODateWithMs)}};
    if (doubt.mail) {
        // The letter as it goes to the user service: addresses and words, no credentials.
        entry.insert(QStringLiteral("Mail"), QJsonObject{{QStringLiteral("SellerID"), doubt.mail->sellerID},
                                                         {QStringLiteral("From"), doubt.mail->from},
                                                         {QStringLiteral("To"), doubt.mail->to},
                                                         {QStringLiteral("Subject"), doubt.mail->subject},
                                                         {QStringLiteral("Body"), doubt.mail->body}});
    }
    return entry;
}

// The doubt of an entry of the scope; nothing where any of it cannot be read.
std::optional<OrderDoubts::Doubt> DoubtOf(const QJsonObject& entry)
{
    const std::optional<OrderDoubts::Kind> kind = KindNamed(entry.value(QStringLiteral("Kind")).toString());
    const QString orderID = entry.value(kOrderID).toString().trimmed();
    const std::optional<QList<OrderDoubts::Update>> decisive =
        UpdatesOf(entry.value(QStringLiteral("Decisive")));
    const std::optional<QList<OrderDoubts::Update>> owed = UpdatesOf(entry.value(QStringLiteral("Owed")));
    if (!kind || orderID.isEmpty() || !decisive || !owed)
        return std::nullopt;
    OrderDoubts::Doubt doubt;
    doubt.kind = *kind;
    doubt.orderID = orderID;
    doubt.customerID = entry.value(QStringLiteral("CustomerID")).toString();
    doubt.decisive = *decisive;
    doubt.owed = *owed;
    doubt.since = QDateTime::fromString(entry.value(QStringLiteral("Since")).toString(), Qt::ISODateWithMs);
    const QJsonValue mail = entry.value(QStringLiteral("Mail"));
    if (mail.isObject()) {
        const QJsonObject letter = mail.toObject();
        doubt.mail = SellerMail::Letter{letter.value(QStringLiteral("SellerID")).toString(),
                                        letter.value(QStringLiteral("From")).toString(),
                                        letter.value(QStringLiteral("To")).toString(),
                                        letter.value(QStringLiteral("Subject")).toString(),
                                        letter.value(QStringLiteral("Body")).toString()};
    } else if (!mail.isUndefined() && !mail.isNull()) {
        return std::nullopt;
    }
    return doubt;
}

bool OfScope(const QJsonObject& entry, const Scope& scope)
{
    return entry.value(kService).toString() == scope.service && entry.value(kUser).toString() == scope.user;
}

// The file's entries; nothing when it cannot be read as a doubts file.
std::optional<QJsonArray> ReadEntries(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QJsonArray();
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray raw = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (raw.trimmed().isEmpty())
        return QJsonArray();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue entries = document.object().value(kDoubts);
    if (entries.isUndefined())
        return QJsonArray();
    if (!entries.isArray())
        return std::nullopt;
    return entries.toArray();
}

QString KeyOfID(const QString& orderID)
{
    return orderID.trimmed().toLower();
}

} // namespace

QString DefaultPath()
{
    const QString root = Preferences::UserPreferencesFolder();
    if (root.isEmpty())
        return {};
    const QString base = Preferences::BaseName();
    return root + QLatin1Char('/') + base + QLatin1Char('/') + base + QStringLiteral(".doubts");
}

Opened Open(const QString& service, const QString& user, const QString& path)
{
    Close();
    Scope& scope = OpenScope();
    scope.path = path;
    scope.service = service;
    scope.user = user;
    scope.open = true;
    Opened opened;
    if (path.isEmpty())
        return opened;
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return opened;
    // The last writes of the file (a run that ended, a test's program before this one) are read.
    SavingFile::Wait(path, kDoubtSavesMs);
    const std::optional<QJsonArray> entries = ReadEntries(path);
    if (!entries) {
        opened.setAside = true;
        // Kept for the user rather than overwritten; where it cannot be moved, it is not written.
        scope.writable = !AtomicFile::MoveAside(path).isEmpty();
        return opened;
    }
    scope.writable = true;
    for (const QJsonValue& value : *entries) {
        const QJsonObject entry = value.toObject();
        std::optional<OrderDoubts::Doubt> doubt;
        if (value.isObject() && OfScope(entry, scope))
            doubt = DoubtOf(entry);
        if (doubt)
            opened.doubts.append(*doubt);
        else
            scope.kept.append(value);
    }
    return opened;
}

bool IsOpen(const QString& service, const QString& user)
{
    const Scope& scope = OpenScope();
    return scope.open && scope.service == service && scope.user == user;
}

void Write(const QList<OrderDoubts::Doubt>& doubts)
{
    Scope& scope = OpenScope();
    if (!scope.open || !scope.writable)
        return;
    QSet<QString> written;
    for (const OrderDoubts::Doubt& doubt : doubts)
        written.insert(KeyOfID(doubt.orderID));
    QJsonArray entries;
    for (qsizetype i = 0; i < scope.kept.size();) {
        // An entry of the scope that this program could not read gives way to a newer change of
        // its order, for good.
        const QJsonObject entry = scope.kept.at(i).toObject();
        if (scope.kept.at(i).isObject() && OfScope(entry, scope) &&
            written.contains(KeyOfID(entry.value(kOrderID).toString()))) {
            scope.kept.removeAt(i);
            continue;
        }
        entries.append(scope.kept.at(i++));
    }
    QList<OrderDoubts::Doubt> ordered = doubts;
    std::sort(ordered.begin(), ordered.end(), [](const OrderDoubts::Doubt& a, const OrderDoubts::Doubt& b) {
        return a.since != b.since ? a.since < b.since : KeyOfID(a.orderID) < KeyOfID(b.orderID);
    });
    for (const OrderDoubts::Doubt& doubt : ordered)
        entries.append(EntryOf(doubt, scope));
    SavingFile::Save(scope.path,
                     QJsonDocument(QJsonObject{{kDoubts, entries}}).toJson(QJsonDocument::Indented));
}

void Close()
{
    OpenScope() = Scope();
}

} // namespace OrderDoubtsFile
