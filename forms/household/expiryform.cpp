#include "forms/household/expiryform.h"

#include "book/editing/openbook.h"
#include "book/figures/household.h"
#include "platform/controls.h"
#include "platform/twips.h"

namespace varnet::forms {

using namespace platform;

namespace {

constexpr int Width = 8400;

} // namespace

ExpiryForm::ExpiryForm(const OpenBook& book, Clock today, QWidget* parent)
    : HouseholdForm(QStringLiteral("ExpiryForm"), QStringLiteral("Expiry"), book, std::move(today),
                    Width, {2600, 1300, 1300, 1000, 1500}, parent)
{
    m_todayLabel = addControl<Label>(client(), QStringLiteral("TodayLabel"), Margin, TopRow + 60,
                                     Width - 2 * Margin, 300);
}

void ExpiryForm::showExpiry() { showView(); }

HouseholdView ExpiryForm::build()
{
    const QDate now = today();
    m_todayLabel->setText(QStringLiteral("Today is ") + longDay(now) +
                          QStringLiteral(". Cards expiring within 60 days or expired:"));
    return expiry(book().book(), now);
}

} // namespace varnet::forms
