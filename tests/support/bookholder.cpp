// Another running copy of the program, as far as one book goes: it takes the
// book's lock and, given a recovery folder, keeps unsaved changes of the book
// in its recovery file, as a copy of Varnet with the book open and changed
// does. It then says what it did on one line and waits until its input
// closes; killed, it leaves what a crash leaves.
//
//   varnet-test-bookholder BOOK [RECOVERY-FOLDER]
//
// prints "lock taken", "lock held elsewhere" or "lock has no place", then,
// with a recovery folder, "recovery FILE" or "recovery failed: REASON".
// XDG_RUNTIME_DIR is where the lock goes when the book's folder takes none.

#include "book/editing/openbook.h"
#include "book/editing/recovery.h"
#include "book/file/booklock.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <string>

using namespace varnet;

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s BOOK [RECOVERY-FOLDER]\n", argv[0]);
        return 2;
    }
    const QString book = QString::fromLocal8Bit(argv[1]);
    BookLock lock(book);
    switch (lock.take()) {
    case BookLock::Outcome::Taken:
        std::printf("lock taken\n");
        break;
    case BookLock::Outcome::HeldElsewhere:
        std::printf("lock held elsewhere\n");
        break;
    case BookLock::Outcome::NoPlace:
        std::printf("lock has no place\n");
        break;
    }

    Recovery recovery(argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString());
    if (argc == 3) {
        Result<OpenBook> loaded = loadBookFile(book);
        if (!loaded) {
            std::printf("recovery failed: %s\n", qPrintable(loaded.error()));
        } else {
            OpenBook open = std::move(loaded).value();
            open.addCard(AccountData{}, InstitutionData{});
            if (const Status written = recovery.write(open); !written)
                std::printf("recovery failed: %s\n", qPrintable(written.error()));
            else
                std::printf("recovery %s\n", qPrintable(recovery.file()));
        }
    }
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
