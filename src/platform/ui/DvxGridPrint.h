#pragma once
// The grid printing itself: the title at the top of every page, then the
// cells as the screen paints them (fills, pictures, and texts in their
// fonts, colours, alignments, line breaks and turns, merged blocks whole)
// in the grid's column widths and row heights, scaled from screen pixels to
// the page. Columns that do not fit across a page go on the pages after all
// rows of the columns before them.

#include "platform/rtl/UString.h"

namespace plat {

class TDvxGrid;
class TPrinter;

// Prints the grid's data cells (not the fixed header row and column) as one
// job titled `title`.
void PrintGrid(const TDvxGrid& grid, TPrinter& printer, UStringView title);

}  // namespace plat
