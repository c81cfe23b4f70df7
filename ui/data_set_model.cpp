/*
 * Presents a rooms::MemoryDataSet as a Qt table model. Each grid column is mapped to a field index
 * once, at construction, and the model registers as the table's observer, so the table's data
 * events become model resets, row repaints or header updates. Reads go through valueAt, which maps
 * a grid row to a stored record around the pending inserted row; while the table is in edit or
 * insert state, the current row shows the live field values. Writes convert the text to ANSI and
 * put the table into edit state before the field is set. Once the table is destroyed, the model
 * keeps a null table and reports no rows.
 */
#include "ui/data_set_model.h"

#include "platform/ansi_text.h"
#include "platform/error.h"

#include <QColor>

namespace zorva::ui {

using rooms::DataSetState;

namespace {

QString unicode(const std::string& ansi) {
    return QString::fromStdString(platform::ansiToUtf8(ansi));
}

std::string ansi(const QString& text) {
    return platform::utf8ToAnsi(text.toStdString());
}

} // namespace

DataSetModel::DataSetModel(rooms::MemoryDataSet& table, std::vector<GridColumn> columns,
                           QObject* parent)
    : QAbstractTableModel(parent), m_table(&table), m_columns(std::move(columns)) {
    // m_fieldIndex runs parallel to m_columns, so every lookup by column goes through the same
    // position in both.
    for (const auto& c : m_columns)
        m_fieldIndex.push_back(table.field(c.fieldName).index());
    table.addObserver(this);
    // The row count that dataEvent compares against to tell whether the rows themselves changed.
    m_rows = rowCount();
}

DataSetModel::~DataSetModel() {
    // Null after dataSetDestroyed, when there is no table left to unregister from.
    if (m_table)
        m_table->removeObserver(this);
}

bool DataSetModel::editing() const {
    return m_table &&
           (m_table->state() == DataSetState::Edit || m_table->state() == DataSetState::Insert);
}

const rooms::FieldDef& DataSetModel::fieldDefOf(int column) const {
    // at() throws std::out_of_range for a column outside the grid, instead of reading past the
    // vector.
    return m_table->fieldDefs().at(
        static_cast<std::size_t>(m_fieldIndex.at(static_cast<std::size_t>(column))));
}

QString DataSetModel::fieldNameOf(int column) const {
    if (!m_table || column < 0 || column >= columnCount())
        return {};
    return QString::fromStdString(fieldDefOf(column).name);
}

rooms::Field DataSetModel::fieldOf(int column) const {
    return m_table->field(m_fieldIndex.at(static_cast<std::size_t>(column)));
}

int DataSetModel::fieldIndexOf(const QString& fieldName) const {
    if (!m_table)
        throw platform::Error("Missing data source");
    return m_table->field(fieldName.toStdString()).index();
}

QString DataSetModel::fieldText(const QString& fieldName) const {
    if (!active() || fieldName.isEmpty())
        return {};
    const auto field = m_table->findField(fieldName.toStdString());
    return field ? unicode(field->asString()) : QString();
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !active())
        return 0;
    // For example, 3 records with an insert pending give 4 rows, and an open empty table gives 1
    // blank row.
    const int pending = m_table->state() == DataSetState::Insert ? 1 : 0;
    return std::max(m_table->recordCount() + pending, 1);
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

int DataSetModel::currentRow() const {
    if (!active())
        return -1;
    // recNo counts from 1, so record 1 sits on row 0; a recNo of 0 or less also maps to row 0.
    return std::max(m_table->recNo() - 1, 0);
}

std::optional<rooms::Value> DataSetModel::valueAt(int row, int column) const {
    const int field = m_fieldIndex[static_cast<std::size_t>(column)];
    // The row being edited or inserted shows the field buffer, so values not yet posted appear as
    // typed.
    if (editing() && row == currentRow())
        return m_table->field(field).value();
    int record = row;
    // With the pending row at index 1 among 3 records, rows 2 and 3 show records 1 and 2; row 1 is
    // the current row and is answered above.
    if (m_table->state() == DataSetState::Insert && row > m_table->pendingInsertIndex())
        --record;
    // The blank row of an empty table has no record and yields no value.
    if (record < 0 || record >= m_table->recordCount())
        return std::nullopt;
    return m_table->recordAt(record)[static_cast<std::size_t>(field)];
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !active())
        return {};
    const auto value = valueAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return unicode(
            rooms::valueToText(value, fieldDefOf(index.column()).type, m_table->formatSettings()));
    case Qt::ForegroundRole:
        // A number the room file gave as no integer shows as the file had it, so that the
        // operator sees what to correct; in red, because that room gets no card until then.
        if (value && std::holds_alternative<rooms::UnconvertedText>(*value))
            return QColor(Qt::red);
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount())
        return m_columns[static_cast<std::size_t>(section)].title;
    if (orientation == Qt::Vertical && section == currentRow()) {
        // The record indicator: a pointer while browsing, a caret while editing, a star for
        // the new row.
        switch (m_table->state()) {
        case DataSetState::Edit:
            return QStringLiteral("I");
        case DataSetState::Insert:
            return QStringLiteral("*");
        default:
            return QStringLiteral("\u25B6");
        }
    }
    // An empty string rather than no value, so the other rows' vertical headers stay blank.
    return orientation == Qt::Vertical ? QVariant(QString()) : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the current row takes text: moving the cursor belongs to the view.
    if (!index.isValid() || role != Qt::EditRole || index.row() != currentRow())
        return false;
    try {
        setCellText(index.column(), value.toString());
    } catch (const std::exception& e) {
        if (onError)
            onError(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void DataSetModel::setCellText(int column, const QString& text) {
    setFieldText(fieldNameOf(column), text);
}

void DataSetModel::setFieldText(const QString& fieldName, const QString& text) {
    const int index = fieldIndexOf(fieldName);
    const std::string bytes = ansi(text);
    // Handing in a text that is already there begins no edit.
    if (!editing() && m_table->field(index).asString() == bytes)
        return;
    m_table->edit();
    m_table->field(index).setAsString(bytes);
}

void DataSetModel::dataEvent(rooms::DataEvent event) {
    // A reset closes open cell editors, so it is kept for changes of the rows themselves.
    const int rows = rowCount();
    if (event == rooms::DataEvent::Changed || rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (event == rooms::DataEvent::Field) {
        const int row = currentRow();
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    } else {
        // Any other event repaints the vertical header, so the record indicator follows the cursor
        // or the state.
        emit headerDataChanged(Qt::Vertical, 0, std::max(0, rows - 1));
    }
    if (onCursorMoved)
        onCursorMoved();
}

void DataSetModel::updateRecord() {
    if (!onUpdateRecord)
        return;
    // Without dropping, an exception from a bound control reaches the post or lookup that asked
    // for the text and stops it.
    if (!m_droppingRefusedText) {
        onUpdateRecord();
        return;
    }
    try {
        onUpdateRecord();
    } catch (const std::exception& e) {
        // Only std::exception is caught here; anything else still propagates to the caller.
        if (onTextDropped)
            onTextDropped(QString::fromUtf8(e.what()));
    }
}

void DataSetModel::dataSetDestroyed() {
    // The reset lets views let go of their indexes before the pointer goes null; from then on,
    // active() is false and rowCount is 0.
    beginResetModel();
    m_table = nullptr;
    m_rows = 0;
    endResetModel();
}

} // namespace zorva::ui
