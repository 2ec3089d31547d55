/*
 * Creates entities by XML element name, fills them from XML and writes their properties back.
 * There are two read paths meant to give the same entity: XMLtoObject walks a document's nodes and
 * passes them to AddProperty, while StreamToObject pulls tokens and calls the plain readers,
 * giving up with nullopt where it cannot match the document. Both get the entity from NewObject,
 * call BeginUpdate before the first child, and reach EndUpdate only if no reader set XMLerr. The
 * factory table behind NewObject is shared by the whole process and guarded by its mutex.
 */
#include "model/AbstractObject.h"

#include "model/Company.h"
#include "model/Customer.h"
#include "model/FileClass.h"
#include "model/Location.h"
#include "model/OrderOperationResponse.h"
#include "model/OrderStatus.h"
#include "model/Property_.h"
#include "model/User.h"
#include "model/XmlParse.h"

#include <QUrl>
#include <QXmlStreamReader>
#include <mutex>
#include <vector>

namespace {

struct FactoryEntry {
    QString name;
    AbstractObject::Creator creator;
};

// The mutex covers entries, which RegisterEntity may extend while another thread looks up a name.
struct Factory {
    std::mutex mutex;
    std::vector<FactoryEntry> entries;
};

template <class T> AbstractObjectPtr Make()
{
    return std::make_shared<T>();
}

Factory& TheFactory()
{
    // The model's own entities are known here; others register (the order).
    static Factory* factory = [] {
        // Never deleted, so the table can still be used while static objects are destroyed at
        // process end.
        auto* f = new Factory;
        f->entries = {
            {QStringLiteral("customer"), &Make<Customer>},
            {QStringLiteral("location"), &Make<Location>},
            {QStringLiteral("user"), &Make<User>},
            {QStringLiteral("orderStatus"), &Make<OrderStatus>},
            {QStringLiteral("company"), &Make<Company>},
            {QStringLiteral("orderOperationResponse"), &Make<OrderOperationResponse>},
            {QStringLiteral("FileClass"), &Make<FileClass>},
        };
        return f;
    }();
    return *factory;
}

} // namespace

AbstractObject::AbstractObject() = default;
AbstractObject::~AbstractObject() = default;

bool AbstractObject::RegisterEntity(const QString& elementName, Creator creator)
{
    if (elementName.isEmpty() || !creator)
        return false;
    Factory& f = TheFactory();
    // Search and insertion share one lock; otherwise two threads could both find the name free and
    // both add it.
    std::lock_guard lock(f.mutex);
    for (const FactoryEntry& e : f.entries) {
        if (e.name.compare(elementName, Qt::CaseInsensitive) == 0)
            return false;
    }
    f.entries.push_back({elementName, creator});
    return true;
}

AbstractObjectPtr AbstractObject::NewObject(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    // The creator is copied out under the lock and called after its release, so an entity
    // constructor that uses the factory itself does not block on the mutex.
    Creator creator = nullptr;
    {
        Factory& f = TheFactory();
        std::lock_guard lock(f.mutex);
        for (const FactoryEntry& e : f.entries) {
            if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
                creator = e.creator;
                break;
            }
        }
    }
    return creator ? creator() : nullptr;
}

void AbstractObject::InitPropertyDictionary()
{
    // A repeated call starts over with an empty table; properties registered before must be added
    // again.
    m_PropertyDictionary.reset();
    m_PropertyDictionary.emplace();
}

::PropertyDictionary* AbstractObject::PropertyDictionary()
{
    return m_PropertyDictionary ? &*m_PropertyDictionary : nullptr;
}

const ::PropertyDictionary* AbstractObject::PropertyDictionary() const
{
    return m_PropertyDictionary ? &*m_PropertyDictionary : nullptr;
}

Property_* AbstractObject::FindProperty(const QString& name) const
{
    return m_PropertyDictionary ? m_PropertyDictionary->Value(name) : nullptr;
}

void AbstractObject::AddProperty(Property_* property)
{
    if (!property || !m_PropertyDictionary)
        return;
    m_PropertyDictionary->Value(property->Name(), property);
}

void AbstractObject::AddProperty(const QDomNode& node)
{
    Q_UNUSED(node);
}

QString AbstractObject::NodeText(const QDomNode& node)
{
    // Only the first child counts: <a>x<!--n-->y</a> gives "x". When the first child is an element
    // the result is a null string, as an element node has no value of its own.
    const QDomNode first = node.firstChild();
    if (first.isNull())
        return QString();
    return first.nodeValue();
}

bool AbstractObject::ReadPropertyNode(const QDomNode& node)
{
    if (!node.isElement())
        return false;
    return ReadPropertyText(node.nodeName(), NodeText(node));
}

bool AbstractObject::ReadPropertyText(const QString& name, const QString& text)
{
    Property_* property = FindProperty(name);
    if (!property)
        return false;
    property->SetValue(Property_::OwnedText(text));
    return true;
}

namespace {

// The node a token stands for in a document read from the same text: none for white space
// alone (the document drops it), false for a token the document would hold otherwise.
std::optional<bool> IsNodeToken(const QXmlStreamReader& reader)
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::Characters:
        // White space alone yields false, which callers pass over; the nullopt below makes them
        // abandon the streamed read instead.
        return !reader.isWhitespace();
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::ProcessingInstruction:
        return true;
    default:
        // This takes in Invalid, the token after a parse error, so malformed text ends the read
        // here and no half-filled entity is returned.
        return std::nullopt;
    }
}

// The value of a token's node (NodeText of its parent when it is the first child).
QString NodeValue(const QXmlStreamReader& reader)
{
    // The reader's text() does not cover processing instructions; their data has its own accessor.
    return reader.tokenType() == QXmlStreamReader::ProcessingInstruction
               ? reader.processingInstructionData().toString()
               : reader.text().toString();
}

// From an element's start to its end: the value of its first child node (none for an element).
bool ReadElementText(QXmlStreamReader& reader, QString& text)
{
    // Cleared by whichever child node comes first, an element included. In <a><b>x</b>y</a> the
    // start of b clears it, x lies at depth 2 and y comes too late, so text stays empty, just as
    // NodeText would give.
    bool first = true;
    int depth = 1;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth == 1)
                first = false;
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            if (--depth == 0)
                return true;
            break;
        default: {
            const std::optional<bool> node = IsNodeToken(reader);
            if (!node)
                return false;
            if (*node && depth == 1 && first) {
                first = false;
                text = NodeValue(reader);
            }
            break;
        }
        }
    }
    return false;
}

} // namespace

std::optional<AbstractObjectPtr> AbstractObject::StreamToObject(const QString& className,
                                                                QXmlStreamReader& reader) const
{
    // Three results must be kept apart: nullopt means the stream cannot stand for the document, a
    // null pointer means that this element gives no entity, and otherwise the entity is complete.
    AbstractObjectPtr entity = NewObject(className);
    if (!entity) {
        // Moves the reader to this element's end, so a caller reading a list goes on with the next
        // sibling.
        reader.skipCurrentElement();
        return AbstractObjectPtr();
    }
    // Asked before any token of this element is consumed, so the reader still stands at its start.
    if (!entity->ReadsPlainNodes())
        return std::nullopt;
    entity->BeginUpdate();
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.qualifiedName().toString();
            if (entity->HoldsEntities(name)) {
                // As XMLtoObject reads each element child by its own name; other nodes give nothing.
                QList<AbstractObjectPtr> held;
                // A nested StreamToObject consumes its child's end tag, so the end tag met here
                // belongs to the holding element itself.
                while (reader.readNext() != QXmlStreamReader::EndElement) {
                    if (reader.tokenType() == QXmlStreamReader::StartElement) {
                        const std::optional<AbstractObjectPtr> child =
                            StreamToObject(reader.qualifiedName().toString(), reader);
                        if (!child)
                            return std::nullopt;
                        // A child that gives no entity is left out, and its siblings are still
                        // read.
                        if (*child)
                            held.append(*child);
                    } else if (!IsNodeToken(reader)) {
                        // The test is for a missing answer, not for false: white space, text and
                        // comments are passed over.
                        return std::nullopt;
                    }
                }
                entity->AddHeldEntities(name, held);
            } else {
                QString text;
                if (!ReadElementText(reader, text))
                    return std::nullopt;
                entity->AddPlainProperty(name, text);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            entity->EndUpdate();
            return entity;
        default: {
            const std::optional<bool> node = IsNodeToken(reader);
            if (!node)
                return std::nullopt;
            if (*node)
                entity->AddPlainNode();
            break;
        }
        }
        // Here the reader stands directly inside the entity's element, after a finished child or
        // another node, so the skip runs to the entity's own end tag. The entity is discarded
        // without EndUpdate.
        if (entity->XMLerr()) {
            reader.skipCurrentElement();
            return AbstractObjectPtr();
        }
    }
    // The input ran out before the element's end tag.
    return std::nullopt;
}

AbstractObjectPtr AbstractObject::XMLtoObject(const QString& text) const
{
    QDomDocument doc;
    if (!ModelXml::ParseDocument(text, doc))
        return nullptr;
    return XMLtoObject(doc.documentElement());
}

AbstractObjectPtr AbstractObject::XMLtoObject(const QDomNode& node) const
{
    if (!node.isElement())
        return nullptr;
    return XMLtoObject(node.nodeName(), node);
}

AbstractObjectPtr AbstractObject::XMLtoObject(const QString& className, const QDomNode& node) const
{
    if (!node.isElement())
        return nullptr;
    AbstractObjectPtr entity = NewObject(className);
    if (!entity)
        return nullptr;
    entity->BeginUpdate();
    // Text and comment nodes are passed on as well, so an AddProperty override has to cope with
    // nodes that are not elements; ReadPropertyNode turns them away by returning false.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        entity->AddProperty(child);
        if (entity->XMLerr())
            return nullptr;
    }
    entity->EndUpdate();
    return entity;
}

QDomDocument AbstractObject::ObjectToXML(const QString& rootName) const
{
    QDomDocument doc;
    QDomElement root = doc.createElement(rootName);
    doc.appendChild(root);
    // Without a property table the document still has its root element, with nothing in it.
    if (!m_PropertyDictionary)
        return doc;
    for (const Property_* property : m_PropertyDictionary->ArrayList()) {
        if (property->XMLIgnoreAttribute())
            continue;
        QDomElement element = doc.createElement(property->Name());
        root.appendChild(element);
        QString text = property->Text();
        // XML Schema writes its Boolean words in lower case, so a text such as "True" goes out as
        // "true".
        if (property->TypeRow() == PropertyTypeRow::Boolean)
            text = text.toLower();
        element.appendChild(doc.createTextNode(text));
    }
    return doc;
}

QString AbstractObject::URLEncoding(const QString& text) const
{
    if (!m_UseURLEncoding)
        return text;
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
    encoded.replace(QLatin1StringView("+"), QLatin1StringView("%2b"));
    // A literal plus has already become %2B, so a "+" written here can only mean a space: "a b+c"
    // becomes "a%20b%2Bc" and then "a+b%2Bc".
    encoded.replace(QLatin1StringView("%20"), QLatin1StringView("+"));
    return encoded;
}

QString AbstractObject::URLDecoding(const QString& text) const
{
    if (!m_UseURLEncoding)
        return text;
    QString spaced = text;
    // Must come before the percent decoding, which turns %2B into a real plus: "a+b%2Bc" becomes
    // "a%20b%2Bc" and then "a b+c". In the other order both would end as spaces.
    spaced.replace(QLatin1StringView("+"), QLatin1StringView("%20"));
    return QString::fromUtf8(QByteArray::fromPercentEncoding(spaced.toUtf8()));
}
