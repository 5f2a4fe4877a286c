#include "forms/main/cardcommands.h"

#include "book/editing/openbook.h"
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "forms/cards/accform.h"
#include "forms/cards/bankform.h"
#include "forms/cards/cardavform.h"
#include "forms/history/bookhistory.h"
#include "forms/messages/messenger.h"

namespace varnet::forms {

CardCommands::CardCommands(OpenBook& book, BookHistory& history, Messenger& messenger,
                           QWidget* window)
    : m_book(book)
    , m_history(history)
    , m_messenger(messenger)
    , m_window(window)
{}

CardCommands::~CardCommands() = default;

CardAvForm& CardCommands::chooser()
{
    if (!m_chooser)
        m_chooser = std::make_unique<CardAvForm>(m_book, m_messenger, m_window);
    return *m_chooser;
}

AccForm& CardCommands::accForm()
{
    if (!m_accForm)
        m_accForm = std::make_unique<AccForm>(m_messenger, m_window);
    return *m_accForm;
}

BankForm& CardCommands::bankForm()
{
    if (!m_bankForm)
        m_bankForm = std::make_unique<BankForm>(m_window);
    return *m_bankForm;
}

std::optional<int> CardCommands::addCard()
{
    accForm().prepareNewCard();
    const std::optional<AccountData> account = accForm().askAccount();
    if (!account)
        return std::nullopt;
    bankForm().setInstitution(InstitutionData{});
    const std::optional<InstitutionData> institution = bankForm().askInstitution();
    if (!institution)
        return std::nullopt;
    if (!m_history.make(AddCard{cardOf(*account, *institution)}))
        return std::nullopt;
    return m_book.cardCount();
}

QString CardCommands::deleteQuestion(const CardRecord& card)
{
    QString line;
    switch (card.CardKind) {
    case KindDiscover:
    case KindAmericanExpress:
    case KindStore:
        line = fromAnsi(cardLabel(card, {}));
        break;
    default:
        line = QStringLiteral("     ") + fromAnsi(cardLabel(card, "    "));
        break;
    }
    return QStringLiteral("    Delete ?") + LineBreak + LineBreak + line;
}

CardCommands::Outcome CardCommands::deleteCard()
{
    const std::optional<int> card = chooser().chooseCard();
    if (!card)
        return {};
    Outcome outcome{*card, false};
    if (m_messenger.ask(deleteQuestion(m_book.book().Cards.at(*card))))
        outcome.changed = m_history.make(DeleteCard{*card});
    return outcome;
}

CardCommands::Outcome CardCommands::editAccount()
{
    const std::optional<int> card = chooser().chooseCard();
    if (!card)
        return {};
    Outcome outcome{*card, false};
    accForm().setAccount(accountOf(m_book.book().Cards.at(*card)));
    if (const std::optional<AccountData> account = accForm().askAccount())
        outcome.changed = m_history.make(SetAccountData{*card, *account});
    return outcome;
}

CardCommands::Outcome CardCommands::editInstitution()
{
    const std::optional<int> card = chooser().chooseCard();
    if (!card)
        return {};
    Outcome outcome{*card, false};
    bankForm().setInstitution(institutionOf(m_book.book().Cards.at(*card)));
    if (const std::optional<InstitutionData> institution = bankForm().askInstitution())
        outcome.changed = m_history.make(SetInstitutionData{*card, *institution});
    return outcome;
}

} // namespace varnet::forms
