#!/usr/bin/env python3
"""Checks an exported workbook (.xlsx) with an independent reader.

    check_workbook.py WORKBOOK EXPECTED.json

EXPECTED holds "title", "columns" (n), "rows" (R, the grid's rows), "cells"
(R rows of n cells, each ["n", number], ["s", text] or ["blank"]), "pixels"
(the grid's column widths) and "fontSize".  The fixed format of the export is
checked here: the title in row 1 merged over the columns, font "宋体" bold 20,
row height 28; data rows 18 high with hairline borders on all four sides, the
font size given and wrapping; row R + 2 wrapped and centred over columns 1 to
13; column widths within a pixel of the grid's x 0.1188 characters; margins,
right footer, portrait orientation and row 1 as print titles.  Prints "ok" or
the differences, and exits non-zero on any difference.
"""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
problems = []


def check(condition, message):
    if not condition:
        problems.append(message)


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def split_reference(reference):
    match = re.match(r"([A-Z]+)(\d+)$", reference)
    letters, row = match.group(1), int(match.group(2))
    column = 0
    for letter in letters:
        column = column * 26 + ord(letter) - 64
    return column - 1, row


def text_of(element):
    """The text of a string item; _xHHHH_ stands for the character HHHH (a CR, a tab)."""
    text = "".join(t.text or "" for t in element.iter("{%s}t" % NS["m"]))
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def main(workbook_path, expected_path):
    with open(expected_path, encoding="utf-8") as file:
        expected = json.load(file)
    n, rows = expected["columns"], expected["rows"]
    book = zipfile.ZipFile(workbook_path)
    names = book.namelist()
    sheet = ET.fromstring(book.read("xl/worksheets/sheet1.xml"))
    styles = ET.fromstring(book.read("xl/styles.xml"))
    strings = []
    if "xl/sharedStrings.xml" in names:
        strings = [text_of(si) for si in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", NS)]
    fonts = styles.findall("m:fonts/m:font", NS)
    borders = styles.findall("m:borders/m:border", NS)
    formats = styles.findall("m:cellXfs/m:xf", NS)

    cells, heights = {}, {}
    for row in sheet.findall("m:sheetData/m:row", NS):
        if row.get("ht"):
            heights[int(row.get("r"))] = float(row.get("ht"))
        for cell in row.findall("m:c", NS):
            cells[split_reference(cell.get("r"))] = cell

    def value(column, row):
        cell = cells.get((column, row))
        if cell is None:
            return ["missing"]
        check(cell.find("m:f", NS) is None, "%s%d holds a formula" % (column_name(column), row))
        kind, v = cell.get("t"), cell.find("m:v", NS)
        if kind == "s":
            return ["s", strings[int(v.text)]]
        if kind == "inlineStr":
            return ["s", text_of(cell)]
        if v is None:
            return ["blank"]
        return ["n", float(v.text)]

    def style(column, row):
        cell = cells.get((column, row))
        return formats[int(cell.get("s", "0"))] if cell is not None else None

    # Row 1: the title.
    check(value(0, 1) == ["s", expected["title"]], "A1 is %r" % (value(0, 1),))
    merges = [m.get("ref") for m in sheet.findall("m:mergeCells/m:mergeCell", NS)]
    if n > 1:
        check(merges == ["A1:%s1" % column_name(n - 1)], "merged ranges %r" % merges)
    title_format = style(0, 1)
    font = fonts[int(title_format.get("fontId"))]
    check(font.find("m:name", NS).get("val") == "宋体", "title font %r" % font.find("m:name", NS).get("val"))
    check(font.find("m:b", NS) is not None, "the title is not bold")
    check(float(font.find("m:sz", NS).get("val")) == 20, "title size")
    alignment = title_format.find("m:alignment", NS)
    check(alignment is not None and alignment.get("horizontal") == "center", "the title is not centred")
    check(heights.get(1) == 28, "row 1 height %r" % heights.get(1))

    # The grid: values, types, borders, font size, wrapping, row heights.
    for r in range(rows):
        sheet_row = r + 2
        check(heights.get(sheet_row) == 18, "row %d height %r" % (sheet_row, heights.get(sheet_row)))
        for c in range(n):
            where = "%s%d" % (column_name(c), sheet_row)
            want = expected["cells"][r][c]
            got = value(c, sheet_row)
            if want[0] == "n":
                want = ["n", float(want[1])]
            check(got == want, "%s is %r, not %r" % (where, got[:2] if got[0] != "s" else ["s", got[1][:40]],
                                                       want[:2] if want[0] != "s" else ["s", want[1][:40]]))
            xf = style(c, sheet_row)
            if xf is None:
                continue
            border = borders[int(xf.get("borderId"))]
            for side in ("left", "right", "top", "bottom"):
                element = border.find("m:" + side, NS)
                check(element is not None and element.get("style") == "hair", "%s has no hairline %s" % (where, side))
            size = float(fonts[int(xf.get("fontId"))].find("m:sz", NS).get("val"))
            check(size == expected["fontSize"], "%s font size %r" % (where, size))
            alignment = xf.find("m:alignment", NS)
            check(alignment is not None and alignment.get("wrapText") == "1", "%s does not wrap" % where)

    # The row below the table.
    below = rows + 2
    for c in range(13):
        xf = style(c, below)
        where = "%s%d" % (column_name(c), below)
        alignment = xf.find("m:alignment", NS) if xf is not None else None
        check(alignment is not None and alignment.get("wrapText") == "1" and alignment.get("horizontal") == "center",
              "%s is not wrapped and centred" % where)
    check((13, below) not in cells, "the row below the table reaches past column 13")

    # Column widths: within a pixel of what the grid's width gives (7 pixels a character, 5 of padding).
    widths = {}
    for col in sheet.findall("m:cols/m:col", NS):
        for index in range(int(col.get("min")), int(col.get("max")) + 1):
            widths[index - 1] = float(col.get("width"))
    for c, pixels in enumerate(expected["pixels"]):
        want = int(pixels * 0.1188 * 7 + 0.5) + 5
        got = int(widths.get(c, -1) * 7 + 0.5)
        check(abs(got - want) <= 1, "column %s is %d pixels wide, not %d" % (column_name(c), got, want))

    # Page set-up.
    margins = sheet.find("m:pageMargins", NS)
    for name, points in (("header", 200 / 7), ("footer", 120 / 7), ("top", 200 / 7), ("bottom", 260 / 7),
                         ("left", 100 / 7), ("right", 100 / 7)):
        check(abs(float(margins.get(name)) - points / 72) < 1e-6, "%s margin %s" % (name, margins.get(name)))
    footer = sheet.find("m:headerFooter/m:oddFooter", NS)
    check(footer is not None and footer.text == "&R第&P页/共&N页", "footer %r" % (footer.text if footer is not None else None))
    header = sheet.find("m:headerFooter/m:oddHeader", NS)
    check(header is None or not header.text, "a header %r" % (header.text if header is not None else None))
    setup = sheet.find("m:pageSetup", NS)
    check(setup is not None and setup.get("orientation") == "portrait", "not portrait")
    workbook = ET.fromstring(book.read("xl/workbook.xml"))
    titles = [d.text for d in workbook.findall("m:definedNames/m:definedName", NS)
              if d.get("name") == "_xlnm.Print_Titles"]
    check(titles == ["Sheet1!$1:$1"], "print titles %r" % titles)

    if problems:
        print("\n".join(problems[:40]))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
