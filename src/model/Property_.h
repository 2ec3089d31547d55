#pragma once

#include "model/ModelTypes.h"
#include "model/PropertyDescription.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// One typed property of an entity: its shared description (name, type names, attributes),
// its owner and its value. The value is any of: no value, a text, an integer, a
// floating-point number, a Boolean or an entity reference. Texts are kept as they came;
// only getters interpret them.
//
// Kept small on purpose (40 bytes): entities with many properties are read by the
// thousand. A property has identity: it is neither copied nor moved.
class Property_ {
  public:
    enum class Kind : quint8 { None, Text, Integer, Double, Boolean, Object };

    // Empty name and type names, no owner; give it its role with Constructor().
    Property_() = default;
    explicit Property_(AbstractObject* parent);
    Property_(AbstractObject* parent, const QString& name, const QString& type, qint64 modifier = 0,
              bool browsable = false, bool xmlIgnore = false, bool writeable = false);
    // Fast form for entities: the description is shared by every entity of the class.
    Property_(AbstractObject* parent, const PropertyDescription* desc);
    ~Property_();

    Property_(const Property_&) = delete;
    Property_& operator=(const Property_&) = delete;

    void Constructor(AbstractObject* parent);
    void Constructor(AbstractObject* parent, const QString& name, const QString& type, qint64 modifier,
                     bool browsable, bool xmlIgnore, bool writeable);
    void Constructor(AbstractObject* parent, const PropertyDescription* desc);
    // Drops the value and the owner.
    void Destructor();

    const QString& Name() const { return Desc()->name->text; }
    void SetName(const QString& name);
    AbstractObject* Parent() const { return m_Parent; }
    void SetParent(AbstractObject* parent) { m_Parent = parent; }

    // Canonical type name; setting looks the name up in the type table (any case).
    const QString& Type() const { return PropertyTypes::TypeName(Desc()->typeRow); }
    void SetType(const QString& typeName);
    const QString& TypeXML() const { return PropertyTypes::TypeXMLName(Desc()->typeRow); }
    const QString& TypeXSD() const { return PropertyTypes::XsdName(Desc()->xsd); }
    PropertyTypeRow TypeRow() const { return Desc()->typeRow; }
    const PropertyDescription* Description() const { return Desc(); }

    bool BrowsableAttribute() const { return Desc()->browsable; }
    void SetBrowsableAttribute(bool value);
    qint64 ModifierAttribute() const { return Desc()->modifier; }
    void SetModifierAttribute(qint64 value);
    bool WriteableAttribute() const { return Desc()->writeable; }
    void SetWriteableAttribute(bool value);
    bool XMLIgnoreAttribute() const { return Desc()->xmlIgnore; }
    void SetXMLIgnoreAttribute(bool value);

    // The value. An Integer or Double property whose value's text is empty reads as the
    // text "0"; every other value is returned as stored (a text read from XML stays text).
    QVariant Value() const;
    // Stores the value and tells the owner, unless it equals the stored one. Texts are
    // compared exactly (a case-only edit is a change), numbers by value.
    void SetValue(const QVariant& value);
    // Stores the value whatever it is, without telling anyone (defaults and copies).
    void ValueWithoutEvent(const QVariant& value);
    // Copies another property's stored value (not its read rule) without telling anyone.
    void CopyValueFrom(const Property_& other);

    // Text form of Value(): what callers mean by "the value as text".
    QString Text() const;
    // Text form of the stored value: "object" for an entity reference, "True"/"False" for a
    // Boolean, decimal digits for an integer, empty for no value.
    QString Str() const;
    Kind ValueKind() const { return static_cast<Kind>(m_DescKind & kKindMask); }
    bool IsNumericType() const;

    // A text as the entity should keep it: frequent values shared, others in their own
    // exactly sized buffer (so that a parsed document's memory is not held on to).
    static QString OwnedText(const QString& text);

  private:
    static constexpr quintptr kKindMask = 7;
    const PropertyDescription* Desc() const
    {
        const auto* s = reinterpret_cast<const PropertyDescription*>(m_DescKind & ~kKindMask);
        return s ? s : PropertyDescription::Empty();
    }
    void SetDesc(const PropertyDescription* desc) { m_DescKind = quintptr(desc) | (m_DescKind & kKindMask); }
    void SetKind(Kind kind) { m_DescKind = (m_DescKind & ~kKindMask) | quintptr(kind); }
    void Store(const QVariant& value);
    void Respec(const PropertyDescription& proto);
    bool Equals(const QVariant& value) const;
    AbstractObjectPtr StoredObject() const;

    AbstractObject* m_Parent = nullptr;
    quintptr m_DescKind = 0; // description pointer, value kind in the low bits
    QString m_Text;          // text, or the text form of a number or Boolean
};

Q_DECLARE_METATYPE(AbstractObjectPtr)
