#pragma once

#include "model/ModelTypes.h"
#include "model/PropertyDictionary.h"
#include "model/RefreshControl.h"

#include <QDomDocument>
#include <QDomNode>
#include <QString>
#include <optional>

class QXmlStreamReader;

class Property_;

// Base of every service entity: its typed properties by name, the entity factory by XML
// element name, and reading and writing entities as XML.
//
// An entity is built in its constructor: BeginUpdate(), then its own InitProperties, which
// calls InitPropertyDictionary() and registers each property with AddProperty(Property_*)
// in the entity's fixed order. EndUpdate() is not called by construction.
class AbstractObject : public RefreshControl {
  public:
    AbstractObject();
    ~AbstractObject() override;

    // Registers a property under its name (an entry of the same name is replaced).
    // Ignored when the entity has no property table.
    void AddProperty(Property_* property);
    // Reads one child node of the entity's XML element; the base reads nothing.
    virtual void AddProperty(const QDomNode& node);

    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    // The property table; nullptr until the entity creates its properties.
    ::PropertyDictionary* PropertyDictionary();
    const ::PropertyDictionary* PropertyDictionary() const;
    // The property of that name (any case), or nullptr.
    Property_* FindProperty(const QString& name) const;

    // A new entity of the class named by an XML element name (any case), or nullptr.
    AbstractObjectPtr NewObject(const QString& name) const;

    // The entity that an XML text describes (its document element). nullptr for text that
    // is not well-formed XML or an element that names no entity class.
    AbstractObjectPtr XMLtoObject(const QString& text) const;
    // A new entity from an element; nullptr when the node is no element, names no entity
    // class, or a reader sets XMLerr.
    AbstractObjectPtr XMLtoObject(const QDomNode& node) const;
    // The same, for an entity of the class className read from the children of node, whatever
    // the node's own name (a reply's result element holding one entity's properties).
    AbstractObjectPtr XMLtoObject(const QString& className, const QDomNode& node) const;
    // The same read straight from a reader that stands at the element's start, without
    // building nodes; the reader then stands at the element's end. Nothing when the class does
    // not read plainly (ReadsPlainNodes) or the reader meets what the document would not hold
    // (the reader then stands anywhere inside the element).
    std::optional<AbstractObjectPtr> StreamToObject(const QString& className, QXmlStreamReader& reader) const;
    // A new document whose root element rootName holds one element per property.
    QDomDocument ObjectToXML(const QString& rootName) const;

    bool UseURLEncoding() const { return m_UseURLEncoding; }
    void UseURLEncoding(bool value) { m_UseURLEncoding = value; }
    QString URLEncoding(const QString& text) const;
    QString URLDecoding(const QString& text) const;
    bool XMLerr() const { return m_XMLerr; }

    // Entity classes outside the model (the order, the server file) are added here by a
    // call of their own (Order::Register) that start-up makes (CoreInstallation). Names
    // compare without regard to case; the first registration of a name stays. Returns
    // whether the name was free.
    using Creator = AbstractObjectPtr (*)();
    static bool RegisterEntity(const QString& elementName, Creator creator);

  protected:
    // Creates the empty property table (first step of every InitProperties).
    void InitPropertyDictionary();
    // Creates the property table and gives each member property its shared description,
    // registering them in table order (the whole of a plain entity's InitProperties).
    template <class Entity, std::size_t N>
    void BindProperties(Property_ Entity::*const (&fields)[N],
                        const std::array<const PropertyDescription*, N>& descs)
    {
        InitPropertyDictionary();
        auto* self = static_cast<Entity*>(this);
        for (std::size_t i = 0; i < N; ++i)
            (self->*fields[i]).Constructor(this, descs[i]);
        for (auto field : fields)
            AddProperty(&(self->*field));
    }
    // The generic property reader: the node's first child's value (or "" without children)
    // becomes the value of the property of the node's name, through the notifying setter.
    // Returns false when the node names no property.
    bool ReadPropertyNode(const QDomNode& node);
    // The text of a property node as the readers take it.
    static QString NodeText(const QDomNode& node);
    // ReadPropertyNode for an element given as its name and text.
    bool ReadPropertyText(const QString& name, const QString& text);
    void SetXMLerr(bool value) { m_XMLerr = value; }

    // Reading without nodes. An entity whose AddProperty reads an element only through its
    // name and its first child's value, and nothing of other nodes, says so here; the readers
    // below then stand for AddProperty: an element that holds entities (HoldsEntities) comes
    // with the entities its element children give, any other element with its name and text,
    // another node as a mere call.
    virtual bool ReadsPlainNodes() const { return false; }
    virtual void AddPlainProperty(const QString& name, const QString& text) { ReadPropertyText(name, text); }
    virtual void AddPlainNode() {}
    virtual bool HoldsEntities(const QString& name) const
    {
        Q_UNUSED(name);
        return false;
    }
    virtual void AddHeldEntities(const QString& name, const QList<AbstractObjectPtr>& entities)
    {
        Q_UNUSED(name);
        Q_UNUSED(entities);
    }

  private:
    std::optional<::PropertyDictionary> m_PropertyDictionary;
    bool m_UseURLEncoding = false;
    bool m_XMLerr = false;
};
