#include "platform/grid.h"

#include "platform/twips.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varnet::platform {

namespace {

// What the delegate reads beside the text.
constexpr int BoldRole = Qt::UserRole + 1;
constexpr int BarRole = Qt::UserRole + 2;      // the part of the cell its bar fills
constexpr int BarColorRole = Qt::UserRole + 3; // the bar's colour

// A mid grey that still reads on white (a contrast of 5 to 1), at any scale.
const QColor NotedText(0x6E, 0x6E, 0x6E);

} // namespace

// How a row stands out; kept beside the row's texts so that it moves with them.
struct RowLook {
    QColor back;
    bool bold = false;
    QHash<int, Grid::CellBar> bars; // by column
    QHash<int, QString> notes;      // by column
};

// Holds every row of the grid, the heading row included; the view sees the
// heading row as its horizontal header and the other rows as its rows.
class GridModel : public QAbstractTableModel {
public:
    GridModel(int fixedRows, QObject* parent)
        : QAbstractTableModel(parent)
        , m_fixed(fixedRows)
    {
        // One empty data row below the heading to start with. The rows must exist before
        // setCols(2), which gives them their two cells.
        m_rows.resize(m_fixed + 1);
        m_looks.resize(m_rows.size());
        setCols(2);
    }

    int fixed() const { return m_fixed; }
    void setFixed(int fixed)
    {
        // A reset, because moving the boundary renumbers the view's rows. With rows A, B, C and
        // m_fixed going from 0 to 1, A becomes the heading and the view is left with B and C.
        beginResetModel();
        m_fixed = fixed;
        // Reached when a grid without rows gets a heading: an empty row is made for it, since
        // headerData() reads m_rows[0].
        if (allRows() < m_fixed)
            m_rows.resize(m_fixed, emptyRow());
        m_looks.resize(m_rows.size());
        endResetModel();
    }
    int allRows() const { return int(m_rows.size()); }
    int cols() const { return m_cols; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no rows below a cell, so a valid parent gets 0; columnCount() does the same.
        return parent.isValid() ? 0 : allRows() - m_fixed;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_cols;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_rows[index.row() + m_fixed][index.column()];
        if (role == Qt::TextAlignmentRole)
            return int(m_dataAlignment[index.column()] | Qt::AlignVCenter);
        const RowLook& look = m_looks[index.row() + m_fixed];
        if (role == Qt::BackgroundRole && look.back.isValid())
            return QBrush(look.back);
        if (role == BoldRole && look.bold)
            return true;
        if (role == Qt::ForegroundRole || role == Qt::ToolTipRole ||
            role == Qt::AccessibleDescriptionRole) {
            const auto note = look.notes.constFind(index.column());
            if (note == look.notes.cend())
                return {};
            return role == Qt::ForegroundRole ? QVariant(QBrush(NotedText)) : QVariant(*note);
        }
        if (role == BarRole || role == BarColorRole) {
            const auto bar = look.bars.constFind(index.column());
            if (bar != look.bars.cend())
                return role == BarRole ? QVariant(bar->fraction) : QVariant(bar->color);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || m_fixed == 0 || section < 0 || section >= m_cols)
            return {};
        if (role == Qt::DisplayRole)
            return m_rows[0][section];
        // The wrap flag lets a long heading run over several lines, while the data cells have word
        // wrap switched off in the view.
        if (role == Qt::TextAlignmentRole)
            return int(m_headingAlignment[section] | Qt::AlignVCenter | Qt::TextWordWrap);
        return {};
    }

    QString text(int row, int col) const
    {
        // Cells outside the grid read as empty, and setText() ignores them, so callers need no
        // range check.
        if (row < 0 || row >= allRows() || col < 0 || col >= m_cols)
            return {};
        return m_rows[row][col];
    }

    void setText(int row, int col, const QString& text)
    {
        if (row < 0 || row >= allRows() || col < 0 || col >= m_cols)
            return;
        m_rows[row][col] = text;
        // The heading belongs to the view's header, which is told of changes by a signal of its
        // own. For a data row the index is shifted: grid row 3 with one fixed row is model row 2.
        if (row < m_fixed) {
            Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
        } else {
            const QModelIndex cell = index(row - m_fixed, col);
            Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
        }
    }

    void setRows(int rows)
    {
        // The heading row cannot be removed this way: with one fixed row, asking for 0 rows leaves
        // 1.
        rows = std::max(rows, m_fixed);
        if (rows > allRows()) {
            // The range is in the view's numbering and inclusive. Growing from 2 to 5 rows with
            // one fixed row announces rows 1 to 3, three new ones; shrinking back from 5 to 2
            // announces the same range for removal.
            beginInsertRows({}, allRows() - m_fixed, rows - m_fixed - 1);
            m_rows.resize(rows, emptyRow());
            m_looks.resize(rows);
            endInsertRows();
        } else if (rows < allRows()) {
            beginRemoveRows({}, rows - m_fixed, allRows() - m_fixed - 1);
            m_rows.resize(rows);
            m_looks.resize(rows);
            endRemoveRows();
        }
    }

    void setCols(int cols)
    {
        // A negative count is treated as 0. An unchanged count returns further down before
        // anything is announced, so that no end call goes out without its begin.
        cols = std::max(cols, 0);
        if (cols > m_cols)
            beginInsertColumns({}, m_cols, cols - 1);
        else if (cols < m_cols)
            beginRemoveColumns({}, cols, m_cols - 1);
        else
            return;
        // Remembered before m_cols is overwritten, because the end call has to match the begin
        // call made above.
        const bool growing = cols > m_cols;
        m_cols = cols;
        // The heading row is in m_rows too, so it gains or loses cells together with the data
        // rows. Columns cut off lose their texts and alignments.
        for (QStringList& row : m_rows)
            row.resize(cols);
        m_dataAlignment.resize(cols, Qt::AlignLeft);
        m_headingAlignment.resize(cols, Qt::AlignLeft);
        if (growing)
            endInsertColumns();
        else
            endRemoveColumns();
    }

    void appendRow(QStringView tabSeparated)
    {
        // Starting from an empty row leaves the cells beyond the last field empty. Fields beyond
        // the last column are dropped: with two columns, "a", "b" and "c" between tabs store "a"
        // and "b".
        QStringList row = emptyRow();
        qsizetype start = 0;
        for (int col = 0; col < m_cols; ++col) {
            const qsizetype tab = tabSeparated.indexOf(u'\t', start);
            // Without a further tab the length is -1, which makes mid() take the rest of the text
            // as the last field.
            row[col] = tabSeparated.mid(start, tab < 0 ? -1 : tab - start).toString();
            if (tab < 0)
                break;
            start = tab + 1;
        }
        // rowCount() is the view's number of the row about to be added, so it must be read before
        // m_rows grows.
        beginInsertRows({}, rowCount(), rowCount());
        m_rows.append(std::move(row));
        m_looks.append(RowLook());
        endInsertRows();
    }

    bool removeRow(int row)
    {
        // The heading row is refused as well as a row outside the grid; Grid::removeRow() relies
        // on the result to keep its heights in step.
        if (row < m_fixed || row >= allRows())
            return false;
        beginRemoveRows({}, row - m_fixed, row - m_fixed);
        m_rows.removeAt(row);
        m_looks.removeAt(row);
        endRemoveRows();
        return true;
    }

    // The look of a data row, nothing for the heading or a row outside.
    const RowLook* look(int row) const
    {
        // The pointer leads into m_looks, so it must not be kept across a call that adds or
        // removes rows.
        return row >= m_fixed && row < allRows() ? &m_looks[row] : nullptr;
    }
    // Changes the look of a data row (not the heading) and redraws it.
    template <typename Change>
    void changeLook(int row, Change change)
    {
        if (row < m_fixed || row >= allRows())
            return;
        change(m_looks[row]);
        // No roles are named, which tells the view that anything in the row may have changed, and
        // the whole row is reported because the background and bold apply to all its cells.
        Q_EMIT dataChanged(index(row - m_fixed, 0), index(row - m_fixed, std::max(m_cols - 1, 0)));
    }

    Qt::Alignment dataAlignment(int col) const { return m_dataAlignment.value(col, Qt::AlignLeft); }
    Qt::Alignment headingAlignment(int col) const
    {
        return m_headingAlignment.value(col, Qt::AlignLeft);
    }

    void setDataAlignment(int col, Qt::Alignment alignment)
    {
        if (col < 0 || col >= m_cols)
            return;
        // Vertical flags are stripped here, since data() and headerData() add their own vertical
        // centring.
        m_dataAlignment[col] = alignment & Qt::AlignHorizontal_Mask;
        // Without data rows there is no last cell to name in the signal; the alignment is stored
        // all the same.
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::TextAlignmentRole});
    }

    void setHeadingAlignment(int col, Qt::Alignment alignment)
    {
        if (col < 0 || col >= m_cols)
            return;
        m_headingAlignment[col] = alignment & Qt::AlignHorizontal_Mask;
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
    }

private:
    QStringList emptyRow() const
    {
        QStringList row;
        row.resize(m_cols);
        return row;
    }

    int m_fixed;
    int m_cols = 0;
    // Each row holds exactly m_cols texts; data() indexes them without a check of its own.
    QList<QStringList> m_rows;
    QList<RowLook> m_looks; // one per row of m_rows
    QList<Qt::Alignment> m_dataAlignment;
    QList<Qt::Alignment> m_headingAlignment;
};

namespace {

// Draws a cell whose text is wider than the cell in a smaller font, down to
// two thirds of the size, rather than cutting it to "...": the grid's column
// widths were made for a narrower face than most desktops use, and an amount
// must be read whole.
class FittingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A cell with a bar: the background and the selection as for any cell,
    // the text at the right and the bar in a frame over the rest of the width,
    // so that the text reads on any bar and on the selection.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QVariant fraction = index.data(BarRole);
        if (!fraction.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        // Settles the font first, including bold and any shrinking, so that the text is measured
        // below in the font it is drawn in.
        initStyleOption(&cell, index);
        const QWidget* widget = cell.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QString text = cell.text;
        // With its text taken out, the style draws just the background and the selection; the text
        // follows at the end, beside the bar.
        cell.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

        painter->save();
        const int margin = std::max(2, cell.rect.height() / 6);
        const QRect inner = cell.rect.adjusted(margin, margin, -margin, -margin);
        const int textWidth =
            text.isEmpty() ? 0 : cell.fontMetrics.horizontalAdvance(text) + margin;
        // The bar gets what the text leaves. In a cell 100 wide and 24 high the margin is 4 and
        // the inner area 92 x 16; a text 30 wide takes 34 with its margin, so the track is 57 x
        // 15. The 1 taken off each way is for the outline, which covers one pixel more than the
        // rectangle's size.
        const QRect track(inner.left(), inner.top(), inner.width() - textWidth - 1,
                          inner.height() - 1);
        // When the text leaves less than two margins of room, the bar is left out and the text is
        // drawn alone.
        if (track.width() >= 2 * margin) {
            const qreal part = std::clamp(fraction.toReal(), qreal(0), qreal(1));
            // Counts the outline's extra pixel, so that a full bar reaches the right edge of the
            // frame: a track of 57 covers 58 pixels, and a fraction of 0.5 fills 29. The frame is
            // drawn afterwards, over the fill.
            const int filled = int(std::lround((track.width() + 1) * part));
            if (filled > 0)
                painter->fillRect(QRect(track.left(), track.top(), filled, track.height() + 1),
                                  index.data(BarColorRole).value<QColor>());
            painter->setPen(cell.palette.color(QPalette::Dark));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(track);
        }
        const bool selected = cell.state & QStyle::State_Selected;
        painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(cell.font);
        painter->drawText(inner, int(Qt::AlignRight | Qt::AlignVCenter), text);
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Bold comes before the measuring below, since bold text is usually wider; the metrics do
        // not follow the font by themselves and are replaced with it.
        if (index.data(BoldRole).toBool()) {
            option->font.setBold(true);
            option->fontMetrics = QFontMetrics(option->font);
        }
        if (option->text.isEmpty())
            return;
        // The style draws the text in its item text rectangle less a margin on
        // each side; the view does not elide, so a text a pixel or two wider
        // than that still shows whole in the margin.
        const QStyle* style = option->widget ? option->widget->style() : nullptr;
        // Without a widget there is no style to ask for the text rectangle, so the text keeps its
        // size.
        if (!style)
            return;
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
        const QRect textRect =
            style->subElementRect(QStyle::SE_ItemViewItemText, option, option->widget);
        const int available = textRect.width() - 2 * margin;
        const int needed = option->fontMetrics.horizontalAdvance(option->text);
        if (available <= 0 || needed <= available)
            return;
        // With 80 pixels available and 100 needed the factor is 0.8, and a 16 pixel font becomes
        // 12 (12.8 cut down). With 50 available the factor stops at two thirds, and the text is
        // elided.
        const qreal factor = std::max(qreal(2) / 3, qreal(available) / qreal(needed));
        QFont font = option->font;
        // A font set in points reports a pixel size of -1, so the size is scaled in the unit the
        // font was given in.
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * factor)));
        else
            font.setPointSizeF(font.pointSizeF() * factor);
        option->font = font;
        option->fontMetrics = QFontMetrics(font);
        // Cut in the middle by the cell's edges, a long number reads as
        // another number: a text that does not fit even smaller shows where
        // it is cut, and its whole on a tooltip.
        if (option->fontMetrics.horizontalAdvance(option->text) > available)
            option->textElideMode = Qt::ElideRight;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event && event->type() == QEvent::ToolTip && view && index.isValid()) {
            QStyleOptionViewItem cell = option;
            initStyleOption(&cell, index);
            if (cell.textElideMode == Qt::ElideRight) {
                const QString note = index.data(Qt::ToolTipRole).toString();
                QToolTip::showText(event->globalPos(),
                                   note.isEmpty() ? cell.text : cell.text + u'\n' + note, view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

} // namespace

Grid::Grid(QWidget* parent, int fixedRows)
    : QWidget(parent)
    , m_model(new GridModel(std::clamp(fixedRows, 0, 1), this))
    , m_view(new QTableView(this))
{
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new FittingDelegate(m_view));
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    m_view->verticalHeader()->hide();
    // Lifts the style's minimum, so that rows, and columns below, can be made as small as
    // requested.
    m_view->verticalHeader()->setMinimumSectionSize(0);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* heading = m_view->horizontalHeader();
    heading->setMinimumSectionSize(0);
    heading->setSectionResizeMode(QHeaderView::Fixed);
    heading->setSectionsClickable(false);
    heading->setHighlightSections(false);
    heading->setTextElideMode(Qt::ElideNone);
    heading->setVisible(m_model->fixed() > 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    // Double clicks report the row whether or not setActivatesRows() is on; that switch concerns
    // the Enter key.
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT rowActivated(index.row() + m_model->fixed());
    });
    m_view->installEventFilter(this);

    // The size lists must match the model before applyDefaultRowHeight() runs, as it reads a
    // height for each data row.
    m_rowHeights.resize(m_model->allRows());
    m_colWidths.resize(m_model->cols());
    applyDefaultRowHeight();
}

Grid::~Grid() = default;

int Grid::fixedRows() const { return m_model->fixed(); }

void Grid::setFixedRows(int fixedRows)
{
    fixedRows = std::clamp(fixedRows, 0, 1);
    if (fixedRows == m_model->fixed())
        return;
    m_model->setFixed(fixedRows);
    m_rowHeights.resize(m_model->allRows());
    m_view->horizontalHeader()->setVisible(fixedRows > 0);
    // The reset gave every section its default size.
    for (int col = 0; col < cols(); ++col) {
        // A stored width of 0 means that none was requested, and the column keeps the default
        // size.
        if (m_colWidths[col] > 0)
            m_view->horizontalHeader()->resizeSection(col, twips(m_colWidths[col]));
    }
    for (int row = 0; row < rows(); ++row)
        applyRowHeight(row);
}
int Grid::rows() const { return m_model->allRows(); }
int Grid::cols() const { return m_model->cols(); }

void Grid::setRows(int rows)
{
    m_model->setRows(rows);
    // Takes the count from the model, which may have raised the requested number to keep the
    // heading.
    m_rowHeights.resize(m_model->allRows());
}

void Grid::setCols(int cols)
{
    const int before = m_model->cols();
    m_model->setCols(cols);
    m_colWidths.resize(m_model->cols());
    // New columns start without a requested width; when columns were removed, the loop does not
    // run.
    for (int col = before; col < m_model->cols(); ++col)
        m_colWidths[col] = 0;
}

QString Grid::cellText(int row, int col) const { return m_model->text(row, col); }

void Grid::setCellText(int row, int col, const QString& text) { m_model->setText(row, col, text); }

void Grid::appendRow(QStringView tabSeparated)
{
    m_model->appendRow(tabSeparated);
    // 0 stands for no requested height, so the new row gets the default one.
    m_rowHeights.append(0);
}

bool Grid::removeRow(int row)
{
    if (!m_model->removeRow(row))
        return false;
    m_rowHeights.removeAt(row);
    return true;
}

int Grid::colWidth(int col) const
{
    if (col < 0 || col >= cols())
        return 0;
    // A requested width comes back exactly as given, without rounding through pixels; otherwise
    // the column's present size is converted.
    return m_colWidths[col] > 0 ? m_colWidths[col]
                                : toTwips(m_view->horizontalHeader()->sectionSize(col));
}

void Grid::setColWidth(int col, int twipsWide)
{
    if (col < 0 || col >= cols())
        return;
    m_colWidths[col] = std::max(twipsWide, 0);
    m_view->horizontalHeader()->resizeSection(col, twips(m_colWidths[col]));
}

int Grid::rowHeight(int row) const
{
    if (row < 0 || row >= rows())
        return 0;
    // This is the requested height, even while applyRowHeight() shows the row lower because the
    // scroll bars are hidden.
    if (m_rowHeights[row] > 0)
        return m_rowHeights[row];
    if (row < fixedRows())
        return toTwips(m_view->horizontalHeader()->sizeHint().height());
    return toTwips(m_view->verticalHeader()->defaultSectionSize());
}

void Grid::setRowHeight(int row, int twipsHigh)
{
    if (row < 0 || row >= rows())
        return;
    m_rowHeights[row] = std::max(twipsHigh, 0);
    applyRowHeight(row);
}

void Grid::applyRowHeight(int row)
{
    const int height = m_rowHeights[row];
    // The heading has no section in the vertical header; its height is that of the horizontal
    // header itself.
    if (row < fixedRows()) {
        if (height > 0)
            m_view->horizontalHeader()->setFixedHeight(twips(height));
        return;
    }
    int pixels = height > 0 ? twips(height) : m_view->verticalHeader()->defaultSectionSize();
    // Without scroll bars a row is made no higher than the visible area: a row of 40 pixels in a
    // view 30 high gets 30. m_rowHeights keeps the request, so the row returns to 40 once the view
    // is high enough. Before the view has a height there is nothing to limit by.
    if (!m_scrollBarsShown && m_view->viewport()->height() > 0)
        pixels = std::min(pixels, m_view->viewport()->height());
    m_view->verticalHeader()->resizeSection(row - fixedRows(), pixels);
}

void Grid::applyDefaultRowHeight()
{
    // The default follows the font, with 6 pixels to spare: a font 14 high gives rows of 20. The
    // rows are then applied again, so that requested heights stay in force.
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    for (int row = fixedRows(); row < rows(); ++row)
        applyRowHeight(row);
}

void Grid::setColAlignment(int col, Qt::Alignment alignment)
{
    m_model->setDataAlignment(col, alignment);
}

void Grid::setHeadingAlignment(int col, Qt::Alignment alignment)
{
    m_model->setHeadingAlignment(col, alignment);
}

Qt::Alignment Grid::colAlignment(int col) const { return m_model->dataAlignment(col); }
Qt::Alignment Grid::headingAlignment(int col) const { return m_model->headingAlignment(col); }

void Grid::setRowBackColor(int row, const QColor& color)
{
    // An invalid colour takes the background away again. The heading and rows outside the grid are
    // ignored by changeLook().
    m_model->changeLook(row, [&color](RowLook& look) { look.back = color; });
}

QColor Grid::rowBackColor(int row) const
{
    const RowLook* look = m_model->look(row);
    return look ? look->back : QColor();
}

void Grid::setRowBold(int row, bool bold)
{
    m_model->changeLook(row, [bold](RowLook& look) { look.bold = bold; });
}

bool Grid::rowBold(int row) const
{
    const RowLook* look = m_model->look(row);
    return look && look->bold;
}

void Grid::setCellBar(int row, int col, qreal fraction, const QColor& color)
{
    if (col < 0 || col >= cols())
        return;
    // The fraction is stored limited to 0 to 1, so cellBar() may return another value than was
    // given: 1.4 reads back as 1. A second bar for the same cell replaces the first.
    const CellBar bar{std::clamp(fraction, qreal(0), qreal(1)), color};
    m_model->changeLook(row, [col, &bar](RowLook& look) { look.bars.insert(col, bar); });
}

void Grid::clearCellBar(int row, int col)
{
    m_model->changeLook(row, [col](RowLook& look) { look.bars.remove(col); });
}

std::optional<Grid::CellBar> Grid::cellBar(int row, int col) const
{
    const RowLook* look = m_model->look(row);
    if (!look || col < 0 || col >= cols())
        return std::nullopt;
    const auto bar = look->bars.constFind(col);
    if (bar == look->bars.cend())
        return std::nullopt;
    return *bar;
}

void Grid::setCellNote(int row, int col, const QString& note)
{
    if (col < 0 || col >= cols())
        return;
    m_model->changeLook(row, [col, &note](RowLook& look) {
        if (note.isEmpty())
            look.notes.remove(col);
        else
            look.notes.insert(col, note);
    });
}

QString Grid::cellNote(int row, int col) const
{
    const RowLook* look = m_model->look(row);
    return look ? look->notes.value(col) : QString();
}

QColor Grid::notedTextColor() { return NotedText; }

int Grid::currentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() + fixedRows() : -1;
}

void Grid::setCurrentRow(int row)
{
    // The heading counts as no row here: it, like a row outside the grid, leaves the grid without
    // a current row, and currentRow() gives -1.
    if (row < fixedRows() || row >= rows()) {
        m_view->setCurrentIndex({});
        m_view->clearSelection();
        return;
    }
    // Clear without Select makes the row current but leaves it unselected, and removes any earlier
    // selection. The model index also needs the heading taken off the row number.
    m_view->selectionModel()->setCurrentIndex(m_model->index(row - fixedRows(), 0),
                                              QItemSelectionModel::Clear);
}

void Grid::setActivatesRows(bool on) { m_activatesRows = on; }

bool Grid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && m_activatesRows && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the numeric keypad carries the keypad modifier, which must not count as a
        // modifier key being held.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // With no current row currentRow() is -1, which is below fixedRows() in either case, so
        // the key goes on as usual.
        if (enter && plain && currentRow() >= fixedRows()) {
            Q_EMIT rowActivated(currentRow());
            // The key ends here, so neither the view nor the window's default button acts on it as
            // well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Grid::setScrollBarsShown(bool shown)
{
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_view->setHorizontalScrollBarPolicy(policy);
    m_view->setVerticalScrollBarPolicy(policy);
    // Set before the loop, because applyRowHeight() reads it to decide whether row heights are
    // limited.
    m_scrollBarsShown = shown;
    for (int row = fixedRows(); row < rows(); ++row)
        applyRowHeight(row);
}

void Grid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // With scroll bars the row heights do not depend on the size of the view, so there is nothing
    // to redo.
    if (m_scrollBarsShown)
        return;
    for (int row = fixedRows(); row < rows(); ++row)
        applyRowHeight(row);
}

void Grid::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyDefaultRowHeight();
}

} // namespace varnet::platform
