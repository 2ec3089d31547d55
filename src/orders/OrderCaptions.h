#pragma once

#include <QString>
#include <QStringList>

// The words a user knows an order's values by: the captions of the order page (and, for a
// stage, of the button that stamps it), in the user's language, for the property names sent
// to the order service. A message names what the service kept, or did not take, by them.
namespace OrderCaptions {

// The caption of the value sent under that property name, without its colon; the name itself
// for one that no caption shows.
QString Of(const QString& propertyName);
// The captions of the names in their order, each once.
QStringList Of(const QStringList& propertyNames);

} // namespace OrderCaptions
