#include "platform/grid.h"

#include "platform/twips.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace varnet::platform {

// Holds every row of the grid, the heading row included; the view sees the
// heading row as its horizontal header and the other rows as its rows.
class GridModel : public QAbstractTableModel {
public:
    GridModel(int fixedRows, QObject* parent)
        : QAbstractTableModel(parent)
        , m_fixed(fixedRows)
    {
        m_rows.resize(m_fixed + 1);
        setCols(2);
    }

    int fixed() const { return m_fixed; }
    void setFixed(int fixed)
    {
        beginResetModel();
        m_fixed = fixed;
        if (allRows() < m_fixed)
            m_rows.resize(m_fixed, emptyRow());
        endResetModel();
    }
    int allRows() const { return int(m_rows.size()); }
    int cols() const { return m_cols; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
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
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || m_fixed == 0 || section < 0 || section >= m_cols)
            return {};
        if (role == Qt::DisplayRole)
            return m_rows[0][section];
        if (role == Qt::TextAlignmentRole)
            return int(m_headingAlignment[section] | Qt::AlignVCenter | Qt::TextWordWrap);
        return {};
    }

    QString text(int row, int col) const
    {
        if (row < 0 || row >= allRows() || col < 0 || col >= m_cols)
            return {};
        return m_rows[row][col];
    }

    void setText(int row, int col, const QString& text)
    {
        if (row < 0 || row >= allRows() || col < 0 || col >= m_cols)
            return;
        m_rows[row][col] = text;
        if (row < m_fixed) {
            Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
        } else {
            const QModelIndex cell = index(row - m_fixed, col);
            Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
        }
    }

    void setRows(int rows)
    {
        rows = std::max(rows, m_fixed);
        if (rows > allRows()) {
            beginInsertRows({}, allRows() - m_fixed, rows - m_fixed - 1);
            m_rows.resize(rows, emptyRow());
            endInsertRows();
        } else if (rows < allRows()) {
            beginRemoveRows({}, rows - m_fixed, allRows() - m_fixed - 1);
            m_rows.resize(rows);
            endRemoveRows();
        }
    }

    void setCols(int cols)
    {
        cols = std::max(cols, 0);
        if (cols > m_cols)
            beginInsertColumns({}, m_cols, cols - 1);
        else if (cols < m_cols)
            beginRemoveColumns({}, cols, m_cols - 1);
        else
            return;
        const bool growing = cols > m_cols;
        m_cols = cols;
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
        QStringList row = emptyRow();
        qsizetype start = 0;
        for (int col = 0; col < m_cols; ++col) {
            const qsizetype tab = tabSeparated.indexOf(u'\t', start);
            row[col] = tabSeparated.mid(start, tab < 0 ? -1 : tab - start).toString();
            if (tab < 0)
                break;
            start = tab + 1;
        }
        beginInsertRows({}, rowCount(), rowCount());
        m_rows.append(std::move(row));
        endInsertRows();
    }

    bool removeRow(int row)
    {
        if (row < m_fixed || row >= allRows())
            return false;
        beginRemoveRows({}, row - m_fixed, row - m_fixed);
        m_rows.removeAt(row);
        endRemoveRows();
        return true;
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
        m_dataAlignment[col] = alignment & Qt::AlignHorizontal_Mask;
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
    QList<QStringList> m_rows;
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

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->text.isEmpty())
            return;
        // The style draws the text in its item text rectangle less a margin on
        // each side; the view does not elide, so a text a pixel or two wider
        // than that still shows whole in the margin.
        const QStyle* style = option->widget ? option->widget->style() : nullptr;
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
        const qreal factor = std::max(qreal(2) / 3, qreal(available) / qreal(needed));
        QFont font = option->font;
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * factor)));
        else
            font.setPointSizeF(font.pointSizeF() * factor);
        option->font = font;
        option->fontMetrics = QFontMetrics(font);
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
    m_rowHeights.resize(m_model->allRows());
}

void Grid::setCols(int cols)
{
    const int before = m_model->cols();
    m_model->setCols(cols);
    m_colWidths.resize(m_model->cols());
    for (int col = before; col < m_model->cols(); ++col)
        m_colWidths[col] = 0;
}

QString Grid::cellText(int row, int col) const { return m_model->text(row, col); }

void Grid::setCellText(int row, int col, const QString& text) { m_model->setText(row, col, text); }

void Grid::appendRow(QStringView tabSeparated)
{
    m_model->appendRow(tabSeparated);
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
    if (row < fixedRows()) {
        if (height > 0)
            m_view->horizontalHeader()->setFixedHeight(twips(height));
        return;
    }
    int pixels = height > 0 ? twips(height) : m_view->verticalHeader()->defaultSectionSize();
    if (!m_scrollBarsShown && m_view->viewport()->height() > 0)
        pixels = std::min(pixels, m_view->viewport()->height());
    m_view->verticalHeader()->resizeSection(row - fixedRows(), pixels);
}

void Grid::applyDefaultRowHeight()
{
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

void Grid::setScrollBarsShown(bool shown)
{
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_view->setHorizontalScrollBarPolicy(policy);
    m_view->setVerticalScrollBarPolicy(policy);
    m_scrollBarsShown = shown;
    for (int row = fixedRows(); row < rows(); ++row)
        applyRowHeight(row);
}

void Grid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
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
