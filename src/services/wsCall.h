#pragma once

#include "model/ModelTypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class SoapMethod_;

// What the four service clients share: one call per operation, and turning a reply's Result
// into entities through the shared entity factory. Nothing here throws; a failure is an
// empty optional, a null entity or an empty list.
namespace wsCall {

// Makes one SOAP call on the page; params adds the parameters in order. The Result text
// when the call succeeded, else nothing.
std::optional<QString> Invoke(const QString& pageURL, const QString& action,
                              const std::function<void(SoapMethod_&)>& params = {});

// The entity the factory builds from "<wrapper>" + result + "</wrapper>"; null when that text
// is no well-formed XML.
AbstractObjectPtr ReadEntity(const QString& wrapper, const QString& result);

// The entities of the children of "<wrapper>" + result + "</wrapper>", in reply order. Only
// children whose element name equals childName (ignoring case) are read, every child when
// childName is empty; children the factory builds nothing from are skipped. Empty for text
// that is no well-formed XML.
QList<AbstractObjectPtr> ReadList(const QString& wrapper, const QString& childName, const QString& result);

// Entities of one class out of a list.
template <typename T> QList<std::shared_ptr<T>> OfType(const QList<AbstractObjectPtr>& list)
{
    QList<std::shared_ptr<T>> out;
    for (const auto& entity : list)
        if (auto typed = std::dynamic_pointer_cast<T>(entity))
            out.append(std::move(typed));
    return out;
}

} // namespace wsCall
