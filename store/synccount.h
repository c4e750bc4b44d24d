#pragma once
// Counts the syncs SQLite asks of the disk, for measurements: installs itself as the default file system
// layer over the real one and counts every sync of a file. Only benchmarks and tests install it; the
// program never does.

#include <cstdint>

namespace nm::store::synccount {

// Installs the counting layer as the default, once; connections made from then on are counted.
// False when SQLite refused it.
bool install();
// Syncs counted since the layer was installed.
std::int64_t syncs();

} // namespace nm::store::synccount
