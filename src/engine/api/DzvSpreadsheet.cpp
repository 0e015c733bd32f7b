/*
 * Implements the workbook object. Copies made by Clone share one model, one owner list, one
 * calculation lock, one set of file properties and one list of user-defined functions. The owner
 * list answers protection and property queries through its first live owner, and when a copy still
 * holds the model, the destructor hands the model's back-pointers to that owner. Check helpers
 * raise core or sheet errors before any sheet, row or column access; sheets are 1-based outside
 * and 0-based in the model. Table calls find tables by display name across all sheets, and a
 * rename rewrites the name cache, column formulas, cell formulas, defined names and pivot sources.
 */
#include "engine/api/DzvSpreadsheet.h"

#include <algorithm>

#include "engine/api/WorkbookOwners.h"
#include "engine/api/ApiCodes.h"
#include "engine/api/Workspace.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FileProps.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/api/UserDefinedFunction.h"
#include "engine/formulas/AggregateCache.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TableDefinition.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokensToText.h"
#include "engine/xlsx/XlsxPivots.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxTable.h"
#include "engine/biff8/XlsxTableCache.h"

namespace dzv {

namespace {

// Message number for an invalid sheet index, raised with the index, 1 and the sheet count.
constexpr int32_t kInvalidSheetMessage = 34;
// The name a sheet is renamed to: 31 characters at most, no "/\?[]*" (each
// "_"), ":" as ".", a blank for nothing, no apostrophe at the end.
plat::UString CleanSheetName(const plat::UString& name) {
  // The name is cut to 31 characters first and then each character is replaced as needed: "Q1/Q2:"
  // becomes "Q1_Q2.", and "Sales'" becomes "Sales_".
  plat::UString result = name.substr(0, 31);
  for (char16_t& c : result) {
    if (c == u'/' || c == u'\\' || c == u'?' || c == u'[' || c == u']' || c == u'*') c = u'_';
    if (c == u':') c = u'.';
  }
  // An empty name becomes one blank, so the back() on the next line always has a character to
  // read.
  if (result.empty()) result.assign(1, u' ');
  if (result.back() == u'\'') result.back() = u'_';
  return result;
}

}  // namespace

// ---- owners shared between the copies ----

void TWorkbookOwners::Remove(TDzvSpreadsheet* owner) {
  // Erase-remove drops every entry equal to owner, so a duplicate registration leaves no entry
  // behind.
  Owners.erase(std::remove(Owners.begin(), Owners.end(), owner), Owners.end());
}

bool TWorkbookOwners::GetReadOnlyRecommended() {
  // Each owner query asks the first live owner, and gives false or an empty value when no owner is
  // left.
  return !Owners.empty() && Owners.front()->ReadOnlyRecommendedOfModel();
}
bool TWorkbookOwners::HasWorkbookProtection() { return !Owners.empty() && Owners.front()->WorkbookProtectedOfModel(); }
bool TWorkbookOwners::HasSharedWorkbookProtection() {
  return !Owners.empty() && Owners.front()->SharedWorkbookProtectedOfModel();
}

plat::UString TWorkbookOwners::GetDocumentProperty(int32_t id) {
  return Owners.empty() ? plat::UString() : Owners.front()->GetDocumentProperty(id);
}
plat::UString TWorkbookOwners::GetFilePropertyText(int32_t id) {
  return Owners.empty() ? plat::UString() : Owners.front()->GetFilePropertyText(id);
}
std::vector<int32_t> TWorkbookOwners::GetUsedPropertyIds(bool onlyUsual) {
  return Owners.empty() ? std::vector<int32_t>() : Owners.front()->GetUsedPropertyIds(onlyUsual);
}
void TWorkbookOwners::SetFilePropertyText(int32_t id, const plat::UString& text) {
  if (!Owners.empty()) Owners.front()->SetFilePropertyText(id, text);
}
TDocumentCustomProperty TWorkbookOwners::GetCustomProperty(const plat::UString& name) {
  return Owners.empty() ? TDocumentCustomProperty::Empty() : Owners.front()->GetCustomProperty(name);
}
void TWorkbookOwners::SetCustomProperty(const plat::UString& name, int32_t type, const plat::UString& value,
                                        int32_t propertyId) {
  if (!Owners.empty()) Owners.front()->SetCustomProperty(name, type, value, propertyId);
}
std::vector<plat::UString> TWorkbookOwners::GetCustomPropertyNames() {
  return Owners.empty() ? std::vector<plat::UString>() : Owners.front()->GetCustomPropertyNames();
}
void TWorkbookOwners::RemoveDocumentProperties() {
  if (!Owners.empty()) Owners.front()->RemoveDocumentProperties();
}

// ---- construction, copies ----

TDzvSpreadsheet::TDzvSpreadsheet()
    : owners_(std::make_shared<TWorkbookOwners>()),
      calcLock_(std::make_shared<std::recursive_mutex>()),
      fileProps_(std::make_shared<TFileProps>()),
      userDefinedFunctions_(std::make_shared<TCustomFormulaList>()) {
  // An object made by this constructor is the first owner in its list, and it answers the shared
  // owner queries.
  owners_->Owners.push_back(this);
  // These are aliasing shared pointers: they point at members inside the owners object and keep
  // that object alive, so every copy sharing owners_ sees the same protection and properties.
  Protection = std::shared_ptr<TProtection>(owners_, &owners_->ProtectionObject);
  DocumentProperties = std::shared_ptr<TDocumentProperties>(owners_, &owners_->PropertiesObject);
  // The model calls back through this object's IWorkbookApi until the destructor hands it to
  // another owner.
  model_ = std::make_shared<TWorkbook>(static_cast<IWorkbookApi*>(this));
}

// This constructor leaves owners_ and model_ empty; Clone fills them in, and the destructor
// returns early while owners_ is null.
TDzvSpreadsheet::TDzvSpreadsheet(TCopyTag) {}

TDzvSpreadsheet::~TDzvSpreadsheet() {
  if (!owners_) return;
  // The object is removed before the hand-over check, so Owners.front() below is never this
  // object.
  owners_->Remove(this);
  // The model outlives this object when a copy still holds it: it then
  // answers to that copy.
  if (model_ && model_.use_count() > 1 && !owners_->Owners.empty()) {
    IWorkbookApi* self = this;
    IWorkbookApi* next = owners_->Owners.front();
    // Only pointers still aimed at this object are moved; a pointer already aimed at another owner
    // is left alone.
    if (model_->Workbook == self) model_->Workbook = next;
    if (model_->Globals && model_->Globals->Workbook == self) model_->Globals->Workbook = next;
  }
}

std::unique_ptr<TSpreadsheet> TDzvSpreadsheet::Clone() {
  std::unique_ptr<TDzvSpreadsheet> copy(new TDzvSpreadsheet(TCopyTag{}));
  // Settings are copied first. After that, the model, owners, lock, file properties and
  // user-defined functions become the same shared objects as this one's, while the other fields
  // copy this object's current state, including the active sheet and the recalculation flags.
  CopySettingsTo(*copy);
  copy->model_ = model_;
  copy->owners_ = owners_;
  copy->calcLock_ = calcLock_;
  copy->fileProps_ = fileProps_;
  copy->keptContainer_ = keptContainer_;
  copy->macroProject_ = macroProject_;
  copy->activeSheet_ = activeSheet_;
  copy->activeSheetObject_ = activeSheetObject_;
  copy->activeFileName_ = activeFileName_;
  copy->recalcMode_ = recalcMode_;
  copy->recalcNeeded_ = recalcNeeded_;
  copy->recalcVersion_ = recalcVersion_;
  copy->recalculating_ = recalculating_;
  copy->keepEmptyStrings_ = keepEmptyStrings_;
  copy->allowNewNamesInFormulas_ = allowNewNamesInFormulas_;
  copy->openedFormat_ = openedFormat_;
  copy->relIdPrefixMode_ = relIdPrefixMode_;
  copy->indexedColorsAsRgb_ = indexedColorsAsRgb_;
  copy->xlsxStrict_ = xlsxStrict_;
  copy->options_ = options_;
  copy->userDefinedFunctions_ = userDefinedFunctions_;
  // The copy joins the end of the owners list, so it answers owner queries only after every
  // earlier owner is gone.
  owners_->Owners.push_back(copy.get());
  return copy;
}

// ---- checks ----

void TDzvSpreadsheet::CheckActiveSheet() const {
  // activeSheet_ is 1-based; 0 means no sheet is active, and core error 2 follows.
  if (activeSheet_ < 1) DzvRaiseCoreError(2);
}

void TDzvSpreadsheet::CheckModel() const {
  // Error 2 is also raised when no model exists or when the model has not finished loading.
  if (!model_ || !model_->Loaded) DzvRaiseCoreError(2);
}

void TDzvSpreadsheet::CheckSheet(int32_t sheet) const {
  const int32_t count = model_->SheetCount();
  // Sheets are 1-based here: 0 or count+1 raises message 34 with the sheet, 1 and the count.
  if (sheet < 1 || sheet > count)
    DzvRaiseXlsError(kInvalidSheetMessage, {TVarRec(sheet), TVarRec(int32_t{1}), TVarRec(count)});
}

void TDzvSpreadsheet::CheckRow(int32_t row, bool zeroAllowed) const {
  // The upper bound is MaxRow()+1, and zeroAllowed lowers the lower bound from 1 to 0; CheckCol
  // follows the same rule with MaxColumn().
  if (row < (zeroAllowed ? 0 : 1) || row > DzvConsts::MaxRow() + 1) DzvRaiseCoreError(3, {TVarRec(row)});
}

void TDzvSpreadsheet::CheckCol(int32_t col, bool zeroAllowed) const {
  if (col < (zeroAllowed ? 0 : 1) || col > DzvConsts::MaxColumn() + 1) DzvRaiseCoreError(4, {TVarRec(col)});
}

TSheet& TDzvSpreadsheet::ActiveSheetObject() const {
  CheckActiveSheet();
  // The 1-based active sheet becomes the model's 0-based index.
  return model_->Sheet(activeSheet_ - 1);
}

void TDzvSpreadsheet::RefreshActiveSheet() {
  // The cached pointer is null whenever activeSheet_ is 0 or beyond the sheet count.
  activeSheetObject_ = activeSheet_ >= 1 && activeSheet_ <= model_->SheetCount() ? &model_->Sheet(activeSheet_ - 1)
                                                                                  : nullptr;
}

void TDzvSpreadsheet::SetActiveFromModel() {
  int32_t selected = model_->ActiveSheet();
  // A model selection out of range falls back to the first sheet: 3 sheets with selection 5 give
  // activeSheet_ 1, and a model with no sheets gives 0.
  if (selected < 0 || selected >= model_->SheetCount()) selected = 0;
  activeSheet_ = model_->SheetCount() > 0 ? selected + 1 : 0;
  RefreshActiveSheet();
}

// ---- plain fields and the active sheet ----

uint8_t TDzvSpreadsheet::GetRelIdPrefixMode() { return relIdPrefixMode_; }
void TDzvSpreadsheet::SetRelIdPrefixMode(uint8_t value) { relIdPrefixMode_ = value; }
uint8_t TDzvSpreadsheet::GetIndexedColorsAsRgb() { return indexedColorsAsRgb_; }
void TDzvSpreadsheet::SetIndexedColorsAsRgb(uint8_t value) { indexedColorsAsRgb_ = value; }
bool TDzvSpreadsheet::GetXlsxStrict() { return xlsxStrict_; }
void TDzvSpreadsheet::SetXlsxStrict(bool value) { xlsxStrict_ = value; }
plat::UString TDzvSpreadsheet::GetActiveFileName() { return activeFileName_; }
void TDzvSpreadsheet::SetActiveFileName(const plat::UString& value) { activeFileName_ = value; }
bool TDzvSpreadsheet::GetKeepEmptyStrings() { return keepEmptyStrings_; }
void TDzvSpreadsheet::SetKeepEmptyStrings(bool value) { keepEmptyStrings_ = value; }
bool TDzvSpreadsheet::GetAllowNewNamesInFormulas() { return allowNewNamesInFormulas_; }
void TDzvSpreadsheet::SetAllowNewNamesInFormulas(bool value) { allowNewNamesInFormulas_ = value; }

bool TDzvSpreadsheet::GetIsTemplate() {
  CheckModel();
  return model_->Globals->IsTemplate;
}

void TDzvSpreadsheet::SetIsTemplate(bool value) {
  CheckModel();
  model_->Globals->IsTemplate = value;
}

int32_t TDzvSpreadsheet::GetActiveSheet() { return activeSheet_; }

void TDzvSpreadsheet::SetActiveSheet(int32_t value) {
  // An active sheet must already exist before any switch, and value must then lie within
  // 1..GetSheetCount().
  CheckActiveSheet();
  CheckParameterRange(value, 1, GetSheetCount(), DzvParam::ActiveSheet);
  // With SharesModel set, only this object's active sheet changes and the model's own selection
  // stays as it was.
  if (!SharesModel) model_->SetActiveSheet(value - 1);
  activeSheet_ = value;
  RefreshActiveSheet();
}

plat::UString TDzvSpreadsheet::GetActiveSheetByName() { return GetActiveSheetName(); }

void TDzvSpreadsheet::SetActiveSheetByName(const plat::UString& name) { SetActiveSheet(GetSheetIndex(name, true)); }

int32_t TDzvSpreadsheet::GetSheetCount() { return model_->Globals->GetSheetCount(); }

int32_t TDzvSpreadsheet::GetWorksheetCount() {
  int32_t count = 0;
  // Sheet numbers are 1-based here, as GetSheetKind takes them.
  for (int32_t i = 1; i <= model_->SheetCount(); ++i)
    if (GetSheetKind(i) == TSheetType::Worksheet) ++count;
  return count;
}

plat::UString TDzvSpreadsheet::GetActiveSheetName() {
  CheckModel();
  CheckActiveSheet();
  return model_->Globals->GetSheetName(activeSheet_ - 1);
}

void TDzvSpreadsheet::SetActiveSheetName(const plat::UString& name) {
  CheckModel();
  CheckActiveSheet();
  // The name is cleaned before the comparison, so "A/B" on a sheet already named "A_B" returns
  // without any change.
  const plat::UString cleaned = CleanSheetName(name);
  const plat::UString old = model_->Globals->GetSheetName(activeSheet_ - 1);
  if (cleaned == old) return;
  // A positive index belonging to another sheet means the cleaned name is taken, and message 35 is
  // raised with it.
  const int32_t existing = GetSheetIndex(cleaned, false);
  if (existing > 0 && existing != activeSheet_) DzvRaiseXlsError(kSheetNameExistsMessage, {TVarRec(cleaned)});
  model_->Globals->SetSheetName(activeSheet_ - 1, cleaned);
}

// ---- calculation state ----

bool TDzvSpreadsheet::GetFullCalcOnLoadFromFile() {
  CheckActiveSheet();
  // An active sheet is required even though the flag is read from the workbook-wide globals.
  return model_->Globals->GetForceFullCalculation();
}

bool TDzvSpreadsheet::GetRecalcNeeded() { return recalcNeeded_; }


bool TDzvSpreadsheet::IsRecalculating() { return recalculating_; }

TFileFormats TDzvSpreadsheet::GetOpenedFileFormat() { return openedFormat_; }

// ---- notes of the older forms ----

void TDzvSpreadsheet::SetCommentText(int32_t row, int32_t col, const plat::UString& text, double /*width*/,
                                     double /*height*/) {
  // The width and height are dropped; the base call receives null as its third argument along with
  // the text.
  TSpreadsheet::SetCommentText(row, col, nullptr, text);
}

// ---- the interfaces of the lower folders ----

// A linked workbook of the workspace: by its path, by the path's file name,
// else the one the workspace's load handler supplies. None without one.
ISheetLookup* TDzvSpreadsheet::GetLinkedFile(const plat::UString& name) {
  // Without a workspace, no linked workbook can be found.
  if (!Workspace) return nullptr;
  TSpreadsheet* found = Workspace->FindFile(name);
  const size_t slash = name.find_last_of(u"/\\");
  // The second try uses the bare file name: "C:\books\Rates.xlsx" is looked up as "Rates.xlsx".
  if (!found && slash != plat::UString::npos) found = Workspace->FindFile(name.substr(slash + 1));
  // Last, the workspace may load the file itself; a null result here means there is no link.
  if (!found) found = Workspace->LoadLinkedFile(name);
  // The result is also null when the workbook found does not implement ISheetLookup.
  return dynamic_cast<ISheetLookup*>(found);
}

plat::UString TDzvSpreadsheet::GetSheetName(int32_t index) {
  plat::UString name;
  GetSheetName(index, name);
  return name;
}

// Tables are those of the sheets' table parts; sheets are 1-based.
namespace {

// Parameter id passed to CheckParameterRange for table and table-style indexes.
constexpr int32_t kParamTableIndex = 23;  // "Index"

const TXlsxTable* FindXlsxTableOfBook(const TWorkbook& model, plat::UStringView name, int32_t& sheet) {
  // The display name is matched without regard to case; the first hit in sheet order wins, and
  // sheet is written, 1-based, only on a hit.
  for (int32_t s = 0; s < model.SheetCount(); ++s)
    for (const TXlsxTable& table : XlsxSheetTables(model.Sheet(s)))
      if (plat::SameText(table.DisplayName, name)) {
        sheet = s + 1;
        return &table;
      }
  return nullptr;
}

// A column formula of a table on sheet (1-based) with the table from
// renamed to to in its structured references; the text as it stands when
// nothing refers to from or it does not parse. Asked while from is still
// the table's name.
plat::UString RenameTableInColumnFormula(IFormulaWorkbook* book, IFormulaGlobals* globals, int32_t sheet,
                                         const TXlsxTable& table, const plat::UString& text, const plat::UString& from,
                                         const plat::UString& to) {
  // A case-insensitive substring test skips parsing when from cannot appear. A looser hit, such as
  // from inside a longer name, is settled by comparing the renderings below.
  if (text.empty() || StrToUpperInvariant(text).find(StrToUpperInvariant(from)) == plat::UString::npos) return text;
  // The base cell is the table's top-left corner, 0-based in the range and passed 1-based to
  // SetBaseCell; a null range uses the first cell.
  const int32_t row = table.Range.NotNull ? table.Range.Top : 0, col = table.Range.NotNull ? table.Range.Left : 0;
  try {
    // Read against the workbook as it stands (the table under its old
    // name): a formula naming what the workbook lacks stays as it is, and
    // adds nothing to the workbook.
    TFormulaConvertTextToInternal parser(book, u"=" + text, sheet);
    parser.SetBaseCell(row + 1, col + 1);
    parser.Parse();
    const std::unique_ptr<TParsedTokenList> tokens = parser.TakeParsedTokens();
    // Both texts come from the same tokens with the same options, so only the rename can make them
    // differ. When it does not, the stored text is kept as typed rather than re-rendered.
    const auto render = [&] { return ConvertTokensToText(*tokens, row, col, 0, true, false, false, true, 0, globals, nullptr); };
    const plat::UString before = render();
    tokens->RenameTable(from, to);
    const plat::UString after = render();
    return after == before ? text : after;
  } catch (const EDudoZovException&) {
    // A formula that fails to parse is kept unchanged rather than stopping the rename.
    return text;
  }
}

}  // namespace

std::shared_ptr<ITableDefinition> TDzvSpreadsheet::GetTable(const plat::UString& name) {
  int32_t sheet = 0;
  const TXlsxTable* table = FindXlsxTableOfBook(Model(), name, sheet);
  // The result is null when no table on any sheet has that display name.
  return table ? XlsxTableDefinition(*table) : nullptr;
}

int32_t TDzvSpreadsheet::FindTableSheet(const plat::UString& name) {
  // -1 stays when nothing is found, since the search writes sheet only on a hit.
  int32_t sheet = -1;
  FindXlsxTableOfBook(Model(), name, sheet);
  return sheet;
}

int32_t TDzvSpreadsheet::GetTableSheet(const plat::UString& name) {
  int32_t sheet = -1;
  // Core error 16 names the table that was not found; SetTable, RenameTable and DeleteTable raise
  // it the same way.
  if (!FindXlsxTableOfBook(Model(), name, sheet)) DzvRaiseCoreError(16, {TVarRec(name)});
  return sheet;
}

void TDzvSpreadsheet::AddTable(const ITableDefinition& definition) {
  CheckActiveSheet();
  TWorkbook& model = Model();
  TSheet& sheet = ActiveSheetObject();
  // The new table takes the next id from the workbook's table name cache and goes onto the active
  // sheet.
  TXlsxTable table = XlsxTableFromDefinition(definition, model.Globals->TableNames().NextId(), sheet);
  AddXlsxSheetTable(sheet, std::move(table));
  SetRecalcNeeded(true);
}

void TDzvSpreadsheet::SetTable(const ITableDefinition& definition) {
  CheckActiveSheet();
  TWorkbook& model = Model();
  int32_t sheet = 0;
  // The table is looked up by the definition's own name, and the editable list is then searched
  // for the same object by its address.
  const TXlsxTable* found = FindXlsxTableOfBook(model, definition.GetName(), sheet);
  if (!found) DzvRaiseCoreError(16, {TVarRec(definition.GetName())});
  for (TXlsxTable& table : *EditXlsxSheetTables(model.Sheet(sheet - 1)))
    if (&table == found) table.SetDefinition(definition, ActiveSheetObject());
  SetRecalcNeeded(true);
}

plat::UString TDzvSpreadsheet::GetTableNameAtCell(int32_t sheet, int32_t row, int32_t col) {
  // A sheet out of range gives an empty name instead of an error. row and col are 1-based and are
  // compared with the 0-based range, so row 1, col 1 hits a table that starts at 0,0.
  if (sheet < 1 || sheet > Model().SheetCount()) return {};
  for (const TXlsxTable& table : XlsxSheetTables(Model().Sheet(sheet - 1)))
    if (table.Range.NotNull && row - 1 >= table.Range.Top && row - 1 <= table.Range.Bottom &&
        col - 1 >= table.Range.Left && col - 1 <= table.Range.Right)
      return table.DisplayName;
  return {};
}

bool TDzvSpreadsheet::HasTable(const plat::UString& name) {
  CheckActiveSheet();
  // The check asks the workbook-wide name cache, so tables on every sheet count, though an active
  // sheet is still required.
  return Model().Globals->TableNames().Contains(name);
}

std::shared_ptr<ITableDefinition> TDzvSpreadsheet::GetTableByIndex(int32_t index) {
  CheckActiveSheet();
  const std::vector<TXlsxTable>& tables = XlsxSheetTables(ActiveSheetObject());
  // index is 1-based and counts only the active sheet's own tables.
  CheckParameterRange(index, 1, static_cast<int64_t>(tables.size()), kParamTableIndex);
  return XlsxTableDefinition(tables[static_cast<size_t>(index - 1)]);
}

std::shared_ptr<ITableDefinition> TDzvSpreadsheet::GetTableAtCell(int32_t sheet, int32_t row, int32_t col) {
  CheckSheet(sheet);
  // Unlike GetTableNameAtCell, a bad sheet raises an error here; the first table whose range holds
  // the cell wins.
  for (const TXlsxTable& table : XlsxSheetTables(Model().Sheet(sheet - 1)))
    if (table.Range.NotNull && table.Range.HasRowCol(row - 1, col - 1)) return XlsxTableDefinition(table);
  return nullptr;
}

plat::UString TDzvSpreadsheet::RenameTable(const plat::UString& oldName, const plat::UString& newName) {
  TWorkbook& model = Model();
  int32_t sheet = 0;
  const TXlsxTable* found = FindXlsxTableOfBook(model, oldName, sheet);
  if (!found) DzvRaiseCoreError(16, {TVarRec(oldName)});
  // An exactly equal name changes nothing, and that name is returned.
  if (newName == oldName) return newName;
  // A change of case alone keeps the name, which passed the check before.
  if (!plat::SameText(newName, oldName)) CheckXlsxTableName(newName);
  const plat::UString from = found->DisplayName;
  // The workbook's table names take the final name in place of the old.
  TXlsxTableCache& names = model.Globals->TableNames();
  // The old name leaves the cache first, so the unique-name search cannot clash with the table
  // itself.
  if (names.Contains(from)) names.Remove(from);
  // The cache picks the stored name starting from newName and also checks defined names through
  // the callback; every later step, and the return value, use final rather than newName.
  const plat::UString final = names.GetUniqueName(
      newName, [&model](plat::UStringView name) { return model.Globals->Names.ContainsName(plat::UString(name)); });
  names.Add(final);
  // The tables' column formulas are read while the table still has its
  // old name, then take the new texts.
  std::vector<std::pair<plat::UString*, plat::UString>> columnFormulas;
  // The calculated column formula and the totals row formula of every column on every sheet are
  // both rewritten.
  for (int32_t s = 0; s < model.SheetCount(); ++s) {
    std::vector<TXlsxTable>* sheetTables = EditXlsxSheetTables(model.Sheet(s));
    if (!sheetTables) continue;
    for (TXlsxTable& table : *sheetTables)
      for (TXlsxTableColumn& column : table.Columns)
        for (plat::UString* formula : {&column.CalculatedColumnFormula, &column.TotalsRowFormula})
          columnFormulas.emplace_back(formula, RenameTableInColumnFormula(this, model.Globals->GetFormulaGlobals(),
                                                                          s + 1, table, *formula, from, final));
  }
  // All texts are written in one pass after parsing, so no formula is read after another one has
  // changed.
  for (auto& [formula, text] : columnFormulas) *formula = std::move(text);
  std::vector<TXlsxTable>& tables = *EditXlsxSheetTables(model.Sheet(sheet - 1));
  // Both Name and DisplayName take final.
  for (TXlsxTable& table : tables)
    if (&table == found) table.Name = table.DisplayName = final;
  // Cell formulas on every sheet, then defined names and pivot sources, follow the rename.
  for (int32_t s = 0; s < model.SheetCount(); ++s) model.Sheet(s).RenameTableInFormulas(from, final);
  model.Globals->Names.RenameTable(from, final);
  RenameXlsxPivotSources(*model.Globals, from, final);
  SetRecalcNeeded(true);
  return final;
}

void TDzvSpreadsheet::DeleteTable(const plat::UString& name) {
  TWorkbook& model = Model();
  int32_t sheet = 0;
  if (!FindXlsxTableOfBook(model, name, sheet)) DzvRaiseCoreError(16, {TVarRec(name)});
  const std::vector<TXlsxTable>& tables = XlsxSheetTables(model.Sheet(sheet - 1));
  // This search compares names exactly, so a name that matched above only when case is ignored
  // reaches the error below.
  for (size_t i = 0; i < tables.size(); ++i)
    if (tables[i].DisplayName == name) return DeleteXlsxSheetTable(model.Sheet(sheet - 1), i);
  DzvRaiseCoreError(16, {TVarRec(name)});
}

void TDzvSpreadsheet::DeleteSheetTables() {
  CheckActiveSheet();
  TSheet& sheet = ActiveSheetObject();
  // Tables are deleted from the last index down, which keeps each earlier index valid while the
  // list shrinks.
  for (size_t i = XlsxSheetTables(sheet).size(); i-- > 0;) DeleteXlsxSheetTable(sheet, i);
}

int32_t TDzvSpreadsheet::GetPivotTableCount() {
  CheckActiveSheet();
  const TSheet& sheet = ActiveSheetObject();
  // The count is the pivot views plus the pivot tables, and the pivot tables are counted only when
  // present.
  return sheet.PivotViews.PivotViewCount() + (sheet.PivotTables ? sheet.PivotTables->Count() : 0);
}

// Custom table styles: the globals' one list, whose formats are the
// workbook's differential formats.

std::shared_ptr<ICustomTableStyle> TDzvSpreadsheet::GetTableStyle(const plat::UString& name) {
  TWorkbookGlobals& globals = SheetCheckedGlobals();
  // Styles are read together with the globals' differential formats, which hold their formatting.
  return globals.TableStyles.GetStyle(name, globals.DXFs);
}

bool TDzvSpreadsheet::HasTableStyle(const plat::UString& name) { return SheetCheckedGlobals().TableStyles.Contains(name); }

std::shared_ptr<ICustomTableStyle> TDzvSpreadsheet::GetTableStyleByIndex(int32_t index) {
  TWorkbookGlobals& globals = SheetCheckedGlobals();
  // index is 1-based, checked against GetTableStyleCount(), and turned 0-based for the style list.
  CheckParameterRange(index, 1, GetTableStyleCount(), kParamTableIndex);
  return globals.TableStyles.GetStyleAt(index - 1, globals.DXFs);
}

void TDzvSpreadsheet::SetTableStyle(const ICustomTableStyle& style) {
  TWorkbookGlobals& globals = SheetCheckedGlobals();
  globals.TableStyles.SetStyle(style, globals.DXFs);
}

void TDzvSpreadsheet::RenameTableStyle(const plat::UString& oldName, const plat::UString& newName) {
  // No sheet check; a workbook must be open all the same.
  CheckModel();
  Model().Globals->TableStyles.Rename(oldName, newName);
}

void TDzvSpreadsheet::DeleteTableStyleByIndex(int32_t index) {
  TWorkbookGlobals& globals = SheetCheckedGlobals();
  CheckParameterRange(index, 1, GetTableStyleCount(), kParamTableIndex);
  // DeleteAt takes the 0-based position, so later styles move down by one.
  globals.TableStyles.DeleteAt(index - 1);
}

void TDzvSpreadsheet::DeleteTableStyle(const plat::UString& name) { SheetCheckedGlobals().TableStyles.Delete(name); }

void TDzvSpreadsheet::ClearTableStyles() { SheetCheckedGlobals().TableStyles.Clear(); }

}  // namespace dzv
