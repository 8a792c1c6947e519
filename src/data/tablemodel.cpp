#include "data/tablemodel.h"

#include "data/cp1250.h"
#include "data/measurementtable.h"

#include <algorithm>

static_assert(MeasurementTable::kColumnCount == 11);

namespace
{

QString decode(std::string_view cp1250)
{
    QString text(qsizetype(cp1250.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (char ch : cp1250)
        *out++ = QChar(Cp1250::toUnicode(static_cast<unsigned char>(ch)));
    return text;
}

// The first characters of a text, with "…" when there is more.
QString prefix(std::string_view cp1250, int characters)
{
    if (cp1250.size() <= std::size_t(characters))
        return decode(cp1250);
    return decode(cp1250.substr(0, std::size_t(characters))) + QChar(0x2026);
}

} // namespace

TableModel::TableModel(MeasurementTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_rows(tableDataRows())
{
    takeHeader();
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::ToolTipRole)
        return toolTip(index);
    if (role != Qt::DisplayRole)
        return {};
    return prefix(m_table.cell(index.column(), index.row() + 1), kShownCharacters);
}

// Only a cell shown cut has a tooltip: a longer prefix in lines of a
// hundred characters.
QVariant TableModel::toolTip(const QModelIndex& index) const
{
    const std::string_view text = m_table.cell(index.column(), index.row() + 1);
    if (text.size() <= std::size_t(kShownCharacters))
        return {};
    QString lines = prefix(text, kToolTipCharacters);
    for (qsizetype at = 100; at < lines.size(); at += 101)
        lines.insert(at, QLatin1Char('\n'));
    return lines;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return {};
    return decode(m_header[std::size_t(section)]);
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void TableModel::tableChanged()
{
    if (takeHeader())
        emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
    const MeasurementTable::RowSpan written = m_table.takeWrittenRows();
    const int rows = tableDataRows();
    if (rows < m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    const int oldRows = m_rows;
    if (rows > oldRows) {
        beginInsertRows({}, oldRows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    // Table row r is model row r - 1; rows inserted just now need no word.
    const int first = std::max(written.first, 1) - 1;
    const int last = std::min(written.last - 1, oldRows - 1);
    if (!written.empty() && first <= last)
        emit dataChanged(index(first, 0), index(last, kColumns - 1), {Qt::DisplayRole, Qt::ToolTipRole});
}

int TableModel::tableDataRows() const
{
    return m_table.rowCount() - 1;
}

// Copies the header row; true when it differs from the one shown.
bool TableModel::takeHeader()
{
    bool changed = false;
    for (int column = 0; column < kColumns; ++column) {
        const std::string_view text = m_table.cell(column, 0);
        std::string& shown = m_header[std::size_t(column)];
        if (shown == text)
            continue;
        shown.assign(text);
        changed = true;
    }
    return changed;
}
