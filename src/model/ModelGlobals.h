#pragma once

class AbstractObject;
class Customers;
class Users;
class Companies;
class OrderStatusse;

// The model's process-wide objects: each made on first use and kept until the process ends.
namespace Globals {

// The customer list of the logged-in user (never null).
::Customers* Customers();
::Users* Users();
::Companies* Companies();
::OrderStatusse* OrderStatusse();
// The shared entity factory (a plain entity without properties).
AbstractObject* StaticAbstractObject();

} // namespace Globals
