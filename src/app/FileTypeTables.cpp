/*
 * Fills the extension tables and the open-dialog filters of TFileTypeTables in a fixed order. Each
 * extension table is filled from slot 0 up, and its LAST bound is set to the index of its last
 * filled slot, so readers loop from 0 to that bound inclusive. The label and filter arrays run in
 * parallel, with label i describing filter i, and WKFILTER joins the pairs into one string.
 */
#include "app/FileTypeTables.h"

#include <initializer_list>

namespace app {

namespace {

// Copies entries into table from slot 0 in order and returns the index of the last one written,
// which is the count minus one: ten media extensions give 9. Slots after it are left as they were.
template <size_t N>
int32_t Fill(std::array<plat::UString, N>& table, std::initializer_list<const char16_t*> entries) {
  size_t i = 0;
  for (const char16_t* e : entries) table[i++] = e;
  return static_cast<int32_t>(i) - 1;
}

}  // namespace

void TFileTypeTables::FillFileTypeTables() {
  // Eighteen picture extensions, so LASTPICTURE becomes 17.
  LASTPICTURE = Fill(EXT_PICT_ARR, {u"JPG", u"JPE", u"JPEG", u"JP2", u"TIFF", u"TIF", u"J2K", u"BMP", u"ICO", u"TGA",
                                    u"PNG", u"PSD", u"GIF", u"WMF", u"HDP", u"JXR", u"WDP", u"ICNS"});
  LASTMEDIA = Fill(EXT_MULT_ARR, {u"WAV", u"WMA", u"MP3", u"AVI", u"WMV", u"MP4", u"MOV", u"M4V", u"FLV", u"MPG"});
  LASTTEXT = Fill(EXT_TEXT_ARR, {u"TXT", u"RTF", u"INI", u"LOG", u"BAT", u"BAK", u"DOS", u"SYS", u"WRI",
                                 u"LST", u"URL", u"MSG", u"WPS", u"DOC", u"WDB", u"HTM", u"HTML", u"SHTM",
                                 u"SHTML", u"ASP", u"PHP", u"PDF", u"XML", u"EML", u"DAT", u"CDA", u"CSV"});
  Fill(EXT_DATA_ARR, {u"CDS", u"SDB", u"MDB", u"FDB", u"XLS", u"XLSX", u"GDB", u"DBF"});
  LASTDATA = 5;  // GDB and DBF lie beyond the bound readers use
  Fill(FILELABEL_ARR,
       {u"JPEG and JPEG2000 (JPG, JP2 and J2K)", u"TIFF Formats", u"BMP Formats", u"Icons and Cursors",
        u"Portable Network Graphics Format", u"PhotoShop Format (PSD) and TGA", u"Microsoft Media Format (WMF)",
        u"Graphic Interchange Format (GIF)", u"All Picture Files", u"Wave Files", u"Music Files", u"Video Files",
        u"Multimedia Files", u"Text Files", u"Document Files", u"Document and Text Files",
        u"Database Files: DataSnap, SQLLite, MS Access, Firebird, and Excel Database Files", u"All Files"});
  Fill(FILEFILTR_ARR,
       {u"*.JPG;*.JPE;*.JPEG;*.J2K;*.JP2", u"*.TIFF;*.TIF", u"*.BMP", u"*.ICO;*.ICNS", u"*.PNG", u"*.PSD;*.TGA",
        u"*.WMF", u"*.GIF", u"*.JPG;*.JPE;*.JPEG;*.J2K;*.JP2;*.TIFF;*.TIF;*.BMP;*.ICO;*.ICNS;*.PNG;*.PSD;*.WMF;*.GIF;*.TGA",
        u"*.WAV", u"*.WMA;*.MP3", u"*.AVI;*.WMV;*.MP4;*.MPG;*.MOV;*.M4V;*.FLV",
        u"*.WAV;*.WMA;*.MP3;*.AVI;*.WMV;*.MP4;*.MPG;*.MOV;*.M4V;*.FLV",
        u"*.TXT;*.RTF;*.INI;*.LOG;*.BAT;*.BAK;*.DOS;*.SYS;*.WRI;*.LST;*.URL;*.MSG;*.RTE",
        u"*.DOC;*.WDB;*.HTM;*.HTML;*.SHTM;*.SHTML;*.ASP;*.PHP;*.PDF;*.XML;*.EML;*.DAT;*.CSV;*.CDA",
        u"*.TXT;*.RTF;*.INI;*.LOG;*.BAT;*.BAK;*.DOS;*.SYS;*.WRI;*.LST;*.URL;*.MSG;*.RTE;*.DOC;*.WDB;*.HTM;*.HTML;*.SHTM;"
        u"*.SHTML;*.ASP;*.PHP;*.PDF;*.XML;*.EML;*.DAT;*.CSV",
        u"*.CDS;*.SDB;*.MDB;*.FDB;*.XLS;*.XLSX", u"*.*"});
  TOTAL_FILTERS = 17;
  WKFILTER.clear();
  // Only the first 17 of the 18 pairs are joined, so "All Files" stays out of WKFILTER. The second
  // pair, for example, adds "TIFF Formats|*.TIFF;*.TIF|", and the string ends with a "|".
  for (int32_t i = 0; i < TOTAL_FILTERS; ++i) WKFILTER += FILELABEL_ARR[i] + u"|" + FILEFILTR_ARR[i] + u"|";
  FILE_EXT = u"*.JPG";
}

}  // namespace app
