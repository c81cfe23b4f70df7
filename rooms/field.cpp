/*
 * Field reads and writes one column of the table's current record, through the table's valueOf and
 * setValueOf. Getters turn whichever alternative is stored into the type asked for, most of them
 * falling back on asInteger. A setter given a type the field does not store steps down a chain,
 * boolean to integer to text, date to float to text, until the field's own type takes it or
 * setAsString parses it; so setAsBoolean on a Float field goes through "1" and stores 1.0. Every
 * write ends in setValue.
 */
#include "rooms/field.h"

#include "platform/ansi_text.h"
#include "platform/date_text.h"
#include "platform/error.h"
#include "platform/number_text.h"
#include "rooms/memory_data_set.h"

#include <cmath>

namespace zorva::rooms {

using platform::DateTime;
using platform::Error;
using platform::formatMessage;

// Null gives empty text and an UnconvertedText its text as kept; any other value must hold the
// alternative of type, as std::get throws otherwise.
std::string valueToText(const std::optional<Value>& value, FieldType type,
                        const platform::FormatSettings& settings) {
    if (!value)
        return {};
    if (const auto* kept = std::get_if<UnconvertedText>(&*value))
        return kept->text;
    switch (type) {
    case FieldType::Integer:
        return std::to_string(std::get<std::int32_t>(*value));
    case FieldType::String:
        return std::get<std::string>(*value);
    case FieldType::Boolean:
        return std::get<bool>(*value) ? "True" : "False";
    case FieldType::Float:
    case FieldType::Currency:
        return platform::formatFloatGeneral(std::get<double>(*value), settings.decimalSeparator);
    case FieldType::Date:
        return platform::formatDateTime(settings.shortDateFormat, std::get<DateTime>(*value),
                                        settings);
    case FieldType::Time:
        return platform::formatDateTime(settings.longTimeFormat, std::get<DateTime>(*value),
                                        settings);
    case FieldType::DateTime:
        return platform::dateTimeToStr(std::get<DateTime>(*value), settings);
    }
    return {};
}

const FieldDef& Field::def() const {
    // m_index must lie within the table's field definitions; it is not checked.
    return m_table->m_fieldDefs[static_cast<std::size_t>(m_index)];
}

const std::optional<Value>& Field::value() const {
    return m_table->valueOf(m_index);
}

// Null, a DateTime, an UnconvertedText and text that is no integer all give 0; a double rounds
// half away from zero, 2.5 to 3 and -2.5 to -3.
std::int32_t Field::asInteger() const {
    const auto& v = value();
    if (!v)
        return 0;
    if (const auto* i = std::get_if<std::int32_t>(&*v))
        return *i;
    if (const auto* b = std::get_if<bool>(&*v))
        return *b ? 1 : 0;
    if (const auto* d = std::get_if<double>(&*v))
        return static_cast<std::int32_t>(std::llround(*d));
    std::int32_t parsed = 0;
    if (const auto* s = std::get_if<std::string>(&*v); s && platform::tryStrToInt32(*s, parsed))
        return parsed;
    return 0;
}

// Only an integer field names a door: null there is door 0, and an UnconvertedText names none.
std::optional<std::int32_t> doorNumberOf(const std::optional<Value>& value, FieldType type) {
    if (type != FieldType::Integer)
        return std::nullopt;
    if (!value)
        return 0;
    if (const auto* i = std::get_if<std::int32_t>(&*value))
        return *i;
    return std::nullopt;
}

std::optional<std::int32_t> Field::doorNumber() const {
    return doorNumberOf(value(), type());
}

// Anything but a bool goes through asInteger, so a double of 0.4 rounds to 0 and reads false.
bool Field::asBoolean() const {
    const auto& v = value();
    if (!v)
        return false;
    if (const auto* b = std::get_if<bool>(&*v))
        return *b;
    return asInteger() != 0;
}

// A DateTime gives its day number; anything else goes through asInteger, so text counts only as a
// whole number.
double Field::asFloat() const {
    const auto& v = value();
    if (!v)
        return 0;
    if (const auto* d = std::get_if<double>(&*v))
        return *d;
    if (const auto* t = std::get_if<DateTime>(&*v))
        return t->toDays();
    return asInteger();
}

DateTime Field::asDateTime() const {
    const auto& v = value();
    if (!v)
        return {};
    if (const auto* t = std::get_if<DateTime>(&*v))
        return *t;
    // Any other value is taken as a day number: an integer 1 becomes DateTime::fromDays(1).
    return DateTime::fromDays(asFloat());
}

std::string Field::asString() const {
    return valueToText(value(), type(), m_table->formatSettings());
}

namespace {

// Any prefix of the word in any case matches: "t", "TR" and "true" all give True; text longer than
// the word never matches. Empty text would match both words, but setAsString clears the field
// before it gets here.
bool startsBooleanWord(std::string_view text, std::string_view word) {
    return text.size() <= word.size() &&
           platform::sameTextIgnoreCase(text, word.substr(0, text.size()));
}

} // namespace

void Field::setAsString(std::string_view text) {
    // Empty text clears a field of any type instead of failing to parse.
    if (text.empty()) {
        clear();
        return;
    }
    const auto& fs = m_table->formatSettings();
    const auto invalid = [&](std::string_view pattern) {
        return Error(formatMessage(pattern, {platform::ansiToUtf8(text), name()}));
    };
    switch (type()) {
    case FieldType::Integer: {
        std::int32_t parsed = 0;
        if (!platform::tryStrToInt32(text, parsed))
            throw invalid("'%s' is not a valid integer value for field '%s'");
        setValue(parsed);
        return;
    }
    case FieldType::String:
        // A negative size counts as 0; setValue cuts to the same length again.
        setValue(std::string(text.substr(0, static_cast<std::size_t>(std::max(size(), 0)))));
        return;
    case FieldType::Boolean:
        if (startsBooleanWord(text, "True"))
            setValue(true);
        else if (startsBooleanWord(text, "False"))
            setValue(false);
        else
            throw invalid("'%s' is not a valid boolean value for field '%s'");
        return;
    case FieldType::Float:
    case FieldType::Currency: {
        double parsed = 0;
        if (!platform::tryStrToFloat(text, fs.decimalSeparator, parsed))
            throw invalid("'%s' is not a valid floating point value for field '%s'");
        setValue(parsed);
        return;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        DateTime parsed;
        if (!platform::tryStrToDateTime(text, fs, m_table->now().fields().year, parsed))
            throw Error(
                formatMessage("'%s' is not a valid date and time", {platform::ansiToUtf8(text)}));
        // Date keeps whole days and Time only the time of day: a parse of 1.75 days stores 1.0 in
        // a Date field and 0.75 in a Time field.
        if (type() == FieldType::Date)
            parsed = DateTime::fromMilliseconds(parsed.datePart() * DateTime::msPerDay);
        else if (type() == FieldType::Time)
            parsed = DateTime::fromMilliseconds(parsed.timeOfDayMs());
        setValue(parsed);
        return;
    }
    }
}

// Another type goes through text: 7 stores "7" in a String field, but throws in a Boolean field,
// since "7" begins neither word.
void Field::setAsInteger(std::int32_t v) {
    if (type() == FieldType::Integer)
        setValue(v);
    else
        setAsString(std::to_string(v));
}

void Field::setAsBoolean(bool v) {
    if (type() == FieldType::Boolean)
        setValue(v);
    else
        setAsInteger(v ? 1 : 0);
}

// Integer, String and Boolean fields get the formatted number, so 2.5 stores text in a String
// field and throws in an Integer field, which takes whole numbers only.
void Field::setAsFloat(double v) {
    switch (type()) {
    case FieldType::Float:
    case FieldType::Currency:
        setValue(v);
        return;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        setValue(DateTime::fromDays(v));
        return;
    default:
        setAsString(platform::formatFloatGeneral(v, m_table->formatSettings().decimalSeparator));
    }
}

// Other types get the day number through setAsFloat.
void Field::setAsDateTime(DateTime v) {
    if (type() == FieldType::Date || type() == FieldType::Time || type() == FieldType::DateTime)
        setValue(v);
    else
        setAsFloat(v.toDays());
}

void Field::clear() {
    setValue(std::nullopt);
}

// A String field takes an UnconvertedText as plain text, cut to size(), and empty text becomes
// null; other types store the value as given, without a check of its alternative.
void Field::setValue(std::optional<Value> v) {
    if (v && type() == FieldType::String) {
        // A text field takes any text as it is. Moved out first: assigning the variant destroys
        // the text it would be moved from.
        if (auto* kept = std::get_if<UnconvertedText>(&*v)) {
            std::string text = std::move(kept->text);
            v = std::move(text);
        }
        // An empty name is no name at all.
        auto& text = std::get<std::string>(*v);
        if (text.size() > static_cast<std::size_t>(std::max(size(), 0)))
            text.resize(static_cast<std::size_t>(std::max(size(), 0)));
        if (text.empty())
            v.reset();
    }
    // The table stores it for the current record at this field's index.
    m_table->setValueOf(m_index, std::move(v));
}

} // namespace zorva::rooms
