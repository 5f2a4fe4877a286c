#include "forms/household/expiryform.h"

#include "book/editing/openbook.h"
#include "book/figures/household.h"
#include "platform/controls.h"

namespace varnet::forms {

ExpiryForm::ExpiryForm(const OpenBook& book, Clock today, QWidget* parent)
    : HouseholdForm(QStringLiteral("ExpiryForm"), QStringLiteral("Expiry"), book, std::move(today),
                    8400, {2600, 1300, 1300, 1000, 1500}, parent)
    , m_todayLabel(addTodayLabel())
{}

void ExpiryForm::showExpiry() { showView(); }

HouseholdView ExpiryForm::build()
{
    const QDate now = today();
    m_todayLabel->setText(todayIs(now) +
                          QStringLiteral(". Cards expiring within 60 days or expired:"));
    return expiry(book().book(), now);
}

} // namespace varnet::forms
