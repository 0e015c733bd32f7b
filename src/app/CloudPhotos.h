#pragma once
// The photo pages of the cloud tab control ("Google": photo albums, "flickr":
// photo sharing, "Facebook": the social network, hidden) and the staging
// commands above them (Open, Add, Move). Each service signs in with stored
// tokens or through the browser and the "Authorize" window; uploads take the
// picture to send, downloads save the picture received.

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/net/PhotoServices.h"
#include "platform/rtl/UString.h"

class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace app {

class TDravix1;
class TAuthorizeWindow;

// Settings.ini: [PhotoAlbums], [PhotoSharing], [Social] (Address, AppKey,
// AppSecret, CallbackPort) and [Cloud] MaxPictureBytes (64 MiB); tokens in
// googlephotos.ini, flickr.ini and facebook.ini of the settings folder.
struct TCloudPhotoSettings {
  plat::TOAuthSettings Albums, Sharing, Social;
  int64_t MaxPictureBytes = int64_t{64} << 20;
};
TCloudPhotoSettings CloudPhotoSettings(const std::filesystem::path& settingsFile,
                                       const std::filesystem::path& configDir);

class TCloudPhotos : public QObject {
 public:
  // Adds the three pages to `tabs`; the social page stays hidden.
  TCloudPhotos(TDravix1& main, QTabWidget* tabs);
  ~TCloudPhotos() override;

  // The services' settings, read when a service connects.
  std::function<TCloudPhotoSettings()> Settings;

  // Staging tool bar.
  QWidget* ToolBar14;
  QPushButton *CldOpenBtn, *CAddAlbBtn, *CldMovBtn;
  // "Google"
  QWidget* TabGoogle;
  QPushButton *GConnectBtn, *GUploadBtn, *GDownloadBtn, *CldHelpBtn;
  QTreeWidget *ListVewAlbs, *ListVewPhots;
  // "flickr"
  QWidget* TabFaceBook;
  QPushButton *flickrConnectBtn, *flUploadBtn, *flDownloadBtn, *CldFlHelpBtn;
  QTreeWidget *ListVewSets, *ListVewPhots2;
  // "Facebook" (hidden)
  QWidget* TabFlickr;
  QPushButton *FBConnectBtn, *FBUploadBtn, *FBDownloadBtn, *FBFeedBtn;
  QTreeWidget *CloudListView3, *CloudListView4, *CloudListView1;
  TAuthorizeWindow* AuthorizeWindow = nullptr;  // while a sign-in runs

  bool GCONNECTED_FLG = false, YCONNECTED_FLG = false, FCONNECTED_FLG = false, FBSKIP_FLG = false;
  int64_t FEEDOFFSET = 0;
  plat::TBitmap CloudImage;  // the picture last loaded from an address

  // The services' lists as the program holds them.
  std::vector<plat::TPhotoAlbum> Albums;
  std::vector<plat::TAlbumPhoto> AlbumPhotos;
  std::vector<plat::TPhotoSet> Sets;
  std::vector<plat::TSharedPhoto> SetPhotos;
  std::vector<plat::TSocialAlbum> SocialAlbums;
  std::vector<plat::TSocialPicture> SocialPictures;
  std::vector<plat::TFeedEntry> Feed;

  plat::TOAuthSession* AlbumsSession() { return albumsSession_.get(); }

  void CldOpenBtnClick();
  void CAddAlbBtnClick();
  void CldMovBtnClick();
  void CldHelpBtnClick();
  void CldFlHelpBtnClick() {}

  void GConnectBtnClick();
  void GooglePhotosReceivedAccessToken();
  void ListPhotoAlbums();
  void ListVewAlbsClick();
  void ListAlbumPhotos();
  void FillAlbumPhotoList();
  void ListVewPhotsClick();
  // The album titled `title` among every album held, or -1.
  int FindAlbumByTitle(const std::string& title) const;
  void GUploadBtnClick();

  void flickrConnectBtnClick();
  void FlickrReceivedAccessToken();
  void LoadPhotoSharingLists();
  void ListPhotoSets();
  void LoadPhotoStream();
  void ListVewSetsClick();
  void ListVewPhots2Click();
  void flUploadBtnClick();

  void FBConnectBtnClick();
  void FaceBookReceivedAccessToken();
  void SocialConnected();
  void ListSocialAlbums();
  void CloudListView3Click();
  void ListSocialAlbumPictures();
  void CloudListView4Click();
  void FBFeedBtnClick();
  void LoadSocialFeed();
  void FBUploadBtnClick();

  // The three Download buttons: saves the picture received.
  void DownloadBtnClick();
  // Loads the picture at `url` into CloudImage (size capped).
  void LoadCloudImage(const std::string& url);
  // TabControl3Resize with the tab control's width.
  void TabControl3Resize(int width);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The connect pattern of a service's Connect button: signs out when
  // signed in; else signs in with the stored tokens (then `onValid`) or
  // through the browser (then `onToken`). `bindClient` makes the service's
  // client on the session each time a new one is made.
  void Connect(std::unique_ptr<plat::TOAuthSession>& session, const plat::TOAuthSettings& settings,
               QPushButton* button, bool& connected, QPushButton* up, QPushButton* down,
               const std::function<void()>& bindClient, const std::function<void()>& onValid,
               const std::function<void()>& onToken);
  void EnableService(QPushButton* up, QPushButton* down);
  std::filesystem::path PictureToSend(const char* prefix) const;
  void ShowMessage(plat::UStringView text) const;
  TCloudPhotoSettings CurrentSettings();

  TDravix1& main_;
  QTabWidget* tabs_;
  std::unique_ptr<plat::TOAuthSession> albumsSession_, sharingSession_, socialSession_;
  std::unique_ptr<plat::IPhotoAlbumService> albums_;
  std::unique_ptr<plat::IPhotoSharingService> sharing_;
  std::unique_ptr<plat::ISocialService> social_;
  int64_t maxPictureBytes_ = int64_t{64} << 20;
};

}  // namespace app
