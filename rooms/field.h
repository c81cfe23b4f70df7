#pragma once

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorva::rooms {

enum class FieldType { Integer, String, Boolean, Float, Currency, Date, Time, DateTime };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Integer;
    int size = 0; // characters, for text fields
    int tag = 0;
};

// What a room file gave an integer field that does not convert, kept as the file had it so that
// the next save writes it back: dropped, the field would read as 0, the number of another door.
struct UnconvertedText {
    std::string text;
    bool operator==(const UnconvertedText&) const = default;
};

using Value =
    std::variant<std::int32_t, std::string, bool, double, platform::DateTime, UnconvertedText>;
using Record = std::vector<std::optional<Value>>;

class MemoryDataSet;

// The number of a door as a card carries it, from a value of a field of the given type; see
// Field::doorNumber().
std::optional<std::int32_t> doorNumberOf(const std::optional<Value>& value, FieldType type);

// The text form of a value: decimal integers, "True" / "False", numbers in general format and
// dates by the regional formats; null gives the empty text, an unconverted text itself.
std::string valueToText(const std::optional<Value>& value, FieldType type,
                        const platform::FormatSettings& settings);

// One field of a table, read and written in the record the table currently exposes: the
// current record when browsing, the pending one while editing or inserting.
class Field {
public:
    Field(MemoryDataSet& table, int index) : m_table(&table), m_index(index) {}

    const FieldDef& def() const;
    const std::string& name() const { return def().name; }
    FieldType type() const { return def().type; }
    int size() const { return def().size; }
    int tag() const { return def().tag; }
    int index() const { return m_index; }

    const std::optional<Value>& value() const;
    // An unconverted text is not null: the field holds something, only no number.
    bool isNull() const { return !value().has_value(); }

    // Null reads as 0, false, the empty text or the epoch, and so does an unconverted text but
    // for asString(), which gives the text.
    std::int32_t asInteger() const;
    // The number of a door as a card carries it:
    // - 0 when the field is null: nothing was typed, or the room file gave an empty value; a
    //   room without area, building or floor has always had its card with 0 there;
    // - the integer the field holds;
    // - nothing when the field holds an UnconvertedText ("12abc", "1e1", "2147483648",
    //   full-width digits from a room file edited by hand), or is no integer field.
    // Nothing means the room is wrongly defined and gets no card: any number given for it
    // would be a guess at a door. Whether 0 to 255 fits a byte is the caller's to check.
    std::optional<std::int32_t> doorNumber() const;
    bool asBoolean() const;
    double asFloat() const;
    platform::DateTime asDateTime() const;
    std::string asString() const;

    // Setting from text converts by the field's type; empty text makes any field null. Any
    // setting replaces an unconverted text; a text that does not convert raises and leaves the
    // field as it was.
    void setAsString(std::string_view text);
    void setAsInteger(std::int32_t value);
    void setAsBoolean(bool value);
    void setAsFloat(double value);
    void setAsDateTime(platform::DateTime value);
    void clear();
    void setValue(std::optional<Value> value);

private:
    MemoryDataSet* m_table;
    int m_index;
};

} // namespace zorva::rooms
