// varnet-report BOOK.VNT VIEW [ARGUMENTS]: one view of a card book as text
// (reportcommand.h).

#include "tools/reportcommand.h"

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A failed write (a full disk, a closed pipe) must not end as success.
constexpr int ExitOutputFailed = 74;

bool writeAll(std::FILE* stream, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The kept records' tables grow step by step while the book is read. With
    // glibc's defaults every step above 128 KiB is a fresh mapping whose pages
    // are faulted in and then handed back; from the heap the freed steps are
    // used again (a tenth less time for an overview of a large book).
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string out;
    std::string err;
    const int code = varnet::runReport(arguments, out, err);
    const bool written = writeAll(stdout, out);
    writeAll(stderr, err);
    if (!written) {
        std::fputs("varnet-report: cannot write the output\n", stderr);
        return ExitOutputFailed;
    }
    return code;
}
