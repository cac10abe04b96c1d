#include "testing/wine.h"

namespace qm {

bool runningUnderWine() { return false; }

}  // namespace qm
