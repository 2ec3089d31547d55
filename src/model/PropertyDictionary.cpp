/*
 * Stores a property as an interned key plus its distance from the dictionary, which lets entities
 * with the same member arrangement use one table. Stores go to a private pending list; the first
 * read seals it, either joining an equal shared layout or publishing a new one. A store after that
 * copies the entries back into a private list first, so published entries never change and are
 * read without the lock. The mutex guards the table and the reference counts.
 */
#include "model/PropertyDictionary.h"

#include "model/Property_.h"

#include <QHash>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

struct PropertyDictionary::Entry {
    const PropertyName* key;
    std::intptr_t offset; // property address relative to the dictionary
    bool operator==(const Entry& o) const { return key == o.key && offset == o.offset; }
};

struct PropertyDictionary::Layout {
    std::vector<Entry> entries;
    QHash<int, int> index; // keyId -> position
    size_t hash = 0;
    int refs = 0;
};

namespace {

struct LayoutTable {
    std::mutex mutex;
    std::unordered_multimap<size_t, PropertyDictionary::Layout*> layouts;
};

LayoutTable& Layouts()
{
    // Never deleted, so dictionaries destroyed during static destruction can still release their
    // layouts.
    static LayoutTable* table = new LayoutTable;
    return *table;
}

template <class E> size_t HashEntries(const std::vector<E>& entries)
{
    size_t h = entries.size();
    for (const E& e : entries)
        h = qHashMulti(h, quintptr(e.key), e.offset);
    return h;
}

// Drops one user of a shared layout; the last user removes it from the table.
void ReleaseLayout(const PropertyDictionary::Layout* shared)
{
    if (!shared)
        return;
    LayoutTable& t = Layouts();
    std::lock_guard lock(t.mutex);
    auto* layout = const_cast<PropertyDictionary::Layout*>(shared);
    if (--layout->refs != 0)
        return;
    auto range = t.layouts.equal_range(layout->hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == layout) {
            t.layouts.erase(it);
            break;
        }
    }
    delete layout;
}

} // namespace

PropertyDictionary::PropertyDictionary() = default;

PropertyDictionary::~PropertyDictionary()
{
    delete m_pending;
    ReleaseLayout(m_shared);
}

void PropertyDictionary::Seal() const
{
    if (!m_pending)
        return;
    const size_t h = HashEntries(*m_pending);
    LayoutTable& t = Layouts();
    // The lock is held until the count goes up, otherwise another thread's release could delete
    // the layout just found.
    std::lock_guard lock(t.mutex);
    Layout* found = nullptr;
    auto range = t.layouts.equal_range(h);
    for (auto it = range.first; it != range.second; ++it) {
        // Equal hashes do not prove equal layouts, so the entries decide; a wrong match would send
        // names to wrong addresses.
        if (it->second->entries == *m_pending) {
            found = it->second;
            break;
        }
    }
    if (!found) {
        found = new Layout;
        found->entries = std::move(*m_pending);
        found->hash = h;
        for (int i = 0; i < int(found->entries.size()); ++i)
            found->index.insert(found->entries[size_t(i)].key->keyId, i);
        t.layouts.emplace(h, found);
    }
    ++found->refs;
    delete m_pending;
    m_pending = nullptr;
    m_shared = found;
}

void PropertyDictionary::Unseal()
{
    if (m_pending)
        return;
    m_pending = new std::vector<Entry>();
    if (m_shared) {
        *m_pending = m_shared->entries;
        // The copy comes first: this release may be the last one and delete the layout.
        ReleaseLayout(m_shared);
        m_shared = nullptr;
    }
}

Property_* PropertyDictionary::At(qsizetype index) const
{
    const Entry& e = m_shared->entries[size_t(index)];
    // With the dictionary at 1000 and a property at 1040 the offset is 40; in an entity whose
    // dictionary is at 5000 the same entry gives 5040.
    return reinterpret_cast<Property_*>(reinterpret_cast<std::intptr_t>(this) + e.offset);
}

Property_* PropertyDictionary::Value(const QString& name) const
{
    Seal();
    if (!m_shared)
        return nullptr;
    const auto& entries = m_shared->entries;
    // Readers ask in registration order most of the time: try the next entry first.
    if (m_hint < int(entries.size()) && entries[size_t(m_hint)].key->text == name)
        return At(m_hint++);
    // Reached on a case difference or an out-of-order request. With A, B, C stored, asking for "c"
    // finds position 2 and sets the hint to 3, past the end, so the next lookup comes here again.
    const int keyId = PropertyName::FindKeyId(name);
    if (keyId < 0)
        return nullptr;
    const int pos = m_shared->index.value(keyId, -1);
    if (pos < 0)
        return nullptr;
    m_hint = pos + 1;
    return At(pos);
}

// A null property is ignored. Stores made in a row share one pending list, while a read between
// them seals it and costs the next store a copy.
void PropertyDictionary::Value(const QString& name, Property_* property)
{
    if (!property)
        return;
    Unseal();
    const PropertyName* key = PropertyName::Intern(name);
    const std::intptr_t offset =
        reinterpret_cast<std::intptr_t>(property) - reinterpret_cast<std::intptr_t>(this);
    for (Entry& e : *m_pending) {
        if (e.key->keyId == key->keyId) {
            e.offset = offset; // replaced in place, the first name stays
            return;
        }
    }
    m_pending->push_back(Entry{key, offset});
}

QString PropertyDictionary::Key(qsizetype index) const
{
    Seal();
    if (!m_shared || index < 0 || index >= qsizetype(m_shared->entries.size()))
        return QString();
    return m_shared->entries[size_t(index)].key->text;
}

qsizetype PropertyDictionary::Count() const
{
    Seal();
    return m_shared ? qsizetype(m_shared->entries.size()) : 0;
}

std::vector<Property_*> PropertyDictionary::ArrayList() const
{
    std::vector<Property_*> list;
    Seal();
    if (!m_shared)
        return list;
    list.reserve(m_shared->entries.size());
    for (qsizetype i = 0; i < qsizetype(m_shared->entries.size()); ++i)
        list.push_back(At(i));
    return list;
}
