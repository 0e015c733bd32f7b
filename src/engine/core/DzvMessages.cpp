/*
 * Keeps the engine's fixed message texts and formula vocabulary, and turns them into strings or
 * exceptions. Core messages, labels and conditional-format messages are read from constant tables
 * through one mutex, and "{n}" or "{n:fmt}" placeholders are filled from a TArgs list by
 * FormatMessageText. Formula error texts and formula tokens live in a FormulaTables object that
 * FormulaVocabularyModule builds when it starts and frees when it stops. Every lookup of those
 * tables goes through Tables(), including the TRUE and FALSE text used for boolean arguments. Any
 * message with a bool argument therefore depends on that module as well.
 */
#include "engine/core/DzvMessages.h"

#include <array>
#include <mutex>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/EngineModule.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/NumberText.h"

namespace dzv {
namespace {

using plat::UString;
using plat::UStringView;

// Default texts of the core messages, by code.
constexpr const char16_t* kCoreMessages[kCoreMessageCount] = {
    u"DudoZov: Internal Error.",  // 0
    u"Invalid cell value: \"{0}\"",  // 1
    u"There is no open file.",  // 2
    u"Invalid row index: \"{0}\"",  // 3
    u"Invalid column index: \"{0}\"",  // 4
    u"Invalid value for parameter \"{0}\": {1} is not on the range {2} - {3}",  // 5
    u"Invalid value for parameter \"{0}\": {1} There are no elements in the list.",  // 6
    u"Invalid value for parameter \"{0}\": {1} is not a valid value.",  // 7
    u"The named range \"{1}\" on the Excel template refers to DataTable \"{0}\" which is not defined. Verify that you added the dataset with DudoZovReport.AddTable method.",  // 8
    u"Sheet does not exist: \"{0}\"",  // 9
    u"Formula too long: \"{0}\"'",  // 10
    u"String expected on formula: \"{0}\"",  // 11
    u"Unterminated string on formula: \"{0}\"",  // 12
    u"Unexpected Identifier: \"{0}\" on formula \"{1}\"",  // 13
    u"Unexpected character \"{0}\" at pos {1} on formula: \"{2}\"",  // 14
    u"Table \"{0}\" doesn't exist at pos {1} on formula: \"{2}\"",  // 15
    u"Table \"{0}\" doesn't exist.",  // 16
    u"Missing closing parentheses on formula: \"{0}\"",  // 17
    u"Missing closing square bracket on formula: \"{0}\"",  // 18
    u"Invalid number of parameters to function \"{0}\": Expected between {1} and {2} parameters and found {3}",  // 19
    u"Unexpected end of formula: \"{0}\"",  // 20
    u"Formula must start with \"=\" or \"{{=\": \"{0}\"'",  // 21
    u"Formula can't be evaluated: \"{0}\"",  // 22
    u"Filter can't be evaluated: \"{0}\"{1}",  // 23
    u"Function not found: \"{0}\" on formula \"{1}\"",  // 24
    u"The formula in cell \"{0}\" has a circular reference to itself.",  // 25
    u"Invalid Cell: \"{0}\"",  // 26
    u"Invalid Cell: \"{0}\". If you are trying to set a named range linked to other file, make sure to create a workspace including all the files first.",  // 27
    u"Invalid range: \"{0}\". A valid range is for example A1:A2",  // 28
    u"The name defining band \"{0}\" has a negative number of rows or columns. Verify it has absolute references ($A$1:$B$2) instead of relative ($A$1:B2).",  // 29
    u"Missing Closing Tag on formula: \"{0}\"",  // 30
    u"Missing Arguments on function \"{0}\" ",  // 31
    u"Too much arguments on function: \"{0}\"",  // 32
    u"The number of arguments on function: \"{0}\" must be a multiple of 2.",  // 33
    u"Trying to read after the last record of the table.",  // 34
    u"Trying to read before the first record of the table.",  // 35
    u"Ranges \"{0}\" and \"{1}\" intersect.",  // 36
    u"Ranges \"{0}\" and \"{1}\" are the same, and DudoZov can't determine which one is the master and which one the detail. If you want {0} to be the master, try to define \"{2}\". If you want {1} to be the master, try to define \"{3}\". ",  // 37
    u"Function with index {0} is not defined. Verify your localized copy of FunctionNames.resx",  // 38
    u"Identifier \"{0}\" is not defined. Verify your localized copy of {1}",  // 39
    u"Format \"{0}\" is not defined on the config sheet.",  // 40
    u"Format \"{0}\" was already defined the config sheet. You can't define a format twice in the same config sheet.",  // 41
    u"Expression \"{0}\" was already defined the config sheet.",  // 42
    u"Column \"{0}\" does not exist on table \"{1}\"",  // 43
    u"Report Variable \"{0}\" is not defined.",  // 44
    u"Dataset \"{0}\" does not have a corresponding field.",  // 45
    u"Dataset \"{0}\" is not inside any named range on the worksheet.",  // 46
    u"Image is invalid.",  // 47
    u"Error trying to create an empty image of dimensions {0} x {1} and PixelFormat \"{2}\". Probably out of memory.",  // 48
    u"Error while processing <#include> report \"{0}\": {1}",  // 49
    u"Too many nested <#includes>. Probably a file is including itself: \"{0}\"",  // 50
    u"Too many nested objects. Probably there is an error in the file and an object is including itself.",  // 51
    u"Can't find named range \"{0}\"",  // 52
    u"Invalid range type on include: \"{1}\". It must be \"__\", \"_\", \"II_\" or \"I_\".",  // 53
    u"DudoZov: Unexpected error.",  // 54
    u"User defined function \"{0}\" is null. Verify that on the code \"SetUserFunction({0}, functionImp)\", functionImp is not null.",  // 55
    u"User defined format \"{0}\" is null. Verify that on the code \"SetUserFormat({0}, formatImp)\", formatImp is not null.",  // 56
    u"The config sheet, cell \"{1}\", on the Excel template refers to DataTable \"{0}\" which is not defined. Verify that you added the dataset with DudoZovReport.AddTable method.",  // 57
    u"The expression \"{1}\" on the Excel template refers to DataTable \"{0}\" which is not defined. Verify that the cell with the expression is inside a \"__{0}__\" or similar named range.",  // 58
    u"Property \"RecalcMode\" can only be changed before opening any file.",  // 59
    u"\"Workbook\" parameter cannot be null for this method.",  // 60
    u"Error with the compression engine",  // 61
    u"Invalid relationship on cell \"{0}\" on the config sheet. You must specify both tables and fields related.",  // 62
    u"Invalid relationship on cell \"{0}\" on the config sheet. \"{1}\" needs to specify 2 and only 2 tables for the relationship.",  // 63
    u"Invalid relationship on cell \"{0}\" on the config sheet. \"{1}\" is not a valid field relationship definition.",  // 64
    u"Invalid relationship on cell \"{0}\" on the config sheet. Table \"{1}\" does not belong to a Dataset.",  // 65
    u"Table \"{0}\" does not exist.",  // 66
    u"Field count of master and detail key field must be the same.",  // 67
    u"Invalid relationship on cell \"{0}\" on the config sheet. Field relation \"{1}\" must relate 2 and only 2 fields.",  // 68
    u"Direct SQL calls on the config sheet should have 2 parameters (Connection and SQL string). \"{0}\" is not a valid parameter list.",  // 69
    u"SPLIT calls on the config sheet should have 2 parameters (Table and row count). \"{0}\" is not a valid parameter list.",  // 70
    u"Second Parameter on SPLIT calls must be a number bigger than 0 specifying the row count that you want to use to split the dataset. \"{0}\" is not a valid parameter.",  // 71
    u"TOP calls on the config sheet should have 2 parameters (Table and row count). \"{0}\" is not a valid parameter list.",  // 72
    u"Second Parameter on TOP calls must be a number bigger than 0 specifying the maximum row count that you want in the dataset. \"{0}\" is not a valid parameter.",  // 73
    u"ATLEAST calls on the config sheet should have 2, 3 or 4 parameters (Table, row count and optionally a default value, and a number of which the total of rows must be multiple of). \"{0}\" is not a valid parameter list.",  // 74
    u"Second Parameter on ATLEAST calls must be a number equal or bigger than 0 specifying the minimum row count that you want in the dataset. \"{0}\" is not a valid parameter.",  // 75
    u"Fourth Parameter on ATLEAST calls must be a number bigger than 0 specifying a number of which the total number of rows will be multiple of \"{0}\" is not a valid parameter.",  // 76
    u"ROW calls on the config sheet should have 1 parameter (Table name). \"{0}\" is not a valid parameter list.",  // 77
    u"Parameter on ROWS calls must be a number equal or bigger than 0 specifying the row count that you want in the dataset. \"{0}\" is not a valid parameter.",  // 78
    u"COLUMN calls on the config sheet should have 1 parameter (Table name). \"{0}\" is not a valid parameter list.",  // 79
    u"JOIN calls on the config sheet should have at least 2 parameters (Tables to join). \"{0}\" is not a valid parameter list.",  // 80
    u"UNION calls on the config sheet should have at least 2 parameters (Tables to join). \"{0}\" is not a valid parameter list.",  // 81
    u"There is a missing closing parenthesis on DIRECT SQL: \"{0}\".",  // 82
    u"There is a missing closing parenthesis on SPLIT command: \"{0}\".",  // 83
    u"There is a missing closing parenthesis on TOP command: \"{0}\".",  // 84
    u"There is a missing closing parenthesis on ATLEAST command: \"{0}\".",  // 85
    u"There is a missing closing parenthesis on ROWS command: \"{0}\".",  // 86
    u"There is a missing closing parenthesis on COLUMNS command: \"{0}\".",  // 87
    u"There is a missing closing parenthesis on JOIN command: \"{0}\".",  // 88
    u"There is a missing closing parenthesis on UNION command: \"{0}\".",  // 89
    u"There is a missing closing parenthesis on USER TABLE command: \"{0}\".",  // 90
    u"The adapter \"{0}\" mentioned on a DIRECT SQL call cannot be found. Verify that you called DudoZovReport.AddConnection();",  // 91
    u"The adapter \"{0}\" has not Insert Command defined. Edit the adapter and add any SQL command to it.;",  // 92
    u"The SQL \"{0}\" is invalid. For security reasons, it cannot include special characters such as \";\" and it must start with \"SELECT\". If you need to use this command anyway, set DudoZovReport.DisableSQLValidation = true before running the report.",  // 93
    u"DataSet should not be null.",  // 94
    u"Adapter should not be null.",  // 95
    u"There is a missing closing parenthesis on Filter: \"{0}\".",  // 96
    u"Error reading configuration sheet on row {0}: \"{1}\".",  // 97
    u"DISTINCT filter needs a list of fields as parameters.",  // 98
    u"SQL parameter cannot be NULL",  // 99
    u"Sql parameter \"{0}\" not found. To add an SQL parameter to a report, use DudoZovReport.AddSqlParameter().",  // 100
    u"End of stream reached with {0} bytes left to read",  // 101
    u"Error on formula \"{0}\" Arrays must have the same number of columns on each row.",  // 102
    u"Invalid array column length: \"{0}\" Columns on an array must be between 1 and {1}.",  // 103
    u"Invalid array row length: \"{0}\" Rows on an array must be between 1 and {1}.",  // 104
    u"Invalid error code: \"{0}\".",  // 105
    u"The folder \"{0}\" does not contain any file of type \"{1}\".",  // 106
    u"The folder with truetype fonts: \"{0}\" does not exist.",  // 107
    u"Cannot find the Tiff encoder.",  // 108
    u"Invalid image format.",  // 109
    u"The value \"{0}\" is not a valid parameter for the <#HTML> tag: The allowed values are: \"<#HTML({1})>\" y \"<#HTML({2})>\"",  // 110
    u"The value \"{0}\" is not a valid parameter for the <#ROW HEIGHT> or <#COLUMN WIDTH> tags: The allowed values are: \"{1}\", \"{2}\", \"{3}\" or a number indicating the row height or column width.",  // 111
    u"The value \"{0}\" is not a valid second parameter for the <#ROW HEIGHT> or <#COLUMN WIDTH> tags: It must be a number indicating the adjustment percent.",  // 112
    u"The value \"{0}\" is not a valid third parameter for the <#ROW HEIGHT> or <#COLUMN WIDTH> tags: It must be a number indicating the absolute adjustment.",  // 113
    u"The value \"{0}\" is not a valid fourth or fifth parameter for the <#ROW HEIGHT> or <#COLUMN WIDTH> tags: It must be \"{1}\", \"{2}\" or a number indicating the maximum or minimum width or height of the column or row.",  // 114
    u"The value \"{0}\" is not a valid parameter for the <#REF> tag: When <#REF> is called with one or three parameters, the first parameter should be a valid named range or a report expression that contains a formula with a reference.",  // 115
    u"The value \"{0}\" is not a valid parameter for the <#REF> tag: When <#REF> is called with two parameters, they should be numbers with the relative offsets from the current cell.",  // 116
    u"The value \"{0}\" is not a valid parameter for the <#REF> tag: When <#REF> is called with three parameters, the second and third parameter should be \"{1}\" or \"{2}\".",  // 117
    u"The value \"{0}\" is not a valid parameter on <#AUTOFIT SETTINGS> tag: it must be a number specifying the adjustment. (use 100 for default)\".",  // 118
    u"The value \"{0}\" is not a valid parameter on <#AUTOFIT SETTINGS> tag: it must be a number specifying the adjustment. (use 0 for default)\".",  // 119
    u"The value \"{0}\" is not a valid parameter on <#AUTOFIT SETTINGS> tag: it must be \"{1}\" or \"{2}\".",  // 120
    u"The value \"{0}\" is not a valid parameter on <#AUTOFIT SETTINGS> tag: it must be \"{1}\", \"{2}\", \"{3}\" or \"{4}\".",  // 121
    u"The table \"{0}\" was created with a SPLIT tag, and so it needs to have a direct detail named \"{1}\". Note that there can be only one detail, and it should be a direct child.",  // 122
    u"The table \"{0}\" has more than one SPLIT assigned (\"{1}\" and \"{2}\"). There can only be one SPLIT tag per table.",  // 123
    u"The template has USER TABLE tags, but the report doesn't have an UserTable event assigned.",  // 124
    u"The table \"{0}\" does not support filtering on the config sheet.",  // 125
    u"The table \"{0}\" cannot be used with the tag \"{1}\". Table might not support accessing its records in random order.",  // 126
    u"The table \"{0}\" cannot be used with the tag \"{1}\" on the config sheet.",  // 127
    u"The table \"{0}\" cannot be used in a master-detail relationship.",  // 128
    u"The table \"{0}\" cannot be used as source in a Lookup tag.",  // 129
    u"Encoding \"{0}\" cannot be used to create a MIME file. Please use UTF-8, ASCII or any other compatible encoding.",  // 130
    u"Before exporting a sheet you need to call BeginExport.",  // 131
    u"Before printing a sheet you need to call BeginPrint.",  // 132
    u"A \"preprocess\" tag cannot be nested.",  // 133
    u"The value \"{0}\" is not a valid parameter on <#DEFINED> tag: it must be \"{1}\" or \"{2}\".",  // 134
    u"The value \"{0}\" is not a valid parameter on <#DELETE ROW/COL> tag: it must be \"{1}\" or \"{2}\".",  // 135
    u"This operation requires UNMANAGED permissions, but DudoZov has been compiled with the \"FULLYMANAGED\" variable enabled. In order to execute this command, recompile DudoZov without defining FULLYMANAGED.",  // 136
    u"The name \"{0}\" in the format definition \"{1}\" (config sheet) is not valid. It should be a valid format identifier, like \"Border\" or \"Font\".",  // 137
    u"Error in cell {0}: \"{1}\"",  // 138
    u"ERROR: {0}",  // 139
    u"ERROR: Parameter \"{0}\" is invalid in an include. Must be \"{1}\" or \"{2}\"",  // 140
    u"ERROR: Parameter \"{0}\" is invalid in an include. Must be \"{1}\", \"{2} or {3}\"",  // 141
    u"The value \"{0}\" is not a valid parameter for tag <#AUTO PAGE BREAKS>: It must be a number between 0 and 100 indicating the minimum percent of the page that must be used in order to add an automatic page break.",  // 142
    u"The value \"{0}\" is not a valid parameter for tag <#AUTO PAGE BREAKS>: It must be a number between 50 and 100 indicating the percent of the page that will be used as real size when calculating the page breaks.",  // 143
    u"Parameter \"{0}\" es invalid for tag <#IMGPOS>: Must be empty, \"{1}\", \"{2}\" or \"{3}\".",  // 144
    u"Parameter \"{0}\" es invalid for tag <#IMGFIT>: Must be empty or \"{1}\".",  // 145
    u"Cannot add Spreadsheet \"{0}\" to the Workspace, because the workspace already contains a reference to it. Spreadsheet references in a workspace must be unique.",  // 146
    u"First parameter for tag <#Aggregate> is invalid. It is \"{0}\" and should be \"Max\", \"Min\", \"Sum\" or \"Avg\".",  // 147
    u"Filter \"{0}\" in tag <#Aggregate> is invalid. It must return a boolean value.",  // 148
    u"Filter \"{0}\" is invalid. It must return a boolean value.",  // 149
    u"Can't find font \"{0}\". We will use font \"{1}\" as a substitute font.",  // 150
    u"Font \"{0}\" doesn't contain character \"{1}\" (\"{2}\") so it will display as an empty square. Try to use other font to get the real character, or set a suitable \"FallbackFont\".",  // 151
    u"Font \"{0}\" has been replaced by \"{1}\" in the characters it doesn't contain.",  // 152
    u"Font \"{0}\" doesn't contain an specific font definition for {1}. DudoZov will try to fake {1}, but it will not look as good as a dedicated font, and it will not work with fonts embedded.",  // 153
    u"The requested font (\"{0}\" size=\"{1}\" style=\"{2}\") cannot be created. Error is: \"{3}\"",  // 154
    u"The name cannot be empty.",  // 155
    u"The name cannot have more than {0} characters.",  // 156
    u"Style \"{0}\" doesn't exist.",  // 157
    u"Named style \"{0}\" already exists.",  // 158
    u"Style \"{0}\" is a built-in style and can't be renamed.",  // 159
    u"Style \"{0}\" is a built-in style and can't be deleted.",  // 160
    u"Style formats cannot be added with AddFormat. If you want to create a style, use SetStyle instead. If you want to format a cell, set TDzvFormat.IsStyle = false  and TDzvFormat.Parent = \"This Style\" before calling AddFormat.",  // 161
    u"You can't replace a style format by a cell format or viceversa. When changing XF formats, you need to replace them with formats of the same type.",  // 162
    u"Cannot read property \"{0}\". The class contains a color of type \"{1}\" and the property \"{0}\" is only valid when ColorType is of kind \"{2}\".",  // 163
    u"The value \"{1}\" is invalid for TExcelColor.{0}. It must be between \"{2}\" and \"{3}\".",  // 164
    u"The value is invalid for TExcelColor.{0}. It must be a member of the enumeration, and not be \"None\".",  // 165
    u"String constant \"{0} in formula \"{1}\" is too long. (max 255 chars)",  // 166
    u"A cell in this file has a border style defined, but not a border color. This would make Excel crash when loading this file. If you are setting a border style with TDzvBorders.Style, make sure you set a border color too with TDzvBorders.Color.",  // 167
    u"You can't use a themed color to define a theme color.",  // 168
    u"The parameter \"{0}\" cannot be null.",  // 169
    u"The parameter \"{0}\" cannot be null or empty.",  // 170
    u"The range name \"{0}\" already exists.",  // 171
    u"The range name \"{0}\" contains invalid characters. It must contain only letters, numbers and spaces and must begin with a letter. It can't be a valid cell reference either.",  // 172
    u"Enum is not defined.",  // 173
    u"Error in detail table \"{0}\" Can't find the master.",  // 174
    u"Error in table \"{0}\". Expression \"{1}\" is not a valid sort string.",  // 175
    u"\"Lookup\" tag key names can't be empty.",  // 176
    u"Error in Lookup tag. Key values and key names must have the same number of elements.",  // 177
    u"Table \"{0}\" doesn't support filters. To support them it must implement a \"Where(string)\" method.",  // 178
    u"The count of records in a table is different from the actual number of records on it. This means that someone else has inserted or deleted records while this report was running. To avoid this issue, make sure you run the report with isolation level = SNAPSHOT.",  // 179
    u"Format on date \"{0}\" in filter \"{1}\" is invalid. Format must be \"{2}\".",  // 180
    u"Invalid xlsx file.",  // 181
    u"File doesn't have a valid content-type",  // 182
    u"Invalid zip file.",  // 183
    u"Compression mode not supported.",  // 184
    u"Trying to read after the end of the stream.",  // 185
    u"Invalid local header in the zip file.",  // 186
    u"File name for the file inside zip is too long.",  // 187
    u"Invalid Index.",  // 188
    u"Can't read from a compression stream.",  // 189
    u"Can't seek in a compression stream.",  // 190
    u"You must specify a folder to compress.",  // 191
    u"Incompatible Types: Value is of type {0} and should be of type {1}.",  // 192
    u"There are no pages to print. Verify that the print range is valid.",  // 193
    u"Error trying to embed font \"{0}\" in the document. Font licensing doesn't allow embedding.",  // 194
    u"Conditional format can't be null.",  // 195
    u"Value type is invalid for ShapeOption \"{0}\".",  // 196
    u"The XML that defines a ShapeGeom must begin with \"shapeGeom\" and it starts with \"{0}\".",  // 197
    u"The first element in a ShapeGeom must be \"prstGeom\" or \"custGeom\" and it is \"{0}\".",  // 198
    u"The column \"{0}\" in formula \"{1}\" doesn't exist.",  // 199
    u"A table style name cannot be empty.",  // 200
    u"The table style name \"{0}\" does not exist in the workbook.",  // 201
    u"The table style name \"{0}\" already not exist in the workbook.",  // 202
    u"Strict xlsx files don't support macros. You must save the file as xlsx (not xlsm), or set Spreadsheet.StrictXml = false.",  // 203
    u"Can't use table \"{0}\" as datasource for the report because it has a single row. In order to expand, the table in the template must have at least 2 rows: One row for the data and one empty row after that. The empty row will be removed automatically from the result.",  // 204
    u"The stack is empty.",  // 205
    u"Empty array member in the formula \"{0}\". Arrays in Excel formulas can't have empty elements.",  // 206
    u"Invalid array member in the formula \"{0}\". Arrays in Excel formulas can only have elements of type number, string, boolean or error. Strings start with \", booleans are \"true\" or \"false\", and errors start with #. If not any of those, it should be a valid number.",  // 207
};

// Labels read by DzvGetLabel, indexed from 0, so index 2 gives "AM". An index outside the four
// entries gives an empty string.
constexpr const char16_t* kLabels[] = {u"Custom", u"Series", u"AM", u"PM"};

// Conditional-format validation texts read by DzvGetCondFmtMessage and DzvRaiseCondFmtError. Index
// 0 means no error was found, and each later index names one rule a range, priority, iconset or
// color scale broke.
constexpr const char16_t* kCondFmtMessages[] = {
    u"No error was found.",
    u"There are no ranges.",
    u"There are no rules.",
    u"One range has a Top less than 0;",
    u"One range has bottom bigger than the maximum rows allowed in a sheet.",
    u"One range has the top bigger than the bottom.",
    u"One range has a Left less than 0;",
    u"One range has right bigger than the maximum columns allowed in a sheet.",
    u"One range has the left bigger than the right.",
    u"Priority must be bigger than 0.",
    u"An iconset must have a list of values with a count of the number of icons -1. So if the iconset has 3 icons, "
    u"the values must be 2.",
    u"You can't specify an iconset of none. An iconset of none can only be used in custom icons.",
    u"A color scale must have at least 2 values.",
    u"The number of colors in the color scale must be the same as the number of values.",
};

// Source text of each formula token, by token index. Several indices share a text: "," appears at
// 5, 6, 7 and 14, and "=" at 3 and 31. Index 1 ("TRUE") and index 2 ("FALSE") also serve as the
// text of boolean message arguments.
constexpr const char16_t* kFormulaTokens[kFormulaTokenCount] = {
    u"#", u"TRUE", u"FALSE", u"=", u".", u",", u",", u",", u" ", u"{", u"}", u"(", u")",
    u";", u",", u"$", u":", u"'", u"!", u"[", u"]", u"TABLE", u"+", u"-", u"*", u"/",
    u"^", u"%", u"&", u"<", u"<=", u"=", u">=", u">", u"<>", u"R", u"C", u"[", u"]"};

// Every load of a message text goes through this lock, so that a future
// localised resource table can be swapped in safely. It is constant
// initialised (no constructor runs), so errors raised before start-up or
// after shutdown still find their texts.
std::mutex messageLock;
// Gives every table reader the one shared mutex. LoadText and, through it, BuildFormulaTables take
// it for each single lookup.
std::mutex& MessageLock() { return messageLock; }

// Reads one entry of a constant text table under the message lock. A negative index, or one at or
// past size, gives an empty string rather than an error. For example, DzvGetMessage(-1) returns
// "".
UString LoadText(const char16_t* const* table, size_t size, int32_t index) {
  std::lock_guard<std::mutex> lock(MessageLock());
  if (index < 0 || static_cast<size_t>(index) >= size) return UString();
  return table[index];
}

// Holds the formula vocabulary in a form that can be used directly. errors is indexed by formula
// error code, and only the eight codes filled by BuildFormulaTables have text; every other slot
// stays empty. tokens holds each token's text, and tokenChars holds its first character at the
// same index.
struct FormulaTables {
  std::array<UString, 44> errors;
  std::array<UString, kFormulaTokenCount> tokens;
  std::array<char16_t, kFormulaTokenCount> tokenChars{};
};

// Fills the eight error texts, then copies each token text and records its first character. An
// empty token text is replaced by a single space, so text[0] always exists and the character
// stored for that token is ' '.
FormulaTables BuildFormulaTables() {
  FormulaTables r;
  r.errors[ErrNull] = u"#NULL!";
  r.errors[ErrDiv0] = u"#DIV/0!";
  r.errors[ErrValue] = u"#VALUE!";
  r.errors[ErrRef] = u"#REF!";
  r.errors[ErrName] = u"#NAME?";
  r.errors[ErrNum] = u"#NUM!";
  r.errors[ErrNA] = u"#N/A";
  r.errors[ErrGettingData] = u"#GETTING_DATA";
  for (int32_t i = 0; i < kFormulaTokenCount; ++i) {
    UString text = LoadText(kFormulaTokens, kFormulaTokenCount, i);
    if (text.empty()) text = u" ";
    r.tokenChars[static_cast<size_t>(i)] = text[0];
    r.tokens[static_cast<size_t>(i)] = std::move(text);
  }
  return r;
}

// Owns the built tables between the start and stop of FormulaVocabularyModule. It is null before
// the start and again after reset.
std::unique_ptr<FormulaTables> formulaTables;

}  // namespace

// Starting the module builds a fresh FormulaTables and stores it. Stopping it destroys the tables,
// so any reference returned earlier by BoolArgText, FormulaErrorText or FormulaTokenText stops
// being valid.
TEngineModule FormulaVocabularyModule{
    "formula vocabulary", [] { formulaTables = std::make_unique<FormulaTables>(BuildFormulaTables()); },
    [] { formulaTables.reset(); }};
// Registers the message lock as a module whose start and stop do nothing. The mutex itself needs
// no set-up.
TEngineModule MessageLockModule{"message lock", [] {}, [] {}};

namespace {

// Every reader of the formula tables calls this, passing the owning module along with the pointer
// to StartedObject.
const FormulaTables& Tables() { return StartedObject(formulaTables, FormulaVocabularyModule); }

// Writes value in hexadecimal for an "X…" or "x…" format. The first character chooses uppercase
// for 'X' and lowercase otherwise. The digits after it set a minimum width that is padded with
// leading zeros. A non-digit in the width, or a running width above 100 before the next digit,
// keeps the width at 1. The caller must pass a non-empty format. Example: 255 with "X4" gives
// "00FF", and -1 with "x2" gives "ffffffff", because negatives are printed as their 32-bit
// unsigned pattern and longer results are never cut.
UString HexText(int32_t value, UStringView format) {
  int32_t width = 1;
  if (format.size() > 1) {
    int32_t w = 0;
    bool ok = true;
    for (char16_t c : format.substr(1)) {
      if (c < u'0' || c > u'9' || w > 100) {
        ok = false;
        break;
      }
      w = w * 10 + (c - u'0');
    }
    if (ok) width = w;
  }
  // Picks the digit set from the first format character. Only ArgText calls this, and only after
  // checking that the first character is 'X' or 'x'.
  const char* digits = format[0] == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  auto v = static_cast<uint32_t>(value);
  UString r;
  // Builds the text from the lowest nibble upward, inserting each digit at the front. The do-while
  // makes 0 still produce "0".
  do {
    r.insert(r.begin(), static_cast<char16_t>(digits[v & 15]));
    v >>= 4;
  } while (v != 0);
  if (static_cast<int32_t>(r.size()) < width) r.insert(0, static_cast<size_t>(width) - r.size(), u'0');
  return r;
}

// Turns one argument into text by its stored type. An empty argument gives "". A 32-bit integer is
// hexadecimal when the format starts with X or x, and decimal otherwise. A bool gives the formula
// TRUE or FALSE token. A double is formatted with the format as its picture, using the invariant
// or the current settings. A string is used as is. An object gives its class name, or "" when
// null. A 64-bit integer is always decimal, whatever the format.
UString ArgText(const TVarRec& arg, UStringView format, bool invariant) {
  struct Visitor {
    UStringView format;
    bool invariant;
    UString operator()(std::monostate) const { return UString(); }
    UString operator()(int32_t v) const {
      if (!format.empty() && (format[0] == u'X' || format[0] == u'x')) return HexText(v, format);
      return plat::IntToStr(v);
    }
    UString operator()(bool v) const { return BoolArgText(v); }
    UString operator()(char16_t v) const { return UString(1, v); }
    UString operator()(double v) const {
      // invariant chooses between the fixed invariant settings and the current user settings. That
      // choice is how FormatMessageArgsInvariant differs from FormatMessageArgs.
      const auto& s = invariant ? GetInvariantFormatSettings() : GetFormatSettings();
      return plat::FormatFloatPicture(format, v, s.Active());
    }
    UString operator()(const UString& v) const { return v; }
    UString operator()(const TDudoZovObject* v) const { return v ? v->ClassName() : UString(); }
    UString operator()(int64_t v) const { return plat::IntToStr(v); }
  };
  return std::visit(Visitor{format, invariant}, arg.Get());
}

}  // namespace

// Copies text and replaces each "{n}" or "{n:fmt}" with the n-th argument, formatted by ArgText
// with fmt. There is no brace escape, so a "{" that does not start a complete, valid placeholder
// is dropped and whatever follows is copied as usual. Example: "Row {0} of {1:x4}" with arguments
// (5, 255) gives "Row 5 of 00ff".
UString FormatMessageText(UStringView text, TArgs args, bool invariant) {
  // This is the highest usable index, and it is -1 when there are no arguments. Any placeholder is
  // then abandoned, because every parsed index is 0 or more.
  const auto highArg = static_cast<int64_t>(args.size()) - 1;
  UString out;
  out.reserve(text.size() + 16);
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char16_t c = text[i];
    if (c != u'{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 == n) {  // a brace that ends the text is plain text
      out += c;
      break;
    }
    // Reads the decimal index after the brace. With no digits at all the index stays 0, so "{}" or
    // "{:fmt}" takes the first argument when there is one.
    size_t j = i + 1;
    int64_t index = 0;
    bool abandoned = false;
    while (j < n && text[j] >= u'0' && text[j] <= u'9') {
      // The index is checked before each further digit is added, which stops runaway digit strings
      // from overflowing. Once it is past 100, the placeholder cannot match any argument anyway.
      if (index > 100) {
        abandoned = true;
        break;
      }
      index = index * 10 + (text[j] - u'0');
      ++j;
    }
    // An index past the last argument abandons the placeholder. Only the "{" is dropped, so "{3}"
    // with two arguments comes out as "3}".
    if (!abandoned && index > highArg) abandoned = true;
    UStringView format;
    // The format runs from just after ':' up to the next '}'. If no '}' follows, j reaches n and
    // the check below drops the brace, so "{0:abc" becomes "0:abc".
    if (!abandoned && j < n && text[j] == u':') {
      const size_t start = ++j;
      while (j < n && text[j] != u'}') ++j;
      format = text.substr(start, j - start);
    }
    if (abandoned || j >= n || text[j] != u'}') {
      ++i;  // drop the "{" and go on with what follows it
      continue;
    }
    // The index is safe to use here, because abandoned placeholders never reach this line. The
    // scan then goes on just past the closing brace.
    out += ArgText(args[static_cast<size_t>(index)], format, invariant);
    i = j + 1;
  }
  return out;
}

// Doubles are formatted with the current format settings, so decimal and thousands separators
// follow the active locale.
UString FormatMessageArgs(UStringView text, TArgs args) { return FormatMessageText(text, args, false); }
// Doubles are formatted with the invariant settings, so the text does not change with the user's
// locale.
UString FormatMessageArgsInvariant(UStringView text, TArgs args) { return FormatMessageText(text, args, true); }

// Loads the core message with this code and fills its placeholders. With no arguments the raw text
// comes back with any "{n}" markers left in place. An unknown code gives an empty string.
UString DzvGetMessage(int32_t code, TArgs args) {
  UString text = LoadText(kCoreMessages, kCoreMessageCount, code);
  if (args.empty()) return text;
  return FormatMessageArgs(text, args);
}

// Lets callers write the arguments inline. The TArgs built here points into the initializer list,
// which lives until this call returns.
UString DzvGetMessage(int32_t code, std::initializer_list<TVarRec> args) {
  return DzvGetMessage(code, TArgs(args.begin(), args.size()));
}

// Throws a core exception that carries both the filled-in message and the code, so handlers can
// test the code without parsing the text.
void DzvRaiseCoreError(int32_t code, TArgs args) { throw EDudoZovCoreException(DzvGetMessage(code, args), code); }

// Same as the TArgs form, taking the arguments inline.
void DzvRaiseCoreError(int32_t code, std::initializer_list<TVarRec> args) {
  DzvRaiseCoreError(code, TArgs(args.begin(), args.size()));
}

// Throws with a message built from the file name. An empty name is shown as "the file", giving
// "not enough memory to open the file".
void DzvRaiseNoMemoryToOpen(UStringView fileName) {
  throw EDudoZovException(UString(u"not enough memory to open ") +
                          (fileName.empty() ? UString(u"the file") : UString(fileName)));
}

// Reads a label under the message lock. An out-of-range index gives "".
UString DzvGetLabel(int32_t index) { return LoadText(kLabels, std::size(kLabels), index); }

// Reads a conditional-format message under the message lock. An out-of-range index gives "".
UString DzvGetCondFmtMessage(int32_t index) { return LoadText(kCondFmtMessages, std::size(kCondFmtMessages), index); }

// Throws a plain engine exception whose text is the indexed conditional-format message. The
// exception carries no core code, and an out-of-range index produces an empty text.
void DzvRaiseCondFmtError(int32_t index) { throw EDudoZovException(DzvGetCondFmtMessage(index)); }

// Maps a parameter index to its name, used to say which argument was out of range. For example, 0
// gives "ActiveSheet" and 3 gives "SheetCount". A negative or too-large index gives an empty
// string.
UString DzvParamName(int32_t index) {
  static constexpr const char16_t* kNames[] = {
      u"ActiveSheet",  u"SheetFrom",   u"SheetDest",      u"SheetCount",      u"CellMergedIndex",
      u"NamedRangeIndex", u"ImageIndex", u"ObjectIndex",  u"CommentIndex",    u"SourceSheet",
      u"HyperLinkIndex", u"OutlineLevel", u"IgnoreCase",  u"AutoShapeIndex",  u"ChartIndex",
      u"SeriesIndex",  u"ConditionalFormatIndex", u"PercentOfUsedSheet", u"Level", u"PageScale",
      u"DataValidationIndex", u"FormatIndex", u"NumberOfThreads", u"Index", u"FirstSheetVisible",
      u"ScreenScaling", u"Position"};
  return index >= 0 && index < static_cast<int32_t>(std::size(kNames)) ? UString(kNames[index]) : UString();
}

// Returns the formula token text for TRUE or FALSE by reference into the module-owned tables. That
// reference stays valid only while FormulaVocabularyModule stays started.
const UString& BoolArgText(bool value) { return Tables().tokens[value ? 1 : 2]; }

// True for exactly the eight codes that BuildFormulaTables gives text. Any other value, including
// the unfilled slots of the 44-entry error table, is false.
bool IsFormulaErrorCode(int32_t code) {
  switch (code) {
    case ErrNull:
    case ErrDiv0:
    case ErrValue:
    case ErrRef:
    case ErrName:
    case ErrNum:
    case ErrNA:
    case ErrGettingData: return true;
    default: return false;
  }
}

// Returns the error text for a code. A code outside the table falls back to the #N/A text. A code
// inside the table that was never filled returns an empty string, so check IsFormulaErrorCode
// first when that matters.
const UString& FormulaErrorText(int32_t code) {
  const auto& errors = Tables().errors;
  if (code < 0 || code >= static_cast<int32_t>(errors.size())) return errors[ErrNA];
  return errors[static_cast<size_t>(code)];
}

// Finds the error code whose text matches exactly, with case and every character counting,
// checking the codes in kOrder. Text that matches none raises core error 105 with the text, or
// returns ErrNA when raiseOnUnknown is false. An empty string matches none, since all eight
// searched texts are non-empty.
int32_t FormulaErrorFromText(UStringView text, bool raiseOnUnknown) {
  static constexpr TDzvFormulaErrorValue kOrder[] = {ErrDiv0, ErrNA,  ErrName,  ErrNull,
                                                     ErrNum,  ErrRef, ErrValue, ErrGettingData};
  for (TDzvFormulaErrorValue code : kOrder)
    if (Tables().errors[code] == text) return code;
  if (raiseOnUnknown) DzvRaiseCoreError(105, {UString(text)});
  return ErrNA;
}

// Returns a token's full text, and throws a range error for an index outside 0 to
// kFormulaTokenCount - 1 rather than returning a default.
const UString& FormulaTokenText(int32_t index) {
  if (index < 0 || index >= kFormulaTokenCount) throw plat::ERangeError("Range check error");
  return Tables().tokens[static_cast<size_t>(index)];
}

// Returns the first character of a token, for matching single characters without comparing
// strings. The index rules are the same as FormulaTokenText, and an empty token text maps to ' '.
char16_t FormulaTokenChar(int32_t index) {
  if (index < 0 || index >= kFormulaTokenCount) throw plat::ERangeError("Range check error");
  return Tables().tokenChars[static_cast<size_t>(index)];
}

}  // namespace dzv
