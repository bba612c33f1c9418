// Order fulfilment of customer-order lines.
#include "updcas00.h"

namespace {
const OrderKind kCustomerOrders = {"CAS_MAST", "CAS_MATS", "2A", "1B", "Kvd\\updcas00"};
}

UpdCas00::UpdCas00() : OrderFill(kCustomerOrders) {}
