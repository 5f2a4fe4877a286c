#include "forms/print/chartform.h"

#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/file/savefile.h"
#include "book/records/ansi.h"
#include "book/records/format.h"
#include "forms/messages/savequestion.h"
#include "platform/controls.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QSvgGenerator>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>

namespace varnet::forms {

using namespace platform;

namespace {

constexpr int Width = 11250;
constexpr int Height = 7200;
constexpr int Margin = 120;
constexpr int TopRow = 150;
constexpr int ChartTop = 660;
constexpr int ChartHeight = 5580;
constexpr int BottomRow = 6390;
constexpr int ButtonWidth = 1500;
constexpr int ButtonHeight = 420;

constexpr std::string_view AmountPattern = "##,##0.00";

const QString Hint = QStringLiteral(
    "Point at a bar or at the line to see its amount, or put the focus on the chart and step "
    "through the months with the arrow keys.");
const QString SaveFilter = QStringLiteral("PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg");

struct Bar {
    const char16_t* name;
    quint32 color; // &H00BBGGRR&
    Figure ChartMonth::*figure;
};
constexpr std::array<Bar, 3> Bars = {{
    {u"Payments", 0x00327D2E, &ChartMonth::Payments},
    {u"Purchases", 0x00C06515, &ChartMonth::Purchases},
    {u"Advances", 0x00006CEF, &ChartMonth::Advances},
}};
const QString BalanceName = QStringLiteral("Statement balance");
constexpr quint32 BalanceColor = 0x00282EC6;

QString amountText(Currency value) { return fromAnsi(formatNumber(value, AmountPattern)); }
QString amountText(Figure value) { return fromAnsi(formatNumber(value, AmountPattern)); }

double valueOf(Currency value) { return double(value.raw()) / 10000.0; }
// A figure that overflowed draws no bar; its texts say "overflow".
double valueOf(Figure value) { return value.overflowed() ? 0.0 : valueOf(value.amount()); }

QString monthText(int month) { return fromAnsi(monthName(month)); }

} // namespace

ChartForm::ChartForm(const OpenBook& book, Messenger& messenger, Clock today, QWidget* parent)
    : Form(QStringLiteral("ChartForm"), Kind::Dialog, parent)
    , m_book(book)
    , m_messenger(messenger)
    , m_today(today ? std::move(today) : Clock([] { return QDate::currentDate(); }))
{
    setWindowTitle(QStringLiteral("Chart of the Year"));
    setClientSizeTwips(Width, Height);
    setBackColor(client(), colorFromBgr(PanelGrey));
    setFont(uiFont(9.75));

    auto* cardLabel =
        addControl<Label>(client(), QStringLiteral("CardLabel"), Margin, TopRow + 60, 700, 300);
    cardLabel->setText(QStringLiteral("&Card:"));
    m_cardList = addControl<ComboList>(client(), QStringLiteral("lstCard"), 840, TopRow, 3330, 360);
    setForeColor(m_cardList, colorFromBgr(CardBlue));
    cardLabel->setBuddy(m_cardList);
    auto* yearLabel =
        addControl<Label>(client(), QStringLiteral("YearLabel"), 4500, TopRow + 60, 600, 300);
    yearLabel->setText(QStringLiteral("&Year:"));
    m_yearList = addControl<ComboList>(client(), QStringLiteral("lstYear"), 5160, TopRow, 975, 360);
    setForeColor(m_yearList, colorFromBgr(DateRed));
    yearLabel->setBuddy(m_yearList);

    m_chart = new QChart;
    m_chart->setTitleFont([] {
        QFont font = uiFont(11);
        font.setBold(true);
        return font;
    }());
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->legend()->setFont(uiFont(9));
    // Amounts on the axis with grouping, as the grid writes them.
    m_chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_chart->setLocalizeNumbers(true);
    m_months = new QBarCategoryAxis(m_chart);
    for (int m = 1; m <= 12; ++m)
        m_months->append(monthText(m).left(3));
    m_months->setLabelsFont(uiFont(9));
    m_amounts = new QValueAxis(m_chart);
    m_amounts->setLabelFormat(QStringLiteral("%.0f"));
    m_amounts->setLabelsFont(uiFont(9));
    m_chart->addAxis(m_months, Qt::AlignBottom);
    m_chart->addAxis(m_amounts, Qt::AlignLeft);

    m_view = new QChartView(m_chart, client());
    m_view->setObjectName(QStringLiteral("ChartView"));
    placeTwips(m_view, Margin, ChartTop, Width - 2 * Margin, ChartHeight);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setAccessibleName(QStringLiteral("Chart of the year"));
    m_view->installEventFilter(this);

    m_amountLabel = addControl<Label>(client(), QStringLiteral("lblAmount"), Margin, BottomRow,
                                      Width - 4 * Margin - 2 * ButtonWidth, Height - BottomRow);
    m_amountLabel->setText(Hint);

    m_saveBtn = addControl<QPushButton>(client(), QStringLiteral("SaveBtn"),
                                        Width - 2 * Margin - 2 * ButtonWidth, BottomRow + 60,
                                        ButtonWidth, ButtonHeight);
    m_saveBtn->setText(QStringLiteral("&Save As..."));
    m_closeBtn =
        addControl<QPushButton>(client(), QStringLiteral("CloseBtn"), Width - Margin - ButtonWidth,
                                BottomRow + 60, ButtonWidth, ButtonHeight);
    m_closeBtn->setText(QStringLiteral("Cl&ose"));
    m_closeBtn->setDefault(true);
    setCancelButton(m_closeBtn);

    setTabOrder(m_cardList, m_yearList);
    setTabOrder(m_yearList, m_view);
    setTabOrder(m_view, m_saveBtn);
    setTabOrder(m_saveBtn, m_closeBtn);

    connect(m_cardList, &ComboList::selected, this, &ChartForm::choiceChanged);
    connect(m_yearList, &ComboList::selected, this, &ChartForm::choiceChanged);
    connect(m_saveBtn, &QPushButton::clicked, this, &ChartForm::saveChart);
    connect(m_closeBtn, &QPushButton::clicked, this, &ChartForm::accept);
    // The chart shows the book as it stands, also after a change while it is up.
    connect(&m_book.notifier(), &BookNotifier::changed, this, [this](const BookChange& change) {
        if (!isVisible())
            return;
        if (change.tables & BookChange::Cards)
            setChart(card(), year());
        else if (change.concerns(card()))
            draw();
    });
}

ChartForm::~ChartForm() = default;

void ChartForm::onLoad() { centerForm(this); }

// Qt Charts 6.4 at times leaves a line without its last segment when the line
// was laid out before the window first showed and settled its size; laying the
// lines out again once the window is up draws them whole.
void ChartForm::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    QTimer::singleShot(0, this, [this] {
        for (QAbstractSeries* series : m_chart->series())
            if (auto* line = qobject_cast<QLineSeries*>(series))
                line->replace(line->points());
    });
}

void ChartForm::setChart(int card, int year)
{
    m_settingLists = true;
    m_cardList->clear();
    for (const CardRecord& record : m_book.book().Cards)
        m_cardList->addItem(fromAnsi(cardLabel(record, " - ")));
    m_cardList->setListIndex(m_book.hasCard(card) ? card - 1 : (m_book.cardCount() > 0 ? 0 : -1));
    const int thisYear = m_today().year();
    m_firstYear = thisYear - YearsBack;
    fillYearList(m_yearList, m_firstYear, thisYear, year);
    m_settingLists = false;
    m_month = -1;
    draw();
}

int ChartForm::card() const { return m_cardList->listIndex() + 1; }

int ChartForm::year() const { return m_firstYear + std::max(m_yearList->listIndex(), 0); }

void ChartForm::choiceChanged()
{
    if (m_settingLists)
        return;
    m_month = -1;
    draw();
}

QString ChartForm::barText(int set, int month) const
{
    const Bar& bar = Bars[std::size_t(set)];
    return QString::fromUtf16(bar.name) + QStringLiteral(", ") + monthText(month + 1) +
           QLatin1Char(' ') + QString::number(year()) + QStringLiteral(": ") +
           amountText(m_figures[std::size_t(month)].*bar.figure);
}

QString ChartForm::balanceText(int month) const
{
    const ChartMonth& figures = m_figures[std::size_t(month)];
    return BalanceName + QStringLiteral(", ") + monthText(month + 1) + QLatin1Char(' ') +
           QString::number(year()) + QStringLiteral(": ") +
           (figures.Balance ? amountText(*figures.Balance) : QStringLiteral("no statement"));
}

void ChartForm::draw()
{
    const int card = this->card();
    m_figures = yearChart(m_book.book(), m_book.figureIndex(), year(), card);
    m_chart->removeAllSeries();
    m_amountLabel->setText(Hint);

    // One line for each run of months with a statement, so that a month
    // without one is a gap.
    QList<QList<QPointF>> runs(1);
    double lowest = 0;
    double highest = 0;
    for (std::size_t m = 0; m < m_figures.size(); ++m) {
        for (const Bar& bar : Bars) {
            lowest = std::min(lowest, valueOf(m_figures[m].*bar.figure));
            highest = std::max(highest, valueOf(m_figures[m].*bar.figure));
        }
        if (!m_figures[m].Balance) {
            if (!runs.last().isEmpty())
                runs.append(QList<QPointF>());
            continue;
        }
        const double balance = valueOf(*m_figures[m].Balance);
        runs.last().append(QPointF(double(m), balance));
        lowest = std::min(lowest, balance);
        highest = std::max(highest, balance);
    }
    if (runs.size() > 1 && runs.last().isEmpty())
        runs.removeLast();

    if (highest - lowest < 1)
        highest = lowest + 100;
    m_amounts->setRange(lowest, highest);
    m_amounts->applyNiceNumbers();

    auto* bars = new QBarSeries;
    for (std::size_t s = 0; s < Bars.size(); ++s) {
        auto* set = new QBarSet(QString::fromUtf16(Bars[s].name));
        const QColor color = colorFromBgr(Bars[s].color);
        set->setColor(color);
        set->setBorderColor(color.darker(130));
        set->setSelectedColor(color.lighter(150));
        for (const ChartMonth& month : m_figures)
            set->append(valueOf(month.*Bars[s].figure));
        bars->append(set);
        m_sets[s] = set;
        connect(set, &QBarSet::hovered, this, [this, s](bool status, int index) {
            pointAt(status && index >= 0 && index < 12 ? barText(int(s), index) : QString());
        });
    }
    m_chart->addSeries(bars);
    bars->attachAxis(m_months);
    bars->attachAxis(m_amounts);

    QPen pen(colorFromBgr(BalanceColor));
    pen.setWidthF(2.5);
    for (qsizetype r = 0; r < runs.size(); ++r) {
        auto* line = new QLineSeries;
        line->setName(BalanceName);
        line->setPen(pen);
        line->setPointsVisible(true);
        line->replace(runs[r]);
        m_chart->addSeries(line);
        line->attachAxis(m_months);
        line->attachAxis(m_amounts);
        // The legend names the line once, however many runs it has.
        if (r > 0) {
            for (QLegendMarker* marker : m_chart->legend()->markers(line))
                marker->setVisible(false);
        }
        connect(line, &QLineSeries::hovered, this, [this](const QPointF& point, bool state) {
            const int month = std::clamp(int(std::lround(point.x())), 0, 11);
            pointAt(state ? balanceText(month) : QString());
        });
    }

    const QString title = m_book.hasCard(card)
                              ? fromAnsi(cardLabel(m_book.book().Cards.at(card), " - ")) +
                                    QStringLiteral(", ") + QString::number(year())
                              : QString::number(year());
    m_chart->setTitle(title);
    m_view->setAccessibleDescription(QStringLiteral("Payments, purchases, advances and the "
                                                    "statement balance of each month: ") +
                                     title);
    if (m_month >= 0)
        showMonth(m_month);
}

void ChartForm::pointAt(const QString& text)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
        if (m_month >= 0)
            showMonth(m_month);
        else
            m_amountLabel->setText(Hint);
        return;
    }
    m_amountLabel->setText(text);
    QToolTip::showText(QCursor::pos(), text, m_view);
}

void ChartForm::showMonth(int month)
{
    m_month = month;
    for (QBarSet* set : m_sets) {
        set->deselectAllBars();
        set->selectBar(month);
    }
    const ChartMonth& figures = m_figures[std::size_t(month)];
    m_amountLabel->setText(
        monthText(month + 1) + QLatin1Char(' ') + QString::number(year()) +
        QStringLiteral(": payments ") + amountText(figures.Payments) +
        QStringLiteral(", purchases ") + amountText(figures.Purchases) +
        QStringLiteral(", advances ") + amountText(figures.Advances) +
        QStringLiteral(", statement balance ") +
        (figures.Balance ? amountText(*figures.Balance) : QStringLiteral("none")) +
        QLatin1Char('.'));
}

void ChartForm::stepMonth(int key)
{
    int month = m_month;
    switch (key) {
    case Qt::Key_Left:
        month = month < 0 ? 11 : std::max(month - 1, 0);
        break;
    case Qt::Key_Right:
        month = month < 0 ? 0 : std::min(month + 1, 11);
        break;
    case Qt::Key_Home:
        month = 0;
        break;
    case Qt::Key_End:
        month = 11;
        break;
    default:
        return;
    }
    showMonth(month);
}

bool ChartForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
            key == Qt::Key_End) {
            stepMonth(key);
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void ChartForm::saveChart()
{
    const QString book = QFileInfo(fromAnsi(m_book.title())).completeBaseName();
    const QString name = (book.isEmpty() ? QStringLiteral("Varnet") : book) +
                         QStringLiteral(" - Chart of the Year - card ") + QString::number(card()) +
                         QStringLiteral(" - ") + QString::number(year());
    if (m_saveFolder.isEmpty()) {
        const QFileInfo bookFile(decodeBookPath(m_book.path()));
        m_saveFolder = m_book.path().empty() ? QDir::currentPath() : bookFile.absolutePath();
    }
    platform::SaveRequest request;
    request.name = QStringLiteral("ChartSaveDialog");
    request.caption = QStringLiteral("Save Chart As");
    request.filter = SaveFilter;
    request.suggested = QDir(m_saveFolder).filePath(name);
    request.type = m_saveType;
    const std::optional<platform::SaveChoice> chosen = askFileToWrite(m_messenger, this, request);
    if (!chosen)
        return;
    m_saveFolder = QFileInfo(chosen->path).absolutePath();
    m_saveType = chosen->type;

    // The picture shows the chart, not the month the arrow keys chose.
    for (QBarSet* set : m_sets)
        set->deselectAllBars();
    const QSize size = m_view->viewport()->size();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (chosen->type == 1) {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(size);
            svg.setViewBox(QRect(QPoint(0, 0), size));
            svg.setTitle(QStringLiteral("Chart of the Year"));
            svg.setDescription(m_chart->title());
            QPainter painter(&svg);
            m_view->render(&painter);
        } else {
            // Twice the screen's pixels, so that the picture stays sharp when
            // printed or enlarged.
            constexpr qreal Ratio = 2;
            QImage image(size * Ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(Ratio);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                m_view->render(&painter);
            }
            image.save(&buffer, "PNG");
        }
    }
    if (m_month >= 0)
        showMonth(m_month);
    const Status saved =
        bytes.isEmpty()
            ? Status::failure(QStringLiteral("The picture could not be drawn."))
            : saveFileBytes(chosen->path, bytes, exportReaders(decodeBookPath(m_book.path())));
    if (!saved)
        tellNotWritten(m_messenger, QStringLiteral("The chart"), chosen->path, saved.error());
}

} // namespace varnet::forms
