#pragma once

#include "base/error.h"

namespace qm {

// The storage sentinels. Callers recognise them through any wrapping with
// `err.Is(kErrNotFound)`; the command interface picks its error code by them.
inline const Error kErrNotFound{"NOT_FOUND"};
inline const Error kErrLoadFailure{"load-failure"};
inline const Error kErrConflict{"CONFLICT"};

}  // namespace qm
