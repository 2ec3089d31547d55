/*
 * Hands out the model's shared objects through function-local statics, so the first call
 * constructs each one and later calls return the same pointer. Nothing deletes them, so no
 * destructor runs at process exit.
 */
#include "model/ModelGlobals.h"

#include "model/AbstractObject.h"
#include "model/Companies.h"
#include "model/Customers.h"
#include "model/OrderStatusse.h"
#include "model/Users.h"

namespace Globals {

::Customers* Customers()
{
    static auto* customers = new ::Customers;
    return customers;
}

::Users* Users()
{
    static auto* users = new ::Users;
    return users;
}

::Companies* Companies()
{
    static auto* companies = new ::Companies;
    return companies;
}

::OrderStatusse* OrderStatusse()
{
    static auto* statusse = new ::OrderStatusse;
    return statusse;
}

AbstractObject* StaticAbstractObject()
{
    // The lambda runs once, so URL encoding is already on when the first caller receives the
    // factory.
    static AbstractObject* factory = [] {
        auto* object = new AbstractObject;
        object->UseURLEncoding(true);
        return object;
    }();
    return factory;
}

} // namespace Globals
