// Every case here fails on purpose: CTest checks that each failure is
// reported, in time, and that no case hangs in a modal loop.

#include "platform/form.h"
#include "tests/support/modal.h"

#include <QTest>

using namespace varnet::testing;

class ModalProbe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { verifyNoPendingModalSteps(); }

    void windowNeverComes()
    {
        whenModal(
            QStringLiteral("FormDialog"), [](QWidget*) {}, 200);
        QTest::qWait(400);
    }

    void otherWindowComes()
    {
        varnet::platform::Form form(QStringLiteral("AccForm"));
        whenModal(
            QStringLiteral("FormDialog"), [](QWidget*) {}, 2000);
        form.showModal();
    }

    void stepFails()
    {
        varnet::platform::Form form(QStringLiteral("AccForm"));
        whenModal(
            QStringLiteral("AccForm"), [](QWidget*) { QVERIFY(false); }, 2000);
        form.showModal();
    }

    void testEndsBeforeTheWindowComes()
    {
        whenModal(QStringLiteral("FormDialog"), [](QWidget*) {});
    }
};

QTEST_MAIN(ModalProbe)
#include "modal_probe.moc"
