#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>
#include <cstddef>

// Property names and type descriptions are shared by every entity: one interned copy per
// distinct name for the whole process, so a property carries pointers, never name copies.

// An interned property name. keyId is equal for names that differ only in letter case.
struct PropertyName {
    QString text;
    int keyId = -1;

    // The one shared entry for this exact name (created on first use, kept for the process).
    static const PropertyName* Intern(const QString& name);
    // The case-insensitive key of a name, or -1 when no property anywhere has such a name.
    // Never adds an entry, so names from outside input cannot grow the table.
    static int FindKeyId(const QString& name);
};

// The rows of the service type-name table. None: a name outside the table.
enum class PropertyTypeRow : quint8 {
    None,
    Table,
    Enumeration,
    StrDate,
    StrBool,
    String,
    ArrayList,
    Integer,
    Int64,
    Guid,
    Double,
    Boolean,
    Window,
    Color,
};

// The schema type names (TypeXSD) in use.
enum class PropertyXsd : quint8 { None, String, Int, Guid, Float, Bool, Object, Color };

namespace PropertyTypes {
// The table row of an accepted type name, compared without regard to case; None otherwise.
PropertyTypeRow RowOf(QStringView typeName);
// Canonical type name and the service platform's type name of a row ("" for None).
const QString& TypeName(PropertyTypeRow row);
const QString& TypeXMLName(PropertyTypeRow row);
// The row's schema type; Enumeration keeps the current one (passed as current).
PropertyXsd XsdOf(PropertyTypeRow row, PropertyXsd current);
const QString& XsdName(PropertyXsd xsd);
} // namespace PropertyTypes

// Everything about a property except its owner and value: name, type names and the four
// attributes. Interned, so all entities of a class point at the same descriptions.
struct alignas(8) PropertyDescription {
    const PropertyName* name = nullptr;
    PropertyTypeRow typeRow = PropertyTypeRow::None;
    PropertyXsd xsd = PropertyXsd::None;
    bool browsable = false;
    bool xmlIgnore = false;
    bool writeable = false;
    qint64 modifier = 0;

    // The shared description for a name and a type name (any accepted spelling).
    static const PropertyDescription* Get(const QString& name, const QString& typeName, qint64 modifier = 0,
                                          bool browsable = false, bool xmlIgnore = false,
                                          bool writeable = false);
    // The shared description equal to proto (proto.name must be interned).
    static const PropertyDescription* Intern(const PropertyDescription& proto);
    // Empty name and type names.
    static const PropertyDescription* Empty();
};

// One row of an entity's property table: name and type name as the service knows them.
struct PropertyDef {
    const char* name;
    const char* type;
};

// The shared descriptions of an entity's properties, in table order.
template <std::size_t N>
std::array<const PropertyDescription*, N> MakePropertyDescriptions(const PropertyDef (&defs)[N])
{
    std::array<const PropertyDescription*, N> descs{};
    for (std::size_t i = 0; i < N; ++i)
        descs[i] =
            PropertyDescription::Get(QString::fromLatin1(defs[i].name), QString::fromLatin1(defs[i].type));
    return descs;
}
