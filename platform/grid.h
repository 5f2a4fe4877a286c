#pragma once

// The grid control: a table of texts with one fixed heading row (row 0) that
// stays at the top while the rows below scroll, or with none (a totals line).
//
// Rows and columns are counted as the windows count them: with a heading,
// row 0 is the heading and the data rows are 1 .. rows() - 1; cellText(0, c)
// reads a heading back. Every text reads back exactly as it was put in. The
// user can look and scroll, not edit. Widths and heights are in twips.
//
//   grid->setRows(2);                       // the heading row and one row
//   grid->setCols(4);
//   grid->setCellText(0, 0, u"Amount"_s);
//   grid->appendRow(u"1.00\tCheck\tMail"_s); // fewer cells leave the rest empty
//   grid->removeRow(1);                     // later rows move up
//
// Rows that setRows() adds are empty; rows it keeps keep their texts, row
// heights and alignment settings stay with their rows and columns.
//
// A data row can stand out (a background colour, bold text) and a cell can
// draw a bar behind its text, as long as a part of the cell as a value is of
// its whole (0.4 fills two fifths); both stay with their row when rows above
// are removed:
//
//   grid->setRowBackColor(3, QColor(0xF4, 0xC7, 0xC3));
//   grid->setCellBar(3, 4, 0.905, QColor(0xE0, 0x70, 0x70));
//
// A data cell can carry a note: its text is then drawn in a muted grey (still
// readable on the grid's white) and the note shows on its tooltip and is its
// accessible description, so that the grey never says something alone:
//
//   grid->setCellNote(2, 5, u"No statement entered for May 2026"_s);
//
// Double clicking a data row reports it (rowActivated); with
// setActivatesRows(true), so does Enter or Return on the current row, which
// then is the grid's rather than the window's default button.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <optional>

class QTableView;

namespace varnet::platform {

class GridModel;

class Grid : public QWidget {
    Q_OBJECT

public:
    // `fixedRows` is 1 for a grid with a heading row, 0 for one without.
    explicit Grid(QWidget* parent = nullptr, int fixedRows = 1);
    ~Grid() override;

    int fixedRows() const;
    // 1: row 0 is the heading; 0: every row is a data row (the totals line).
    void setFixedRows(int fixedRows);

    // Number of rows including the heading row; never fewer than fixedRows().
    int rows() const;
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);

    // Texts outside the grid read as empty; writing them does nothing.
    QString cellText(int row, int col) const;
    void setCellText(int row, int col, const QString& text);

    // Appends a row filled from column 0 with the texts between tab
    // characters; missing cells stay empty and cells beyond the last column
    // are dropped.
    void appendRow(QStringView tabSeparated);
    // Removes a data row; the heading row cannot be removed (returns false).
    bool removeRow(int row);

    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);

    // Horizontal alignment of a column's data cells and of its heading cell
    // (left unless set); texts are centred vertically.
    void setColAlignment(int col, Qt::Alignment alignment);
    void setHeadingAlignment(int col, Qt::Alignment alignment);
    Qt::Alignment colAlignment(int col) const;
    Qt::Alignment headingAlignment(int col) const;

    // How a data row stands out; an invalid colour is the grid's own
    // background. Rows that setRows() or appendRow() add stand out in no way.
    void setRowBackColor(int row, const QColor& color);
    QColor rowBackColor(int row) const;
    void setRowBold(int row, bool bold);
    bool rowBold(int row) const;

    // A bar behind a data cell's text, filled from the left over `fraction` of
    // the cell (clamped to 0 .. 1) in `color`, inside a frame of the whole
    // cell. clearCellBar() takes it away.
    struct CellBar {
        qreal fraction = 0;
        QColor color;

        friend bool operator==(const CellBar&, const CellBar&) = default;
    };
    void setCellBar(int row, int col, qreal fraction, const QColor& color);
    void clearCellBar(int row, int col);
    std::optional<CellBar> cellBar(int row, int col) const;

    // A note on a data cell (see above); an empty note takes it away.
    void setCellNote(int row, int col, const QString& note);
    QString cellNote(int row, int col) const;
    // The colour a noted cell's text is drawn in.
    static QColor notedTextColor();

    // The data row that has the keyboard focus, -1 for none. Setting it
    // leaves no row selected, so that a row's colour stays in sight; the arrow
    // keys select from there.
    int currentRow() const;
    void setCurrentRow(int row);

    // Enter and Return on the current row report it through rowActivated.
    void setActivatesRows(bool on);

    // Scroll bars appear when the rows or columns do not fit (the default) or
    // never. Without scroll bars a row is drawn no taller than the grid, so
    // that its text, centred in the row, stays in sight.
    void setScrollBarsShown(bool shown);

    QTableView* view() const { return m_view; }

Q_SIGNALS:
    // A data row was double clicked, or Enter was pressed on it.
    void rowActivated(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyRowHeight(int row);
    void applyDefaultRowHeight();

    GridModel* m_model;
    QTableView* m_view;
    QList<int> m_rowHeights; // twips per row; 0 = the default height
    QList<int> m_colWidths;  // twips per column; 0 = the default width
    bool m_scrollBarsShown = true;
    bool m_activatesRows = false;
};

} // namespace varnet::platform
