#pragma once

// Faults for the save's seam (book/bookio.h) that more than one suite uses.

#include "book/file/bookio.h"

#include <cerrno>

namespace varnet::testing {

// A disk with `free` bytes left: a write or a reservation that would take
// more fails with ENOSPC, as a full disk does; every other call succeeds.
inline SaveFault fullDisk(qint64 free)
{
    return [free](SaveCall call, qint64 bytes) mutable {
        if (call != SaveCall::Write && call != SaveCall::Allocate)
            return 0;
        if (bytes > free)
            return ENOSPC;
        free -= bytes;
        return 0;
    };
}

} // namespace varnet::testing
