#pragma once

// The program's pictures, compiled in from resources/ (SVG, so they stay sharp
// at every scale). Load them with QIcon(path) or Image::setPicture(path).

#include <QString>

namespace varnet::platform::pictures {

// The message dialog's pictures: tall, drawn for boxes of about 2 : 5.
inline const QString Question = QStringLiteral(":/pictures/question.svg");
inline const QString Exclamation = QStringLiteral(":/pictures/exclamation.svg");
inline const QString Information = QStringLiteral(":/pictures/information.svg");

// The program icon: a credit card.
inline const QString ProgramIcon = QStringLiteral(":/icons/varnet.svg");

// The About box's picture of four credit cards, 222 x 120.
inline const QString CreditCards = QStringLiteral(":/pictures/creditcards.svg");

// The main window's tool strip, 32 x 32.
inline const QString NewBook = QStringLiteral(":/icons/newbook.svg");
inline const QString OpenBook = QStringLiteral(":/icons/open.svg");
inline const QString SaveBook = QStringLiteral(":/icons/save.svg");
inline const QString Statement = QStringLiteral(":/icons/statement.svg");
inline const QString Exit = QStringLiteral(":/icons/exit.svg");

// The monthly statement window's buttons, 32 x 32.
inline const QString Payment = QStringLiteral(":/icons/payment.svg");
inline const QString Purchase = QStringLiteral(":/icons/purchase.svg");
inline const QString Advance = QStringLiteral(":/icons/advance.svg");

} // namespace varnet::platform::pictures
