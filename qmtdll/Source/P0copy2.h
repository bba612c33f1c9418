// File copy that never loses the destination.
#pragma once

// Copies source over destination: 0 copied, 1 failed. The copy is written to a new file beside
// the destination, every write and the close are checked, and only then is it renamed over the
// destination, so a failed copy leaves the destination as it was.
int copy2(const char* source, const char* destination);

namespace qmt {
// The block size of a copy of a file of that length: 4096 above 20479 bytes, else a fifth of the
// length, at least 2.
long copyBlock(long long length);
}
