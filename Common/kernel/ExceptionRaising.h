// How the object model and the class machinery raise language exceptions:
// each call creates an exception of the registered class and raises it into
// the compiled caller. The raise returns normally; the caller then returns
// its failure result.
#pragma once

void RaiseNilObjectException();
void RaiseIllegalCastException();
