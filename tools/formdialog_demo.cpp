// Shows the message dialog, or a few controls of the platform layer laid out
// like the main window's tool strip, for a look at them (screenshots at
// several scales).
//
//   formdialog_demo [question | notice | long | gallery]

#include "forms/messages/futuremonth.h"
#include "forms/messages/messenger.h"
#include "platform/platform.h"
#include "varnet/version.h"

#include <QApplication>
#include <QPushButton>

using namespace varnet;
using namespace varnet::platform;

namespace {

// The line break of the messages below; two in a row leave an empty line between the texts.
const QString Lf = QStringLiteral("\n\r");

// A window with one of each control, laid out like the main window's tool strip.
void showGallery()
{
    auto* form = new Form(QStringLiteral("MainForm"), Form::Kind::MainWindow);
    form->setWindowTitle(ProgramTitle);
    form->setWindowIcon(QIcon(pictures::ProgramIcon));
    form->setFont(uiFont(9.75));
    QMenu* file = addMenu(form->menuBar(), QStringLiteral("MenuFile"), QStringLiteral("&File"));
    addItem(file, QStringLiteral("NewItem"), QStringLiteral("&New..."));
    addMenu(form->menuBar(), QStringLiteral("MenuCC"), QStringLiteral("&Credit Card"));
    addMenu(form->menuBar(), QStringLiteral("MenuHelp"), QStringLiteral("&Help"));
    form->setClientSizeTwips(9990, 5700);
    setBackColor(form, colorFromBgr(WindowGrey));

    auto* strip =
        addControl<QWidget>(form->client(), QStringLiteral("Picture1"), 90, 45, 9825, 855);
    setBackColor(strip, colorFromBgr(PanelGrey));
    struct Tool {
        int left;
        quint32 color;
        QString icon;
        QString description;
    };
    const Tool tools[] = {
        {90, 0x0000FFFF, pictures::NewBook, QStringLiteral("New card book")},
        {750, 0x000000FF, pictures::OpenBook, QStringLiteral("Open a card book")},
        {1410, 0x0000FF00, pictures::SaveBook, QStringLiteral("Save the card book")},
        {2400, 0x00FF0000, pictures::Statement, QStringLiteral("Monthly statement")},
        {3330, ButtonFace, pictures::Exit, QStringLiteral("Exit")},
    };
    for (const Tool& tool : tools) {
        auto* button =
            addControl<PictureButton>(strip, QStringLiteral("Picture"), tool.left, 105, 555, 615);
        button->setBackColor(colorFromBgr(tool.color));
        button->setIcon(QIcon(tool.icon));
        button->setDescription(tool.description);
        ButtonEdges edges{new Line(strip), new Line(strip), new Line(strip), new Line(strip)};
        const int right = tool.left + 555 + 15;
        const int left = tool.left - 15;
        edges.left->setPoints(left, 90, left, 720);
        edges.top->setPoints(left, 90, right - 15, 90);
        edges.right->setPoints(right, 90, right, 705);
        edges.bottom->setPoints(tool.left, 735, right, 735);
        for (Line* line : {edges.left, edges.top, edges.right, edges.bottom})
            line->setThickness(2);
        edges.showRaised();
        edges.follow(button);
    }
    auto* views = addControl<ComboList>(strip, QStringLiteral("lstDisp"), 4245, 15, 3330, 360);
    views->addItems({QStringLiteral("Monthly Statement"), QStringLiteral("Yearly Data")});
    views->setListIndex(0);
    views->setFont(uiFont(9.75));
    setForeColor(views, colorFromBgr(0x00FF0000));
    auto* months = addControl<ComboList>(strip, QStringLiteral("lstMonth"), 7920, 30, 1560, 360);
    months->addItems({QStringLiteral("January"), QStringLiteral("February")});
    months->setListIndex(1);
    setForeColor(months, colorFromBgr(0x000000FF));

    auto* grid = addControl<Grid>(form->client(), QStringLiteral("Grid"), 90, 990, 9825, 4215);
    grid->setCols(7);
    grid->setRows(2);
    const QStringList headings = {QStringLiteral("Credit Cards"),    QStringLiteral("Payments"),
                                  QStringLiteral("Purchases"),       QStringLiteral("Advances"),
                                  QStringLiteral("Interest Paid"),   QStringLiteral("Balance"),
                                  QStringLiteral("Credit Available")};
    const int widths[] = {2700, 1200, 1200, 1200, 1000, 1050, 1100};
    for (int col = 0; col < 7; ++col) {
        grid->setCellText(0, col, headings[col]);
        grid->setColWidth(col, widths[col]);
        grid->setHeadingAlignment(col, Qt::AlignHCenter);
        if (col > 0)
            grid->setColAlignment(col, Qt::AlignHCenter);
    }
    grid->setRowHeight(0, 500);
    grid->setRowHeight(1, 50);
    grid->appendRow(u"First Bank  Visa\t120.00\t1,234.50\t.00\t12.40\t1,500.00\t3,500.00");
    grid->appendRow(u"Discover\t50.00\t80.25\t20.00\t3.10\t410.00\t1,590.00");
    grid->removeRow(1);

    auto* totals = new Grid(form->client(), 0);
    totals->setObjectName(QStringLiteral("gridTotals"));
    placeTwips(totals, 105, 5310, 9795, 285);
    totals->setCols(7);
    totals->setScrollBarsShown(false);
    for (int col = 0; col < 7; ++col)
        totals->setColWidth(col, widths[col]);
    totals->appendRow(u"Totals\t170\t1314.75\t20\t15.5\t1910\t5090");
    totals->removeRow(0);
    totals->setRowHeight(0, 500);

    centerForm(form);
    form->showModeless();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("question");
    forms::Messenger messenger;
    if (mode == u"gallery") {
        showGallery();
        return QApplication::exec();
    }
    if (mode == u"notice") {
        messenger.tell(forms::mainWindowFutureMonthMessage(forms::MonthListInformationIndent),
                       forms::Picture::Exclamation);
    } else if (mode == u"long") {
        messenger.tell(QStringLiteral("Payment, Advance, and Purchase icons are disabled while "
                                      "'Editing' and 'Deleting'") +
                           Lf + Lf + QStringLiteral("Double click on items to Edit or Delete."),
                       forms::Picture::Information);
    } else {
        messenger.ask(QStringLiteral("    Save ") + Lf + Lf + QStringLiteral("     BOOK1.VNT") +
                      Lf + Lf + QStringLiteral("     before closing it?"));
    }
    return 0;
}
