/*
 * Runs one SOAP call per operation and turns its reply into a result element or entities. Invoke
 * and InvokeList each create a SoapMethod_, let the caller add parameters, send it, and have
 * OutcomeOf classify the ending for the caller's reach. List replies are taken from items read
 * during the call or, failing that, built by ReadList from the result element.
 */
#include "services/wsCall.h"

#include "model/AbstractObject.h"
#include "model/ModelGlobals.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"

namespace {

// The element's name without its prefix (a node of a document read without namespaces has
// only its full name).
QString LocalName(const QDomElement& element)
{
    const QString local = element.localName();
    return local.isEmpty() ? element.tagName() : local;
}

wsCall::Reach ReachOf(SoapMethod_& call, bool ok)
{
    return wsCall::OutcomeOf(call, ok);
}

} // namespace

namespace wsCall {

// The order of the tests decides the kind, since several can hold at once. With curl code 0,
// status 500 plus a fault gives Error with the fault, 500 without one gives Error alone, and 200
// without one gives Unreadable.
CallOutcome OutcomeOf(SoapMethod_& call, bool ok)
{
    CallOutcome outcome;
    outcome.curlCode = call.LastPerformResult();
    outcome.httpStatus = call.GetInfoResponseCode();
    outcome.address = call.GetBaseServiceURL();
    outcome.proxy = ProxyName();
    if (ok)
        return outcome;
    if (call.HeldBackByTheEnd()) {
        // This replaces the whole outcome, so the address has to be set again.
        outcome = CallOutcome::HeldBackBy(CallOutcome::HeldBack::ProgramEnds);
        outcome.address = call.GetBaseServiceURL();
    } else if (call.Unsent()) {
        // Tested ahead of the status, because a status of 0 would otherwise class an unsent call
        // as NotReached.
        outcome.kind = CallOutcome::Kind::Refused;
        outcome.unsent = true;
    } else if (outcome.curlCode != 0 || outcome.httpStatus == 407 || outcome.httpStatus == 0) {
        // A 407 comes from the proxy, not the service, so it counts here even when curl itself
        // reported no error.
        outcome.kind = CallOutcome::Kind::NotReached;
    } else if (!call.Fault().isNull()) {
        outcome.kind = CallOutcome::Kind::Error;
        outcome.fault = call.Fault();
    } else if (outcome.httpStatus == 200) {
        outcome.kind = CallOutcome::Kind::Unreadable;
    } else {
        outcome.kind = CallOutcome::Kind::Error;
    }
    return outcome;
}

QString ProxyName()
{
    const std::optional<CurlProxy> proxy = WebServices::CurrentProxy();
    if (!proxy || proxy->host.isEmpty())
        return {};
    return QStringLiteral("%1:%2").arg(proxy->host).arg(proxy->port);
}

QString Reply::Text() const
{
    return SoapMethod_::ResultText(result);
}

std::optional<Reply> Invoke(const QString& pageURL, const QString& action,
                            const std::function<void(SoapMethod_&)>& params, Reach* reach)
{
    SoapMethod_ call(pageURL, nullptr);
    // The default is an empty std::function, and calling that would throw.
    if (params)
        params(call);
    const bool ok = call.Invoke(action);
    if (reach)
        *reach = ReachOf(call, ok);
    if (!ok)
        return std::nullopt;
    return Reply{call.ResultElement()};
}

std::optional<QList<AbstractObjectPtr>> InvokeList(const QString& pageURL, const QString& action,
                                                   const QString& childName,
                                                   const std::function<void(SoapMethod_&)>& params,
                                                   Reach* reach)
{
    SoapMethod_ call(pageURL, nullptr);
    if (params)
        params(call);
    // Has to precede Invoke, as the items are picked out while the reply is read.
    call.ReadItems(childName);
    const bool ok = call.Invoke(action);
    if (reach)
        *reach = ReachOf(call, ok);
    if (!ok)
        return std::nullopt;
    // When the items were not read that way, the result element is walked instead; both paths give
    // the caller the same kind of list.
    if (call.ItemsRead())
        return call.Items();
    return ReadList(childName, call.ResultElement());
}

AbstractObjectPtr ReadEntity(const QString& className, const QDomElement& result)
{
    if (result.isNull())
        return nullptr;
    return Globals::StaticAbstractObject()->XMLtoObject(className, result);
}

QList<AbstractObjectPtr> ReadList(const QString& childName, const QDomElement& result)
{
    QList<AbstractObjectPtr> out;
    const auto factory = Globals::StaticAbstractObject();
    for (QDomElement child = result.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString name = LocalName(child);
        if (!childName.isEmpty() && name.compare(childName, Qt::CaseInsensitive) != 0)
            continue;
        // The factory gets the child's own name, not childName, so an unfiltered list can mix
        // classes.
        if (auto entity = factory->XMLtoObject(name, child))
            out.append(std::move(entity));
    }
    return out;
}

} // namespace wsCall
