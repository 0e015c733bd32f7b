#!/usr/bin/python3
"""Prints the tables openpyxl reads from a package: per sheet each table's
name, id, range, totals row count, style and flags, and every column with
its totals function, label and formula (and its calculated formula when
it has one).

    /usr/bin/python3 dump_tables.py FILE.xlsx
"""

import sys

import openpyxl


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    for name in sorted(book.defined_names.definedName, key=lambda n: n.name):
        print(f"name {name.name} {name.attr_text}")
    for sheet in book.worksheets:
        print(f"sheet {sheet.title}")
        for table in sheet.tables.values():
            style = table.tableStyleInfo
            flags = ""
            if style is not None:
                flags = (f"{style.name} first={style.showFirstColumn} last={style.showLastColumn} "
                         f"rows={style.showRowStripes} cols={style.showColumnStripes}")
            print(f" table {table.displayName} name={table.name} id={table.id} ref={table.ref} "
                  f"totals={table.totalsRowCount} autofilter={table.autoFilter.ref if table.autoFilter else None} "
                  f"{flags}")
            for column in table.tableColumns:
                formula = column.totalsRowFormula.attr_text if column.totalsRowFormula is not None else None
                calculated = column.calculatedColumnFormula
                print(f"  column {column.id} {column.name} function={column.totalsRowFunction} "
                      f"label={column.totalsRowLabel} formula={formula}"
                      + (f" calculated={calculated.attr_text}" if calculated is not None else ""))
            if table.totalsRowCount:
                last = sheet[table.ref][-1]
                print("  totals row " + " | ".join(str(cell.value) for cell in last))


if __name__ == "__main__":
    main()
