#include "forms/messages/futuremonth.h"

#include "forms/messages/messenger.h"

namespace varnet::forms {

QString futureMonthMessage()
{
    return LineBreak + QStringLiteral("Cannot display 'Monthly Statement' for future months");
}

QString mainWindowFutureMonthMessage(int informationIndent)
{
    return QStringLiteral("      Cannot display") + LineBreak + LineBreak +
           QString(informationIndent, QLatin1Char(' ')) + QStringLiteral("information") +
           LineBreak + LineBreak + QStringLiteral("      for future months.");
}

} // namespace varnet::forms
