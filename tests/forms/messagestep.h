#pragma once

// Answering the message dialog in the window tests of forms/.

#include "forms/messages/messenger.h"
#include "platform/controls.h"
#include "platform/look.h"
#include "tests/support/modal.h"

#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>

namespace varnet::testing {

// The names among `names` of the controls of `dialog` that are shown.
inline QStringList visibleOf(const QWidget* dialog, const QStringList& names)
{
    QStringList visible;
    for (const QString& name : names) {
        if (const auto* control = dialog->findChild<QWidget*>(name);
            control && !control->isHidden())
            visible.append(name);
    }
    return visible;
}

// Arranges the answer to the next message: checks its text (the program's
// own, with its line feed + carriage return breaks) and its one picture
// ("QImage", "ExImage" or "InfoImage"), presses `button`, then runs
// `afterAnswer`, which arranges the window the answer opens next. That is
// arranged only once this one is hidden, so that it may be the message dialog
// again.
inline ModalStep answerMessage(const QString& text, const QString& picture, const QString& button,
                               std::function<void()> afterAnswer = {}, CallSite where = {})
{
    return whenModal(
        QStringLiteral("FormDialog"),
        [=](QWidget* dialog) {
            VARNET_FIND(platform::Label, label, dialog, QStringLiteral("MsgLabel"));
            QCOMPARE(label->text(), platform::withQtLineBreaks(text));
            QCOMPARE(visibleOf(dialog, {QStringLiteral("QImage"), QStringLiteral("ExImage"),
                                        QStringLiteral("InfoImage")}),
                     QStringList{picture});
            clickButton(dialog, button);
            if (afterAnswer)
                afterAnswer();
        },
        DefaultModalTimeoutMs, where);
}

// A question (question picture, Yes and No) answered Yes or No.
inline ModalStep answerQuestion(const QString& text, bool yes,
                                std::function<void()> afterAnswer = {}, CallSite where = {})
{
    return answerMessage(text, QStringLiteral("QImage"),
                         yes ? QStringLiteral("YesBtn") : QStringLiteral("NoBtn"),
                         std::move(afterAnswer), where);
}

} // namespace varnet::testing
