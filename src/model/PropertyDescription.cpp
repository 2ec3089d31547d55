/*
 * Turns a property's name, type text and flags into shared descriptions. PropertyDescription::Get
 * interns the name, maps the type text to a row with RowOf and the row to an XSD kind with XsdOf,
 * then passes the result to Intern, which returns the entry already kept for equal values or
 * stores a copy. Names and descriptions sit in two tables, each behind its own mutex, and entries
 * are never removed, so returned pointers stay valid for the process.
 */
#include "model/PropertyDescription.h"

#include <QHash>
#include <array>
#include <mutex>
#include <tuple>

namespace {

// The exact map holds one entry per spelling, the folded map one number per name regardless of
// case. Both maps and nextKey must stay in step, so they are used only with the mutex held.
struct NameTable {
    std::mutex mutex;
    QHash<QString, PropertyName*> exact;
    QHash<QString, int> folded;
    int nextKey = 0;
};

NameTable& Names()
{
    static NameTable* table = new NameTable; // lives for the process
    return *table;
}

// The values by which two descriptions count as the same. The name is compared by address, which
// works because PropertyName::Intern gives one address per spelling. A new field must also go into
// operator==, or descriptions differing only in it would share one entry.
struct DescKey {
    const PropertyName* name;
    int typeRow;
    int xsd;
    bool browsable, xmlIgnore, writeable;
    qint64 modifier;
    bool operator==(const DescKey& o) const
    {
        return std::tie(name, typeRow, xsd, browsable, xmlIgnore, writeable, modifier) ==
               std::tie(o.name, o.typeRow, o.xsd, o.browsable, o.xmlIgnore, o.writeable, o.modifier);
    }
};

size_t qHash(const DescKey& k, size_t seed = 0)
{
    return qHashMulti(seed, quintptr(k.name), k.typeRow, k.xsd, k.browsable, k.xmlIgnore, k.writeable,
                      k.modifier);
}

struct DescTable {
    std::mutex mutex;
    QHash<DescKey, PropertyDescription*> descs;
};

DescTable& Descs()
{
    static DescTable* table = new DescTable;
    return *table;
}

struct TypeRowInfo {
    PropertyTypeRow row;
    QString type;
    QString typeXML;
};

struct AcceptedName {
    const char* name;
    PropertyTypeRow row;
};

constexpr std::array<AcceptedName, 30> kAccepted{{
    {"Table", PropertyTypeRow::Table},
    {"DT_Table", PropertyTypeRow::Table},
    {"Enumeration", PropertyTypeRow::Enumeration},
    {"DT_Enum", PropertyTypeRow::Enumeration},
    {"StrDate", PropertyTypeRow::StrDate},
    {"DT_StrDate", PropertyTypeRow::StrDate},
    {"System.DateTime", PropertyTypeRow::StrDate},
    {"StrBool", PropertyTypeRow::StrBool},
    {"DT_StrBool", PropertyTypeRow::StrBool},
    {"String", PropertyTypeRow::String},
    {"System.String", PropertyTypeRow::String},
    {"DT_String", PropertyTypeRow::String},
    {"ArrayList", PropertyTypeRow::ArrayList},
    {"Integer", PropertyTypeRow::Integer},
    {"System.Int32", PropertyTypeRow::Integer},
    {"DT_Integer", PropertyTypeRow::Integer},
    {"System.Int64", PropertyTypeRow::Int64},
    {"DT_Long", PropertyTypeRow::Int64},
    {"Guid", PropertyTypeRow::Guid},
    {"System.Guid", PropertyTypeRow::Guid},
    {"DT_Id", PropertyTypeRow::Guid},
    {"Double", PropertyTypeRow::Double},
    {"System.Double", PropertyTypeRow::Double},
    {"DT_Double", PropertyTypeRow::Double},
    {"Boolean", PropertyTypeRow::Boolean},
    {"System.Bool", PropertyTypeRow::Boolean},
    {"DT_Bool", PropertyTypeRow::Boolean},
    {"Window", PropertyTypeRow::Window},
    {"Color", PropertyTypeRow::Color},
    {"", PropertyTypeRow::None},
}};

} // namespace

// Spellings that differ only in case get separate entries with the same keyId. If "Name" is the
// first name interned it gets 0; "NAME" then gets its own entry, also with 0, and "Info" gets 1.
const PropertyName* PropertyName::Intern(const QString& name)
{
    NameTable& t = Names();
    std::lock_guard lock(t.mutex);
    if (PropertyName* found = t.exact.value(name))
        return found;
    const QString folded = name.toCaseFolded();
    auto it = t.folded.find(folded);
    if (it == t.folded.end())
        it = t.folded.insert(folded, t.nextKey++);
    auto* entry = new PropertyName{name, it.value()};
    t.exact.insert(name, entry);
    return entry;
}

// Looks up without adding anything. A spelling never interned still finds the number of its
// case-insensitive match; -1 means that no such name is known.
int PropertyName::FindKeyId(const QString& name)
{
    NameTable& t = Names();
    std::lock_guard lock(t.mutex);
    if (const PropertyName* found = t.exact.value(name))
        return found->keyId;
    return t.folded.value(name.toCaseFolded(), -1);
}

namespace PropertyTypes {

PropertyTypeRow RowOf(QStringView typeName)
{
    if (typeName.isEmpty())
        return PropertyTypeRow::None;
    // Case is ignored, so "guid" finds the Guid row. An unknown type name ends as None, just like
    // an empty one.
    for (const AcceptedName& a : kAccepted) {
        if (*a.name && typeName.compare(QLatin1StringView(a.name), Qt::CaseInsensitive) == 0)
            return a.row;
    }
    return PropertyTypeRow::None;
}

// Indexed by the enum value, so each entry must stand at its row's number. Names do not always
// lead back to their row: Int64 has the type name "Integer", which RowOf reads as Integer, while
// its XML name "System.Int64" does lead back to Int64.
static const std::array<TypeRowInfo, 14>& Rows()
{
    static const std::array<TypeRowInfo, 14> rows{{
        {PropertyTypeRow::None, QString(), QString()},
        {PropertyTypeRow::Table, QStringLiteral("Table"), QStringLiteral("System.String")},
        {PropertyTypeRow::Enumeration, QStringLiteral("Enumeration"), QStringLiteral("enumeration")},
        {PropertyTypeRow::StrDate, QStringLiteral("StrDate"), QStringLiteral("System.DateTime")},
        {PropertyTypeRow::StrBool, QStringLiteral("StrBool"), QStringLiteral("System.string")},
        {PropertyTypeRow::String, QStringLiteral("String"), QStringLiteral("System.String")},
        {PropertyTypeRow::ArrayList, QStringLiteral("ArrayList"), QStringLiteral("System.String")},
        {PropertyTypeRow::Integer, QStringLiteral("Integer"), QStringLiteral("System.Int32")},
        {PropertyTypeRow::Int64, QStringLiteral("Integer"), QStringLiteral("System.Int64")},
        {PropertyTypeRow::Guid, QStringLiteral("Guid"), QStringLiteral("System.Guid")},
        {PropertyTypeRow::Double, QStringLiteral("Double"), QStringLiteral("System.Double")},
        {PropertyTypeRow::Boolean, QStringLiteral("Boolean"), QStringLiteral("System.Bool")},
        {PropertyTypeRow::Window, QStringLiteral("Window"), QStringLiteral("window")},
        {PropertyTypeRow::Color, QStringLiteral("Color"), QStringLiteral("color")},
    }};
    return rows;
}

const QString& TypeName(PropertyTypeRow row)
{
    return Rows()[static_cast<size_t>(row)].type;
}

const QString& TypeXMLName(PropertyTypeRow row)
{
    return Rows()[static_cast<size_t>(row)].typeXML;
}

// None and Enumeration do not determine an XSD kind, so the caller's current one is kept for them.
PropertyXsd XsdOf(PropertyTypeRow row, PropertyXsd current)
{
    switch (row) {
    case PropertyTypeRow::None:
    case PropertyTypeRow::Enumeration:
        return current;
    case PropertyTypeRow::Table:
    case PropertyTypeRow::StrDate:
    case PropertyTypeRow::StrBool:
    case PropertyTypeRow::String:
    case PropertyTypeRow::ArrayList:
        return PropertyXsd::String;
    case PropertyTypeRow::Integer:
    case PropertyTypeRow::Int64:
        return PropertyXsd::Int;
    case PropertyTypeRow::Guid:
        return PropertyXsd::Guid;
    case PropertyTypeRow::Double:
        return PropertyXsd::Float;
    case PropertyTypeRow::Boolean:
        return PropertyXsd::Bool;
    case PropertyTypeRow::Window:
        return PropertyXsd::Object;
    case PropertyTypeRow::Color:
        return PropertyXsd::Color;
    }
    return current;
}

// The position in the array is the value of PropertyXsd, so the order must follow that enum; the
// first entry gives an empty name.
const QString& XsdName(PropertyXsd xsd)
{
    static const std::array<QString, 8> names{
        QString(),
        QStringLiteral("xsd:string"),
        QStringLiteral("xsd:int"),
        QStringLiteral("xsd:Guid"),
        QStringLiteral("xsd:float"),
        QStringLiteral("xsd:bool"),
        QStringLiteral("xsd:object"),
        QStringLiteral("xsd:color"),
    };
    return names[static_cast<size_t>(xsd)];
}

} // namespace PropertyTypes

// Search and insertion happen under one lock, so two threads asking for equal values get the same
// pointer.
const PropertyDescription* PropertyDescription::Intern(const PropertyDescription& proto)
{
    const DescKey key{proto.name,      int(proto.typeRow), int(proto.xsd), proto.browsable,
                      proto.xmlIgnore, proto.writeable,    proto.modifier};
    DescTable& t = Descs();
    std::lock_guard lock(t.mutex);
    if (PropertyDescription* found = t.descs.value(key))
        return found;
    auto* desc = new PropertyDescription(proto);
    t.descs.insert(key, desc);
    return desc;
}

const PropertyDescription* PropertyDescription::Get(const QString& name, const QString& typeName, qint64 modifier,
                                      bool browsable, bool xmlIgnore, bool writeable)
{
    PropertyDescription proto;
    // The name must be interned before the description, whose key contains its address. The name
    // table's lock is released again before Intern takes the other one, so the two are never held
    // together.
    proto.name = PropertyName::Intern(name);
    proto.typeRow = PropertyTypes::RowOf(typeName);
    proto.xsd = PropertyTypes::XsdOf(proto.typeRow, PropertyXsd::None);
    proto.modifier = modifier;
    proto.browsable = browsable;
    proto.xmlIgnore = xmlIgnore;
    proto.writeable = writeable;
    return Intern(proto);
}

const PropertyDescription* PropertyDescription::Empty()
{
    static const PropertyDescription* empty = Get(QString(), QString());
    return empty;
}
