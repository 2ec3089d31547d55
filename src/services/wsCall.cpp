#include "services/wsCall.h"

#include "model/AbstractObject.h"
#include "model/ModelGlobals.h"
#include "model/XmlParse.h"
#include "services/SoapMethod_.h"

#include <QDomDocument>

namespace wsCall {

std::optional<QString> Invoke(const QString& pageURL, const QString& action,
                              const std::function<void(SoapMethod_&)>& params)
{
    SoapMethod_ call(pageURL, nullptr);
    if (params)
        params(call);
    if (!call.Invoke(action))
        return std::nullopt;
    return call.Result();
}

namespace {
QString Wrapped(const QString& wrapper, const QString& result)
{
    return QLatin1Char('<') + wrapper + QLatin1Char('>') + result + QLatin1String("</") + wrapper +
           QLatin1Char('>');
}

QString LocalName(const QDomElement& element)
{
    const QString name = element.tagName();
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}
} // namespace

AbstractObjectPtr ReadEntity(const QString& wrapper, const QString& result)
{
    return Globals::StaticAbstractObject()->XMLtoObject(Wrapped(wrapper, result));
}

QList<AbstractObjectPtr> ReadList(const QString& wrapper, const QString& childName, const QString& result)
{
    QList<AbstractObjectPtr> out;
    QDomDocument document;
    if (!ModelXml::ParseDocument(Wrapped(wrapper, result), document))
        return out;
    const auto factory = Globals::StaticAbstractObject();
    for (QDomElement child = document.documentElement().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (!childName.isEmpty() && LocalName(child).compare(childName, Qt::CaseInsensitive) != 0)
            continue;
        if (auto entity = factory->XMLtoObject(child))
            out.append(std::move(entity));
    }
    return out;
}

} // namespace wsCall
