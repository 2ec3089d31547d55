#pragma once

#include "model/ModelTypes.h"

#include <QtGlobal>

// Asked before a new job begins: True lets the job go on, False drops it. A user with more
// than one customer is not asked; a user with one customer is asked in FormAutoLoginAlert
// unless the don't-show-again preference is set. Holding Ctrl clears that preference.
// Reads the logged-in user's customers (Globals::Customers()).
bool AutologinMandantorAlert();

// The same decision for a given number of customers and base customer.
bool AutologinMandantorAlert(qsizetype customerCount, const CustomerPtr& baseCustomer);
