/*
 * Keeps a property's value as a kind plus a text, and reads typed values back by parsing that
 * text. The kind shares one word with the pointer to an interned description: 8-byte alignment
 * leaves three low bits free, enough for the six kinds. Entity references sit in a side table
 * keyed by the property's address. Store keeps kind, text and side table in step; SetValue adds
 * the comparison and the owner's refresh event. Attribute setters swap the description and leave
 * the value alone.
 */
#include "model/Property_.h"

#include "model/AbstractObject.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <array>
#include <mutex>

namespace {

const QString& EmptyGuidText()
{
    static const QString text = QStringLiteral("00000000-0000-0000-0000-000000000000");
    return text;
}

// Entity references are rare; they live beside the properties instead of in every one.
struct ObjectSideTable {
    std::mutex mutex;
    QHash<const Property_*, AbstractObjectPtr> objects;
};

ObjectSideTable& Objects()
{
    static ObjectSideTable* table = new ObjectSideTable;
    return *table;
}

const std::array<QString, 128>& SingleCharTexts()
{
    static const std::array<QString, 128> texts = [] {
        std::array<QString, 128> t;
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = QString(QChar(char16_t(i)));
        return t;
    }();
    return texts;
}

// Identifiers and short values (flags, prices, small numbers) repeat across thousands of
// entities: one shared copy each. Entries that only the pool still holds are dropped now
// and then, so unique values do not pile up.
bool IsPooled(qsizetype size)
{
    // The length 36 covers GUID texts written like the one in EmptyGuidText.
    return size <= 12 || size == 36;
}

struct ValuePool {
    std::mutex mutex;
    QSet<QString> texts;
    qsizetype sweepAt = 4096;
};

ValuePool& Pool()
{
    static ValuePool* pool = new ValuePool;
    return *pool;
}

QString PooledText(const QString& text)
{
    ValuePool& p = Pool();
    std::lock_guard lock(p.mutex);
    const auto found = p.texts.constFind(text);
    if (found != p.texts.constEnd())
        return *found;
    if (p.texts.size() >= p.sweepAt) {
        for (auto it = p.texts.begin(); it != p.texts.end();) {
            // A detached text has no user besides the pool, so erasing it costs no property its
            // value or its sharing.
            if (it->isDetached())
                it = p.texts.erase(it);
            else
                ++it;
        }
        // Doubling the survivors spaces the sweeps out: 3000 left sets the next one at 6000
        // entries, 1000 left at the floor of 4096.
        p.sweepAt = std::max<qsizetype>(4096, p.texts.size() * 2);
    }
    // Copies the characters: inserting text itself would share the caller's buffer and keep its
    // whole allocation alive.
    const QString owned(text.constData(), text.size());
    p.texts.insert(owned);
    return owned;
}

Property_::Kind KindOf(const QVariant& v)
{
    if (!v.isValid())
        return Property_::Kind::None;
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return Property_::Kind::Text;
    case QMetaType::Bool:
        return Property_::Kind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Property_::Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Property_::Kind::Double;
    default:
        break;
    }
    // Compared outside the switch because this type's id is assigned at run time. Types not
    // matched here or above are kept as text through toString().
    if (v.metaType() == QMetaType::fromType<AbstractObjectPtr>())
        return Property_::Kind::Object;
    return Property_::Kind::Text;
}

QString DoubleText(double d)
{
    // Shortest digits that parse back to the same double, so Value() returns what was stored; 0.1
    // becomes "0.1".
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString BoolText(bool b)
{
    // Value() and Equals() compare with exactly "True", so this spelling must stay in step with
    // them.
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Text form of a value as the platform writes it.
QString TextFormOf(const QVariant& v, Property_::Kind kind)
{
    switch (kind) {
    case Property_::Kind::None:
        return QString();
    case Property_::Kind::Object:
        return QStringLiteral("object");
    case Property_::Kind::Boolean:
        return BoolText(v.toBool());
    case Property_::Kind::Integer:
        return QString::number(v.toLongLong());
    case Property_::Kind::Double:
        return DoubleText(v.toDouble());
    case Property_::Kind::Text:
        return v.toString();
    }
    return QString();
}

bool IsNumberKind(Property_::Kind k)
{
    return k == Property_::Kind::Integer || k == Property_::Kind::Double;
}

} // namespace

Property_::Property_(AbstractObject* parent)
{
    Constructor(parent);
}

Property_::Property_(AbstractObject* parent, const QString& name, const QString& type, qint64 modifier,
                     bool browsable, bool xmlIgnore, bool writeable)
{
    Constructor(parent, name, type, modifier, browsable, xmlIgnore, writeable);
}

Property_::Property_(AbstractObject* parent, const PropertyDescription* desc)
{
    Constructor(parent, desc);
}

Property_::~Property_()
{
    // Without this the entry would stay under an address that a later property may occupy.
    if (ValueKind() == Kind::Object) {
        ObjectSideTable& t = Objects();
        std::lock_guard lock(t.mutex);
        t.objects.remove(this);
    }
}

void Property_::Constructor(AbstractObject* parent)
{
    Constructor(parent, PropertyDescription::Empty());
}

void Property_::Constructor(AbstractObject* parent, const QString& name, const QString& type, qint64 modifier,
                            bool browsable, bool xmlIgnore, bool writeable)
{
    Constructor(parent, PropertyDescription::Get(name, type, modifier, browsable, xmlIgnore, writeable));
}

void Property_::Constructor(AbstractObject* parent, const PropertyDescription* desc)
{
    m_Parent = parent;
    // Runs while the old kind is still readable, because Store needs it to drop an entity
    // reference from the side table; the line below then replaces both pointer and kind.
    Store(QVariant());
    m_DescKind = quintptr(desc ? desc : PropertyDescription::Empty()) | quintptr(Kind::None);
}

void Property_::Destructor()
{
    Store(QVariant());
    m_Parent = nullptr;
}

// Descriptions are shared, so the setters edit a copy and switch this property to the interned
// equal; editing in place would change other properties too.
void Property_::Respec(const PropertyDescription& proto)
{
    SetDesc(PropertyDescription::Intern(proto));
}

void Property_::SetName(const QString& name)
{
    PropertyDescription proto = *Desc();
    proto.name = PropertyName::Intern(name);
    Respec(proto);
}

void Property_::SetType(const QString& typeName)
{
    const PropertyTypeRow row = PropertyTypes::RowOf(typeName);
    if (row == PropertyTypeRow::None)
        return; // a name outside the table changes nothing
    PropertyDescription proto = *Desc();
    proto.typeRow = row;
    proto.xsd = PropertyTypes::XsdOf(row, proto.xsd);
    Respec(proto);
}

void Property_::SetBrowsableAttribute(bool value)
{
    PropertyDescription proto = *Desc();
    proto.browsable = value;
    Respec(proto);
}

void Property_::SetModifierAttribute(qint64 value)
{
    PropertyDescription proto = *Desc();
    proto.modifier = value;
    Respec(proto);
}

void Property_::SetWriteableAttribute(bool value)
{
    PropertyDescription proto = *Desc();
    proto.writeable = value;
    Respec(proto);
}

void Property_::SetXMLIgnoreAttribute(bool value)
{
    PropertyDescription proto = *Desc();
    proto.xmlIgnore = value;
    Respec(proto);
}

bool Property_::IsNumericType() const
{
    // Judged by the declared type, not by the kind of the value held: an Integer property may hold
    // a text.
    const PropertyTypeRow row = Desc()->typeRow;
    return row == PropertyTypeRow::Integer || row == PropertyTypeRow::Int64 || row == PropertyTypeRow::Double;
}

AbstractObjectPtr Property_::StoredObject() const
{
    ObjectSideTable& t = Objects();
    std::lock_guard lock(t.mutex);
    return t.objects.value(this);
}

QVariant Property_::Value() const
{
    const Kind kind = ValueKind();
    if (IsNumericType() && (kind == Kind::None || (kind == Kind::Text && m_Text.isEmpty())))
        return QVariant(SingleCharTexts()[size_t('0')]);
    switch (kind) {
    case Kind::None:
        return QVariant();
    case Kind::Text:
        return QVariant(m_Text);
    case Kind::Integer:
        return QVariant(m_Text.toLongLong());
    case Kind::Double:
        return QVariant(m_Text.toDouble());
    case Kind::Boolean:
        return QVariant(m_Text == QLatin1StringView("True"));
    case Kind::Object:
        return QVariant::fromValue(StoredObject());
    }
    return QVariant();
}

QString Property_::Text() const
{
    const Kind kind = ValueKind();
    if (IsNumericType() && (kind == Kind::None || (kind == Kind::Text && m_Text.isEmpty())))
        return SingleCharTexts()[size_t('0')];
    return Str();
}

QString Property_::Str() const
{
    switch (ValueKind()) {
    case Kind::None:
        return QString();
    case Kind::Object:
        return QStringLiteral("object");
    default:
        return m_Text;
    }
}

// Decides whether SetValue has work to do. A stored text "5" equals the integer 5, so the property
// stays a text; no value equals an empty text; the text "true" differs from Boolean true, whose
// form is "True".
bool Property_::Equals(const QVariant& value) const
{
    const Kind mine = ValueKind();
    const Kind theirs = KindOf(value);
    // Decided before the text comparison, since an entity reference has the text form "object" and
    // would otherwise equal a plain text "object".
    if (mine == Kind::Object || theirs == Kind::Object) {
        if (mine != theirs)
            return false;
        return StoredObject() == value.value<AbstractObjectPtr>();
    }
    if (IsNumberKind(mine) && IsNumberKind(theirs)) {
        // Two integers are compared as 64-bit values, since above 2^53 a double cannot tell all
        // neighbours apart. With a double on either side, 2 equals 2.0.
        if (mine == Kind::Integer && theirs == Kind::Integer)
            return m_Text.toLongLong() == value.toLongLong();
        return m_Text.toDouble() == value.toDouble();
    }
    if (mine == Kind::Boolean && theirs == Kind::Boolean)
        return (m_Text == QLatin1StringView("True")) == value.toBool();
    // Texts, no value and mixed kinds: the text forms, compared exactly.
    return Str() == TextFormOf(value, theirs);
}

// A one-character ASCII text comes from the fixed table without taking the pool's lock, and the
// all-zero GUID likewise from its own constant; a 20-character text gets a private copy.
QString Property_::OwnedText(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return QString();
    if (n == 1 && text.at(0).unicode() < 128)
        return SingleCharTexts()[text.at(0).unicode()];
    if (n == 36 && text == EmptyGuidText())
        return EmptyGuidText();
    if (IsPooled(n))
        return PooledText(text);
    return QString(text.constData(), n);
}

void Property_::Store(const QVariant& value)
{
    const Kind old = ValueKind();
    const Kind kind = KindOf(value);
    // The lock is needed only when a reference arrives or leaves; other values skip the table.
    if (old == Kind::Object || kind == Kind::Object) {
        ObjectSideTable& t = Objects();
        std::lock_guard lock(t.mutex);
        if (kind == Kind::Object)
            t.objects.insert(this, value.value<AbstractObjectPtr>());
        else
            t.objects.remove(this);
    }
    switch (kind) {
    case Kind::None:
    case Kind::Object:
        m_Text = QString();
        break;
    case Kind::Text: {
        const QString text = value.toString();
        // Share the frequent values; keep any other text as given.
        if (text.size() <= 1 || IsPooled(text.size()))
            m_Text = OwnedText(text);
        else
            m_Text = text;
        break;
    }
    default:
        m_Text = TextFormOf(value, kind);
        break;
    }
    SetKind(kind);
}

void Property_::SetValue(const QVariant& value)
{
    if (Equals(value))
        return;
    // Stored before the event is raised, so the owner's handler reads the new value. With no owner
    // the value changes silently.
    Store(value);
    if (m_Parent)
        m_Parent->DoRefreshProperty();
}

void Property_::ValueWithoutEvent(const QVariant& value)
{
    Store(value);
}

void Property_::CopyValueFrom(const Property_& other)
{
    // Clearing this property below would wipe the source as well.
    if (&other == this)
        return;
    if (other.ValueKind() == Kind::Object) {
        Store(QVariant::fromValue(other.StoredObject()));
        return;
    }
    // Drops an entity reference held here; the text and kind are then taken over unconverted, so
    // the copy has the source's kind even under a different type.
    Store(QVariant());
    m_Text = other.m_Text;
    SetKind(other.ValueKind());
}
