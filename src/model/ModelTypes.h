/*
 * Forward-declares the entity classes and names their shared pointers, so a header can mention
 * entities without including their definitions, which also allows classes to refer to each other.
 * Code that creates or dereferences one needs its full header.
 */
#pragma once

#include <memory>

// Entities are shared by reference between lists, panels and windows.
class AbstractObject;
class Customer;
class Customers;
class User;
class Location;
class Company;
class OrderStatus;
class OrderOperationResponse;
class Order;
class FileClass;

using AbstractObjectPtr = std::shared_ptr<AbstractObject>;
using CustomerPtr = std::shared_ptr<Customer>;
using UserPtr = std::shared_ptr<User>;
using LocationPtr = std::shared_ptr<Location>;
using CompanyPtr = std::shared_ptr<Company>;
using OrderStatusPtr = std::shared_ptr<OrderStatus>;
using OrderOperationResponsePtr = std::shared_ptr<OrderOperationResponse>;
using OrderPtr = std::shared_ptr<Order>;
using FileClassPtr = std::shared_ptr<FileClass>;
