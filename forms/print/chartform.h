#pragma once

// Household > Chart of the Year: one card's year as a chart. For each month
// its payments, purchases and advances stand as three bars (the yearly table's
// figures) and the balance of its statement (the month's first balance record)
// as a point of a line; a month without a statement leaves a gap in the line.
//
// The window has its own card and year lists and only reads the book. Pointing
// at a bar or a point of the line shows its amount as the grid shows amounts;
// with the focus on the chart, the arrow keys step through the months and the
// line under the chart names each month's four figures. Save As writes the
// chart as a PNG picture or an SVG drawing.
//
//   chartForm.setChart(card, year);   // the main window's card and year
//   chartForm.showModal();

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/figures/yearchart.h"
#endif
#include "platform/form.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>

class QBarCategoryAxis;
class QBarSet;
class QChart;
class QChartView;
class QPushButton;
class QValueAxis;

namespace varnet {
class OpenBook;
} // namespace varnet

namespace varnet::platform {
class ComboList;
class Label;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

class ChartForm : public platform::Form {
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;

    ChartForm(const OpenBook& book, Messenger& messenger, Clock today, QWidget* parent = nullptr);
    ~ChartForm() override;

    // Fills the card list from the book and the year list from today, chooses
    // card `card` (the first when there is no such card) and `year` (the
    // nearest the list offers), and draws the chart.
    void setChart(int card, int year);

    int card() const;
    int year() const;
    QChart* chart() const { return m_chart; }

    // The texts shown when pointing at a month's bar of `set` (0 payments,
    // 1 purchases, 2 advances) or at its point of the balance line.
    QString barText(int set, int month) const;
    QString balanceText(int month) const;

protected:
    void onLoad() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choiceChanged();
    void draw();
    void pointAt(const QString& text);
    void stepMonth(int key);
    void showMonth(int month);
    void saveChart();

    const OpenBook& m_book;
    Messenger& m_messenger;
    Clock m_today;
    int m_firstYear = 0;
    bool m_settingLists = false;
    std::array<ChartMonth, 12> m_figures{};
    std::array<QBarSet*, 3> m_sets{};
    int m_month = -1; // the month the arrow keys chose, -1 for none

    QString m_saveFolder;
    int m_saveType = 0;

    platform::ComboList* m_cardList;
    platform::ComboList* m_yearList;
    QChartView* m_view;
    QChart* m_chart;
    QBarCategoryAxis* m_months;
    QValueAxis* m_amounts;
    platform::Label* m_amountLabel;
    QPushButton* m_saveBtn;
    QPushButton* m_closeBtn;
};

} // namespace varnet::forms
