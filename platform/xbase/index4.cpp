// The index layer's side of the seam in engine.h. Until compound indexes are wired in, a table
// has no index files and every order is record order.
#include "platform/xbase/engine.h"

namespace xb_index {
int openProduction(Data4*) { return 0; }
int createProduction(Data4*, const TAG4INFO*) { return 0; }
void closeAll(Data4*) {}
int recordAppended(Data4*) { return 0; }
int recordChanging(Data4*) { return 0; }
int refresh(Data4*) { return 0; }
int flush(Data4*) { return 0; }
int reindexAll(Data4*) { return 0; }
int top(Data4*) { return 0; }
int bottom(Data4*) { return 0; }
int skip(Data4*, long) { return 0; }
double position(Data4*) { return 0.0; }
int positionSet(Data4*, double) { return 0; }
}  // namespace xb_index
