/*
 * Keeps an in-memory table as an ordered vector of rows, each with a bookmark id, plus a cursor
 * index, bof/eof flags and a state of Inactive, Browse, Edit or Insert. Edits go to a separate
 * pending record and reach the rows only on post. The pending record is a copy of the current row
 * for edit, or all nulls for insert and append. Moving, locating, emptying or starting another
 * record first calls finishPending, which posts the pending record if a field changed and cancels
 * it otherwise. Observers hear of changes through notify, which stays silent while controls are
 * disabled.
 */
#include "rooms/memory_data_set.h"

#include "platform/ansi_text.h"
#include "platform/error.h"

#include <algorithm>

namespace zorva::rooms {

using platform::Error;

MemoryDataSet::MemoryDataSet(std::string name, std::vector<FieldDef> fields)
    : m_name(std::move(name)), m_fieldDefs(std::move(fields)) {}

// The observers are moved out first, so an observer that calls removeObserver from
// dataSetDestroyed does not alter the vector being walked.
MemoryDataSet::~MemoryDataSet() {
    const auto observers = std::move(m_observers);
    m_observers.clear();
    for (auto* observer : observers)
        observer->dataSetDestroyed();
}

Field MemoryDataSet::field(int index) {
    if (index < 0 || index >= fieldCount())
        fail("Field index out of range");
    return Field(*this, index);
}

Field MemoryDataSet::field(std::string_view name) {
    if (auto f = findField(name))
        return *f;
    fail(platform::formatMessage("Field '%s' not found", {name}));
}

std::optional<Field> MemoryDataSet::findField(std::string_view name) {
    for (int i = 0; i < fieldCount(); ++i)
        if (platform::sameTextIgnoreCase(m_fieldDefs[static_cast<std::size_t>(i)].name, name))
            return Field(*this, i);
    return std::nullopt;
}

void MemoryDataSet::fail(std::string_view message) const {
    throw Error(m_name + ": " + std::string(message));
}

void MemoryDataSet::checkActive() const {
    if (!active())
        fail("Cannot perform this operation on a closed dataset");
}

void MemoryDataSet::open() {
    if (active())
        return;
    m_rows.clear();
    m_state = DataSetState::Browse;
    setCursor(-1);
    notify(DataEvent::Changed);
}

void MemoryDataSet::close() {
    if (!active())
        return;
    m_rows.clear();
    m_pending.clear();
    m_modified = false;
    m_state = DataSetState::Inactive;
    setCursor(-1);
    notify(DataEvent::Changed);
}

// While inserting, this reports where the pending record will land: appending to 3 rows gives 4.
// Otherwise it is cursor + 1, so a cursor of -1 gives 0.
int MemoryDataSet::recNo() const {
    if (m_state == DataSetState::Insert)
        return pendingInsertIndex() + 1;
    return m_cursor + 1;
}

// Insert places the new record at the cursor and pushes the current one down. On an empty table
// the cursor is -1, so the record goes to 0.
int MemoryDataSet::pendingInsertIndex() const {
    if (m_appending)
        return recordCount();
    return std::max(m_cursor, 0);
}

// Both flags are true only for an empty table; otherwise both are cleared, and first and last then
// set one again.
void MemoryDataSet::setCursor(int index) {
    m_cursor = index;
    m_bof = m_eof = m_rows.empty();
}

void MemoryDataSet::first() {
    checkActive();
    finishPending();
    setCursor(m_rows.empty() ? -1 : 0);
    m_bof = true;
    notify(DataEvent::Scrolled);
}

void MemoryDataSet::last() {
    checkActive();
    finishPending();
    setCursor(recordCount() - 1);
    m_eof = true;
    notify(DataEvent::Scrolled);
}

void MemoryDataSet::next() {
    checkActive();
    finishPending();
    // At the last record, the first call only sets eof, without moving or notifying: 3 rows with
    // the cursor at 2 stay at 2. A further call stops here.
    if (m_eof)
        return;
    m_bof = false;
    if (m_cursor + 1 < recordCount()) {
        ++m_cursor;
        notify(DataEvent::Scrolled);
    } else {
        m_eof = true;
    }
}

void MemoryDataSet::prior() {
    checkActive();
    finishPending();
    if (m_bof)
        return;
    m_eof = false;
    if (m_cursor > 0) {
        --m_cursor;
        notify(DataEvent::Scrolled);
    } else {
        m_bof = true;
    }
}

void MemoryDataSet::moveToRecNo(int recNo) {
    checkActive();
    finishPending();
    if (m_rows.empty() || recNo < 1 || recNo > recordCount())
        return;
    setCursor(recNo - 1);
    notify(DataEvent::Scrolled);
}

Record MemoryDataSet::blankRecord() const {
    return Record(m_fieldDefs.size());
}

void MemoryDataSet::insert() {
    startNewRecord(false);
}

void MemoryDataSet::append() {
    startNewRecord(true);
}

// beforeChange runs before finishPending, so if it throws, an earlier pending record stays
// pending. The new record starts unmodified, so leaving it with no field set cancels it instead of
// posting an empty row.
void MemoryDataSet::startNewRecord(bool appending) {
    checkActive();
    if (beforeChange)
        beforeChange(*this);
    finishPending();
    m_appending = appending;
    m_pending = blankRecord();
    m_modified = false;
    m_state = DataSetState::Insert;
    notify(DataEvent::State);
}

void MemoryDataSet::edit() {
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    // An empty table has no row to copy, so editing becomes an insert, which runs beforeChange
    // itself.
    if (m_rows.empty()) {
        insert();
        return;
    }
    if (beforeChange)
        beforeChange(*this);
    m_pending = m_rows[static_cast<std::size_t>(m_cursor)].values;
    m_modified = false;
    m_state = DataSetState::Edit;
    notify(DataEvent::State);
}

void MemoryDataSet::updateRecord() {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        fail("Dataset not in edit or insert mode");
    // Observers write what their controls hold into the pending record, which may set m_modified.
    // Iterating a copy keeps the loop valid if an observer is added or removed meanwhile.
    for (auto* observer : std::vector(m_observers))
        observer->updateRecord();
}

void MemoryDataSet::post() {
    checkActive();
    // Posting happens even when nothing changed; updateRecord raises when no record is pending.
    updateRecord();
    if (m_state == DataSetState::Insert) {
        const int at = pendingInsertIndex();
        // m_nextId only grows, so the bookmark of a deleted row never matches a later row.
        m_rows.insert(m_rows.begin() + at, Row{m_nextId++, std::move(m_pending)});
        m_cursor = at;
    } else {
        m_rows[static_cast<std::size_t>(m_cursor)].values = std::move(m_pending);
    }
    m_pending.clear();
    m_modified = false;
    m_appending = false;
    m_state = DataSetState::Browse;
    m_bof = m_eof = false;
    notify(DataEvent::Changed);
    if (afterPost)
        afterPost(*this);
}

void MemoryDataSet::cancel() {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    m_pending.clear();
    m_modified = false;
    m_appending = false;
    m_state = DataSetState::Browse;
    notify(DataEvent::Changed);
}

void MemoryDataSet::deleteRecord() {
    checkActive();
    // Deleting during insert discards the new record without calling beforeChange.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_rows.empty())
        fail("Cannot perform this operation on an empty dataset");
    if (beforeChange)
        beforeChange(*this);
    m_pending.clear();
    m_modified = false;
    m_state = DataSetState::Browse;
    m_rows.erase(m_rows.begin() + m_cursor);
    // Deleting the last of 3 rows (cursor 2) leaves the cursor at min(2, 1) = 1. Deleting the only
    // row gives -1, which makes bof and eof true.
    const int cursor = std::min(m_cursor, recordCount() - 1);
    setCursor(cursor);
    notify(DataEvent::Changed);
    if (afterDelete)
        afterDelete(*this);
}

void MemoryDataSet::empty() {
    checkActive();
    finishPending();
    m_rows.clear();
    setCursor(-1);
    notify(DataEvent::Changed);
}

void MemoryDataSet::finishPending() {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // updateRecord comes first, so text still held by a control counts as a change and gets
    // posted.
    updateRecord();
    if (m_modified)
        post();
    else
        cancel();
}

bool MemoryDataSet::locate(std::string_view fieldName, std::string_view value) {
    checkActive();
    // The field is looked up before finishPending, so an unknown name raises while the pending
    // record is still pending.
    const int index = field(fieldName).index();
    finishPending();
    if (m_rows.empty())
        return false;
    // Equality is exact and case-sensitive, byte for byte; both lengths count, so trailing
    // blanks make a difference.
    const FieldDef& def = m_fieldDefs[static_cast<std::size_t>(index)];
    // For a text field, a null value matches only an empty value. Other types compare by their
    // text form under the table's format settings.
    const auto matches = [&](int row) {
        const auto& stored =
            m_rows[static_cast<std::size_t>(row)].values[static_cast<std::size_t>(index)];
        // A text field's text is what it holds; making a copy of it for every record would
        // cost more than the comparison.
        if (def.type == FieldType::String)
            return stored ? std::get<std::string>(*stored) == value : value.empty();
        return valueToText(stored, def.type, m_settings) == value;
    };
    // The current record is tried first; a match there leaves the cursor in place and only reports
    // Scrolled.
    if (matches(m_cursor)) {
        notify(DataEvent::Scrolled);
        return true;
    }
    // Notices are held back while the cursor moves. enableControls then sends one Changed, even
    // when nothing was found, unless an outer disable is still active.
    disableControls();
    int foundAt = -1;
    // The scan stops at the first match, so among several equal rows the earliest wins.
    for (int row = 0; row < recordCount() && foundAt < 0; ++row)
        if (matches(row))
            foundAt = row;
    const bool found = foundAt >= 0;
    if (found) {
        // Where stepping from the first record would have stopped.
        setCursor(foundAt);
        m_bof = foundAt == 0;
    } else {
        // Back on the record it started from, as returning to a bookmark leaves it.
        m_bof = m_eof = false;
    }
    enableControls();
    if (found)
        notify(DataEvent::Scrolled);
    return found;
}

Bookmark MemoryDataSet::bookmark() const {
    return m_cursor >= 0 && m_cursor < recordCount() ? m_rows[static_cast<std::size_t>(m_cursor)].id
                                                     : 0;
}

int MemoryDataSet::indexOf(Bookmark b) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == b)
            return static_cast<int>(i);
    return -1;
}

bool MemoryDataSet::bookmarkValid(Bookmark b) const {
    return b != 0 && indexOf(b) >= 0;
}

bool MemoryDataSet::gotoBookmark(Bookmark b) {
    checkActive();
    finishPending();
    // By the time an unknown or 0 bookmark returns false, the pending record has already been
    // finished; the cursor is unchanged.
    const int index = b == 0 ? -1 : indexOf(b);
    if (index < 0)
        return false;
    m_cursor = index;
    m_bof = m_eof = false;
    notify(DataEvent::Scrolled);
    return true;
}

void MemoryDataSet::disableControls() {
    ++m_disableCount;
}

void MemoryDataSet::enableControls() {
    // Calls nest: only the enable that brings the count back to zero sends Changed. Extra enables
    // at zero are ignored.
    if (m_disableCount > 0 && --m_disableCount == 0)
        notify(DataEvent::Changed);
}

void MemoryDataSet::addObserver(DataSetObserver* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void MemoryDataSet::removeObserver(DataSetObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void MemoryDataSet::notify(DataEvent event) {
    if (m_disableCount > 0)
        return;
    for (auto* observer : std::vector(m_observers))
        observer->dataEvent(event);
}

const std::optional<Value>& MemoryDataSet::valueOf(int index) const {
    // With no current record, a reference to this static null is returned, so Field::value always
    // has something to refer to.
    static const std::optional<Value> none;
    const auto i = static_cast<std::size_t>(index);
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_pending[i];
    if (m_cursor < 0 || m_cursor >= recordCount())
        return none;
    return m_rows[static_cast<std::size_t>(m_cursor)].values[i];
}

void MemoryDataSet::setValueOf(int index, std::optional<Value> value) {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        fail("Dataset not in edit or insert mode");
    auto& slot = m_pending[static_cast<std::size_t>(index)];
    // An unchanged value skips validation, the modified mark and the notice, so retyping a value
    // does not force a post.
    if (slot == value)
        return;
    // Validation runs while the field still holds its old value; if it throws, the old value
    // stays.
    if (validateField)
        validateField(*this, Field(*this, index), value);
    slot = std::move(value);
    m_modified = true;
    notify(DataEvent::Field);
}

} // namespace zorva::rooms
