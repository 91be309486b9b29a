// Record tables written as text: a "!记录数 N" line, a header line of column
// names, then one row per record.  Column names are the field names of the
// record layouts (files/record_layouts.h), "编号" (the record number), "说明"
// (a note, ignored), "字段N" (raw field N) or a table's own aliases.  A column
// of a run of fields takes a comma-separated list; "-" keeps the default.
#pragma once

#include "source_reader.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct RecordLayout;

// Where a column's value goes.
struct ColumnTarget {
    enum Kind { Number, List, Text } kind = Number;
    int first = 0;   // field index
    int width = 1;   // fields covered (a text covers 2 x width bytes)
};

struct RecordTable {
    int fieldCount = 0;
    int count = 0;
    std::vector<int16_t> fields;  // count x fieldCount, text fields in GBK

    int16_t* record(int number) { return fields.data() + size_t(number) * size_t(fieldCount); }
    const int16_t* record(int number) const { return fields.data() + size_t(number) * size_t(fieldCount); }
    std::string bytes() const
    {
        return std::string(reinterpret_cast<const char*>(fields.data()), fields.size() * 2);
    }
};

struct TableRules {
    const RecordLayout* layout = nullptr;     // named fields; null for tables without one
    int fieldCount = 0;
    std::map<std::string, ColumnTarget> aliases; // GBK names
    std::function<void(int16_t*)> everyRecord;   // defaults of every record, listed or not
    std::function<void(int16_t*)> listedRecord;  // defaults of the records the file lists
};

RecordTable readRecordTable(const std::string& path, const TableRules& rules);

// The text fields that saves keep in Big5, converted from GBK in place.
void recordTextsToBig5(RecordTable& table, const RecordLayout& layout);
