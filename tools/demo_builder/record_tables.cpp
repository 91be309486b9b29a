/*
 * Turns a text table into one flat array of 16-bit fields in a single pass over its lines. The
 * count line sizes the array and sets the defaults, the header resolves each column name to a
 * field position, and each later row writes its cells through those positions. The order is
 * therefore fixed: count, header, rows. Conversion to Big5 is a separate step on the finished
 * table, because the reader leaves its texts in GBK.
 */
#include "record_tables.h"

#include "files/record_layouts.h"
#include "files/resource_writer.h"

#include <cstring>

namespace {

// A table's own alias wins over a raw field number, and that wins over a layout name, so an alias
// can redirect a name the layout also knows.
ColumnTarget columnTarget(const SourceFile& file, const SourceLine& header, const std::string& name,
                          const TableRules& rules)
{
    auto alias = rules.aliases.find(name);
    if (alias != rules.aliases.end())
        return alias->second;
    if (name.rfind("字段", 0) == 0) {
        ColumnTarget raw;
        raw.kind = ColumnTarget::List;
        // A raw column may take a list that runs on to the end of the record: with 10 fields,
        // field 3 gets width 7.
        raw.first = int(file.number(header, name.substr(strlen("字段")), 0, rules.fieldCount - 1));
        raw.width = rules.fieldCount - raw.first;
        return raw;
    }
    const FieldSpec* spec = rules.layout ? rules.layout->find(name.c_str()) : nullptr;
    // The code below dereferences spec, so it relies on fail not returning.
    if (!spec)
        file.fail(header, "unknown column \"" + name + "\"");
    ColumnTarget target;
    target.first = spec->first;
    target.width = spec->width;
    target.kind = spec->kind == FieldKind::Text      ? ColumnTarget::Text
                  : spec->kind == FieldKind::NumberRun ? ColumnTarget::List
                                                       : ColumnTarget::Number;
    return target;
}

void storeValue(const SourceFile& file, const SourceLine& line, const ColumnTarget& target,
                const std::string& word, int16_t* record)
{
    switch (target.kind) {
    case ColumnTarget::Number:
        record[target.first] = int16_t(file.number(line, word));
        break;
    case ColumnTarget::List: {
        const std::vector<int16_t> values = file.numberList(line, word);
        if (int(values.size()) > target.width)
            file.fail(line, "more than " + std::to_string(target.width) + " values in \"" + word + "\"");
        // A list shorter than the target leaves the remaining fields at their defaults.
        for (size_t i = 0; i < values.size(); ++i)
            record[target.first + int(i)] = values[i];
        break;
    }
    case ColumnTarget::Text:
        // A field holds two bytes, so a text of width 5 may have up to 10 bytes and can fill its
        // fields with no terminating zero.
        if (int(word.size()) > 2 * target.width)
            file.fail(line, "\"" + word + "\" is longer than " + std::to_string(2 * target.width) + " bytes");
        resourcewriter::setText(reinterpret_cast<char*>(record + target.first), 2 * target.width, word);
        break;
    }
}

} // namespace

RecordTable readRecordTable(const std::string& path, const TableRules& rules)
{
    SourceFile file(path);
    RecordTable table;
    table.fieldCount = rules.fieldCount;

    const SourceLine* header = nullptr;
    std::vector<ColumnTarget> targets;
    int numberColumn = -1;
    int noteColumn = -1;
    std::vector<bool> listed;
    for (const SourceLine& line : file.lines()) {
        if (line.words[0] == "!记录数") {
            if (line.words.size() != 2 || table.count != 0)
                file.fail(line, "expected one \"!记录数 N\" before the header");
            // The count is at least 1, so a count of 0 means that this line has not been read yet.
            table.count = int(file.number(line, line.words[1], 1, 100000));
            table.fields.assign(size_t(table.count) * size_t(table.fieldCount), 0);
            listed.assign(size_t(table.count), false);
            if (rules.everyRecord)
                for (int n = 0; n < table.count; ++n)
                    rules.everyRecord(table.record(n));
            continue;
        }
        if (table.count == 0)
            file.fail(line, "the table needs \"!记录数 N\" first");
        if (!header) {
            header = &line;
            for (size_t c = 0; c < line.words.size(); ++c) {
                const std::string& name = line.words[c];
                if (name == "编号")
                    numberColumn = int(c);
                else if (name == "说明")
                    noteColumn = int(c);
                // The number and note columns get an unused placeholder, which keeps targets and a
                // row's words on the same index.
                targets.push_back(name == "编号" || name == "说明" ? ColumnTarget()
                                                                    : columnTarget(file, line, name, rules));
            }
            if (numberColumn < 0)
                file.fail(line, "the header has no column \"编号\"");
            if (noteColumn >= 0 && noteColumn != int(targets.size()) - 1)
                file.fail(line, "\"说明\" must be the last column");
            continue;
        }
        const size_t columns = targets.size();
        // With a note column the note may be left out or run to several words: for three columns,
        // rows of two, three or four words pass. The note being last keeps the other columns in
        // place.
        if (line.words.size() != columns && !(noteColumn >= 0 && line.words.size() >= columns - 1))
            file.fail(line, "the row has " + std::to_string(line.words.size()) + " values for " +
                                std::to_string(columns) + " columns");
        const int number = int(file.number(line, line.words[size_t(numberColumn)], 0, table.count - 1));
        if (listed[size_t(number)])
            file.fail(line, "record " + std::to_string(number) + " is listed twice");
        listed[size_t(number)] = true;
        int16_t* record = table.record(number);
        // Values are laid down in layers: zero, everyRecord, listedRecord, then the row's cells,
        // each overriding the one before.
        if (rules.listedRecord)
            rules.listedRecord(record);
        for (size_t c = 0; c < columns && c < line.words.size(); ++c) {
            if (int(c) == numberColumn || int(c) == noteColumn || isDefault(line.words[c]))
                continue;
            storeValue(file, line, targets[c], line.words[c], record);
        }
    }
    if (table.count == 0)
        file.fail("the table is empty");
    return table;
}

// Run this once per table, since it reads the stored bytes as GBK and overwrites them.
void recordTextsToBig5(RecordTable& table, const RecordLayout& layout)
{
    for (const FieldSpec& spec : layout.fields) {
        if (spec.kind != FieldKind::Text || spec.text != FieldText::SaveBig5)
            continue;
        const size_t width = size_t(spec.width) * 2;
        for (int n = 0; n < table.count; ++n) {
            char* field = reinterpret_cast<char*>(table.record(n) + spec.first);
            // The length is bounded by the field because a full-width text has no zero before the
            // next field.
            const std::string gbk(field, strnlen(field, width));
            const std::string big5 = resourcewriter::toBig5(gbk);
            // Both encodings use one byte for ASCII and two for a Chinese character, so a changed
            // length shows that the conversion failed.
            if (big5.size() != gbk.size())
                throw BuildError(std::string(layout.recordName) + " " + std::to_string(n) +
                                 ": a text without a Big5 form: " + gbkToUtf8Text(gbk));
            resourcewriter::setText(field, int(width), big5);
        }
    }
}
