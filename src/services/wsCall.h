#pragma once

#include "common/CallOutcome.h"
#include "model/ModelTypes.h"

#include <QDomElement>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class SoapMethod_;

// What the four service clients share: one call per operation, and turning a reply's result
// element into entities through the shared entity factory. Nothing here throws; a failure is
// an empty optional, a null entity or an empty list.
namespace wsCall {

// The answer of a successful call: the result element as read from the reply with its
// namespaces (null when the reply holds none); it keeps the element and what is inside it.
struct Reply {
    QDomElement result;
    // The result's text, as SoapMethod_::Result gives it.
    QString Text() const;
};

// How the call ended, for a caller that tells the user (FailureMessage turns it into words).
using Reach = CallOutcome;

// How a finished call ended: not reached (a transfer error, a proxy's refusal), unreadable
// (status 200 without a readable envelope), an error (a SOAP fault with any status, an HTTP error
// page), refused (unsent: its text cannot be written), else done.
CallOutcome OutcomeOf(SoapMethod_& call, bool ok);

// "host:port" of the proxy that the next call goes through; empty when it goes direct.
QString ProxyName();

// Makes one SOAP call on the page; params adds the parameters in order. The reply when the
// call succeeded, else nothing. reach, when given, learns how far the call got.
std::optional<Reply> Invoke(const QString& pageURL, const QString& action,
                            const std::function<void(SoapMethod_&)>& params = {}, Reach* reach = nullptr);

// The entity of class className whose properties are the result element's children; null when
// the class is unknown or a reader refuses the content.
AbstractObjectPtr ReadEntity(const QString& className, const QDomElement& result);

// The entities of the result element's children, in reply order. Only children whose local name
// equals childName (ignoring case) are read, every child when childName is empty; children the
// factory builds nothing from are skipped.
QList<AbstractObjectPtr> ReadList(const QString& childName, const QDomElement& result);

// The same call when its result is a list: the entities ReadList gives of the result's
// children named childName, read straight from the reply where it can (SoapMethod_::ReadItems).
std::optional<QList<AbstractObjectPtr>> InvokeList(const QString& pageURL, const QString& action,
                                                   const QString& childName,
                                                   const std::function<void(SoapMethod_&)>& params = {},
                                                   Reach* reach = nullptr);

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
