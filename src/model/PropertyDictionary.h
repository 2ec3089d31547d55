#pragma once

#include "model/PropertyDescription.h"

#include <QString>
#include <QtGlobal>
#include <vector>

class Property_;

// The properties of one entity by name. Names compare without regard to case; a store
// under an equal name replaces that entry in its place; entries enumerate in the order
// they were first stored (which is the element order of the XML an entity writes).
//
// Entities of one class register the same properties at the same places, so the table
// of names and positions is shared between them once complete; an entity pays only for
// a pointer. A dictionary has identity: it is neither copied nor moved.
class PropertyDictionary {
  public:
    PropertyDictionary();
    ~PropertyDictionary();
    PropertyDictionary(const PropertyDictionary&) = delete;
    PropertyDictionary& operator=(const PropertyDictionary&) = delete;

    bool HasKey(const QString& name) const { return Value(name) != nullptr; }
    // The property stored under the name (any case), or nullptr.
    Property_* Value(const QString& name) const;
    // Stores the property under the name; an entry of an equal name is replaced in place.
    void Value(const QString& name, Property_* property);
    // The name at an index (as first stored), empty outside the range.
    QString Key(qsizetype index) const;
    qsizetype Count() const;
    // The properties in key order, as a new list.
    std::vector<Property_*> ArrayList() const;

    bool WriteProtected() const { return m_WriteProteced; }
    void WriteProtected(bool value) { m_WriteProteced = value; }

    struct Layout;

  private:
    struct Entry;
    void Seal() const;
    void Unseal();
    Property_* At(qsizetype index) const;

    mutable const Layout* m_shared = nullptr;
    mutable std::vector<Entry>* m_pending = nullptr;
    mutable int m_hint = 0;
    bool m_WriteProteced = false;
};
