"""The table the chart fixture scripts chart: a header row and three rows of
numbers in A1:D4 (categories in A2:A4, series in B, C and D)."""
from openpyxl.chart import Reference

ROWS = (['Item', 'North', 'South', 'East'], ['A', 10, 7, 3], ['B', 20, 9, 6], ['C', 15, 11, 8])


def fill(ws, title):
    """Names the sheet and writes the table; returns the categories'
    reference and a function giving a column's values with its header."""
    ws.title = title
    for row in ROWS:
        ws.append(row)
    cats = Reference(ws, min_col=1, min_row=2, max_row=4)

    def values(col):
        return Reference(ws, min_col=col, min_row=1, max_row=4)

    return cats, values
