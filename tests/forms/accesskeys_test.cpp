// Every window of the program with its access keys: Alt and a letter reach
// one control of the window, and a letter in a menu one item, never two. The
// windows are built as the program builds them, on a book with a card, on the
// offscreen platform.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/records/cardbook.h"
#endif
#include "forms/cards/accform.h"
#include "forms/cards/bankform.h"
#include "forms/cards/cardavform.h"
#include "forms/help/aboutform.h"
#include "forms/history/bookhistory.h"
#include "forms/household/checkform.h"
#include "forms/household/credituseform.h"
#include "forms/household/dueform.h"
#include "forms/household/expiryform.h"
#include "forms/import/importform.h"
#include "forms/main/mainform.h"
#include "forms/main/newform.h"
#include "forms/messages/formdialog.h"
#include "forms/print/chartform.h"
#include "forms/statement/add2form.h"
#include "forms/statement/addform.h"
#include "forms/statement/dateform.h"
#include "forms/statement/intform.h"
#include "tests/support/accesskeys.h"
#include "tests/support/formwindowtest.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDate June15(2026, 6, 15);

QDate june15() { return June15; }

using MakeWindow = std::function<std::unique_ptr<QWidget>()>;

} // namespace

Q_DECLARE_METATYPE(MakeWindow)

class AccessKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        book = OpenBook();
        AccountData visa;
        visa.AccountNumber = "4000 1234 5678 9010";
        book.addCard(visa, InstitutionData{"First Bank", "", "", "", "", "", ""});
    }

    void cleanup() { fixture.tearDown(); }

    // The helper itself: "&&" is no key, a label leads to its control only
    // with a buddy, and a clash names both captions.
    void findsAClash()
    {
        QCOMPARE(accessKeyOf(u"Fees && &Charges"_s), QChar(u'C'));
        QCOMPARE(accessKeyOf(u"Fees && Charges"_s), QChar());
        QCOMPARE(accessKeyOf(u"Da&te order:"_s), QChar(u'T'));

        QWidget window;
        window.setObjectName(u"Window"_s);
        auto* card = new QLabel(u"&Card:"_s, &window);
        card->setObjectName(u"Label2"_s);
        auto* cancel = new QPushButton(u"&Cancel"_s, &window);
        cancel->setObjectName(u"CancelBtn"_s);
        auto* plain = new QLabel(u"&Carried over"_s, &window); // no buddy: shows an ampersand
        Q_UNUSED(plain);
        QCOMPARE(accessKeyClashes(&window), QStringList());
        card->setBuddy(cancel);
        QCOMPARE(accessKeyClashes(&window),
                 QStringList(u"'C' in Window: Label2 \"&Card:\", CancelBtn \"&Cancel\""_s));
    }

    void eachKeyOncePerWindow_data()
    {
        QTest::addColumn<MakeWindow>("make");
        const auto add = [](const char* name, MakeWindow make) {
            QTest::newRow(name) << std::move(make);
        };
        add("MainForm", [this] {
            return std::make_unique<MainForm>(book, fixture.messenger(), QString(), june15);
        });
        add("AddForm", [this] {
            return std::make_unique<AddForm>(book, history, fixture.messenger(), june15);
        });
        add("Add2Form", [this] { return std::make_unique<Add2Form>(fixture.messenger(), june15); });
        add("AccForm", [this] { return std::make_unique<AccForm>(fixture.messenger()); });
        add("BankForm", [] { return std::make_unique<BankForm>(); });
        add("CardAvForm",
            [this] { return std::make_unique<CardAvForm>(book, fixture.messenger()); });
        add("DateForm", [this] { return std::make_unique<DateForm>(fixture.messenger(), june15); });
        add("IntForm", [this] { return std::make_unique<IntForm>(fixture.messenger()); });
        add("NewForm", [this] { return std::make_unique<NewForm>(fixture.messenger()); });
        add("FormDialog", [] { return std::make_unique<FormDialog>(); });
        add("AboutForm", [] { return std::make_unique<AboutForm>(); });
        add("ImportForm", [this] { return std::make_unique<ImportForm>(fixture.messenger()); });
        add("ChartForm",
            [this] { return std::make_unique<ChartForm>(book, fixture.messenger(), june15); });
        add("DueForm", [this] { return std::make_unique<DueForm>(book, june15); });
        add("CreditUseForm", [this] { return std::make_unique<CreditUseForm>(book, june15); });
        add("CheckForm", [this] { return std::make_unique<CheckForm>(book, june15); });
        add("ExpiryForm", [this] { return std::make_unique<ExpiryForm>(book, june15); });
    }

    void eachKeyOncePerWindow()
    {
        QFETCH(MakeWindow, make);
        const std::unique_ptr<QWidget> window = make();
        const QStringList clashes = accessKeyClashes(window.get());
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u"; ")));
    }

private:
    FormWindowTest fixture;
    OpenBook book;
    BookHistory history{book};
};

QTEST_MAIN(AccessKeysTest)
#include "accesskeys_test.moc"
