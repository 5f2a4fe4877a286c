// A read begun ahead gives the book as a read at the time it is taken would.

#include "book/file/bookfile.h"
#include "book/file/readahead.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace varnet;

namespace {

CardBook bookOfCards(int cards)
{
    CardBook book;
    for (int i = 1; i <= cards; ++i) {
        CardRecord& card = book.Cards.append();
        card.Institution = "Maple Credit Union";
        card.AccountNumber = std::to_string(1000 + i);
    }
    return book;
}

QByteArray bytesOf(const CardBook& book)
{
    Result<QByteArray> bytes = writeCardBook(book);
    return bytes ? bytes.value() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

struct Change {
    const char* name;
    // What happens to the file between the read ahead and its taking.
    std::function<void(const QString& path)> change;
    int cards; // the cards the book taken has; -1: the read fails
    const char* firstAccount = "1001";
};

class ReadAhead : public testing::TestWithParam<Change> {};

} // namespace

TEST_P(ReadAhead, GivesTheFileAsItIsWhenTaken)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("HOUSE.VNT"));
    ASSERT_TRUE(writeFile(path, bytesOf(bookOfCards(1))));

    BookReadAhead ahead(path);
    while (!ahead.ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    GetParam().change(path);

    Result<BookFileRead> read = ahead.take();
    if (GetParam().cards < 0) {
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().contains(QStringLiteral("HOUSE.VNT")))
            << read.error().toStdString();
        return;
    }
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_EQ(read.value().book.Cards.count(), GetParam().cards);
    EXPECT_EQ(read.value().book.Cards.at(1).AccountNumber, GetParam().firstAccount);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReadAhead,
    testing::Values(
        Change{"Unchanged", [](const QString&) {}, 1},
        Change{"ReplacedByAnotherFile",
               [](const QString& path) {
                   const QString other = path + QStringLiteral(".new");
                   ASSERT_TRUE(writeFile(other, bytesOf(bookOfCards(2))));
                   ASSERT_TRUE(::rename(QFile::encodeName(other).constData(),
                                        QFile::encodeName(path).constData()) == 0);
               },
               2},
        Change{"WrittenOver", [](const QString& path) { writeFile(path, bytesOf(bookOfCards(3))); },
               3},
        // Only the file's size and time tell a change without reading it: a
        // change that keeps both (its time set back) reads as none.
        Change{"WrittenOverWithTheSameSizeAndTime",
               [](const QString& path) {
                   struct stat before = {};
                   ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
                   CardBook other = bookOfCards(1);
                   other.Cards.edit(1).AccountNumber = "9999";
                   ASSERT_TRUE(writeFile(path, bytesOf(other)));
                   const struct timespec times[2] = {before.st_atim, before.st_mtim};
                   ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0),
                             0);
               },
               1, "1001"},
        Change{"Removed", [](const QString& path) { QFile::remove(path); }, -1},
        Change{"Damaged", [](const QString& path) { writeFile(path, QByteArray("\x02\x00", 2)); },
               -1}),
    [](const testing::TestParamInfo<Change>& change) { return std::string(change.param.name); });

// A read that failed ahead is made again when taken: the file may have been
// put right meanwhile.
TEST(ReadAhead, AFailedReadIsMadeAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("HOUSE.VNT"));
    ASSERT_TRUE(writeFile(path, QByteArray("\x02\x00", 2)));
    BookReadAhead ahead(path);
    while (!ahead.ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(writeFile(path, bytesOf(bookOfCards(2))));

    Result<BookFileRead> read = ahead.take();
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_EQ(read.value().book.Cards.count(), 2);
}
