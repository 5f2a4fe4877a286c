// varnet-report BOOK.VNT VIEW [ARGUMENTS]: one view of a card book as text
// (reportcommand.h).

#include "tools/reportcommand.h"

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
