#pragma once
// The program's five data files: their names and field lists, in stored order.

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace plat {
class TTextRows;
}

namespace app {

inline constexpr char16_t kFavoritesFile[] = u"Favorites.cds";
inline constexpr char16_t kGroupsFile[] = u"Groups.cds";
inline constexpr char16_t kOptionsFile[] = u"Options.cds";
inline constexpr char16_t kEMailCfgFile[] = u"EMailCfg.cds";
inline constexpr char16_t kEMailAddrFile[] = u"EMailAddr.cds";

// Added to the report of a data file that cannot be read.
inline constexpr char16_t kDataFileLeftUnchanged[] = u"\nThe file is left as it is; this run starts without its data.";

const std::vector<plat::TFieldDef>& FavoritesFields();
const std::vector<plat::TFieldDef>& GroupsFields();
const std::vector<plat::TFieldDef>& OptionsFields();
const std::vector<plat::TFieldDef>& EMailCfgFields();
const std::vector<plat::TFieldDef>& EMailAddrFields();

// Positions of the options record's fields.
enum TOptionsField : int32_t {
  ofID, ofStyle, ofUseHGrid, ofUseVGrid, ofFromEMail, ofToEMail1, ofToEMail10 = ofToEMail1 + 9, ofUseToEMail,
  ofImageWidth, ofImageHeight, ofRTEColor, ofGridFontClr, ofLetterColor, ofCloudTrnpath, ofLANFileDwnPath,
  ofLastPhoto, ofLastDocument, ofLastDatabase, ofLocalUser, ofLeft, ofTop, ofHeight, ofWidth, ofLastUpdated
};

// Throws EDataFileError naming the file unless the dataset's fields begin
// with the expected ones, by name and type, in order.
void CheckFields(const plat::TClientDataSet& dataSet, const std::vector<plat::TFieldDef>& expected);
// The same for a field list read from the file fileName.
void CheckFieldDefs(const std::vector<plat::TFieldDef>& have, const std::vector<plat::TFieldDef>& expected,
                    plat::UStringView fileName);

// Binds the dataset to the file and opens it when it exists (throwing
// EDataFileError when it cannot be read or lacks the fields), else opens it
// empty with the fields; the file is then written when the dataset closes.
void OpenOrCreate(plat::TClientDataSet& dataSet, const std::filesystem::path& file,
                  const std::vector<plat::TFieldDef>& fields);

// The groups of a groups dataset in its view order, for the views that show
// them: a row per group of name, description, date created and icon path,
// or of the name alone. Throws when there are more than a view can show.
enum class TGroupColumns { All, NameOnly };
inline constexpr size_t kGroupName = 0, kGroupDescription = 1, kGroupCreated = 2, kGroupIcon = 3;
std::shared_ptr<const plat::TTextRows> GroupRows(const plat::TClientDataSet& groups, TGroupColumns columns);

}  // namespace app
