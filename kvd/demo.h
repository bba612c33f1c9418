// The demo data folder for a new user: a small trading firm with its partners, products,
// employees and settings, and a few weeks of orders, purchase and sales slips, returns, a receipt
// and a payment, made with the system's own table definitions (kvd0/dbase) and posting
// procedures (GetNo00, UpdOrd00, UpdCas00, UpdMio00, GetThs), so the stock ledger, the order
// fulfilment and the statements are as the system keeps them.
#pragma once

#include <string>

namespace kvd {

// Makes the folder dir as a demo data folder whose data version is version. A folder that
// exists already is left as it is (0). The folder is made under a temporary name beside it and
// renamed when complete, so a failure leaves no half-made folder: -1 with the reason in error.
// The working folder is the same before and after the call.
int makeDemoFolder(const std::string& dir, const std::string& version, std::string* error);

}  // namespace kvd
