#pragma once

#include "base/error.h"

namespace qm {

// The storage sentinels. Callers recognise them through any wrapping with
// `err.is(ErrNotFound)`; the command interface picks its error code by them.
inline const Error ErrNotFound{"NOT_FOUND"};
inline const Error ErrLoadFailure{"load-failure"};
inline const Error ErrConflict{"CONFLICT"};

}  // namespace qm
