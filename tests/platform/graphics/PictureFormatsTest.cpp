/*
 * Checks how pictures are refused and which formats can be written. Formats the loader cannot read
 * throw EUnsupportedPicture, damaged or oversized files throw EInvalidPicture, and both messages
 * contain the full path. Either way the bitmap keeps its previous 3x2 contents. The second test
 * writes a photo under many extensions in mixed case, reads each file back to compare its size,
 * and checks that refused extensions throw and create no file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/graphics/Bitmap.h"

namespace {

namespace fs = std::filesystem;
using plat::TBitmap;

fs::path Picture(const char* name) { return fs::path(DVX_TEST_DATA_DIR) / "pictures" / name; }

TEST(PictureFormats, RefusedPicturesNameTheFileAndKeepThePicture) {
  struct Case {
    const char* file;
    const char* message;
    bool unsupported;
  } cases[] = {
      {"photo.psd", "Unsupported picture format", true},
      {"drawing.wmf", "Unsupported picture format", true},
      {"photo.jp2", "Unsupported picture format", true},
      {"truncated.png", "", false},
      {"huge.png", "too large", false},
  };
  for (const Case& c : cases) {
    TBitmap b(3, 2);
    b.Clear(0xFF112233);
    try {
      b.LoadFromFile(Picture(c.file));
      ADD_FAILURE() << c.file << " was read";
    } catch (const plat::EUnsupportedPicture& e) {
      EXPECT_TRUE(c.unsupported) << c.file;
      EXPECT_NE(plat::ToUtf8(e.Message()).find(c.message), std::string::npos) << plat::ToUtf8(e.Message());
      EXPECT_NE(plat::ToUtf8(e.Message()).find(Picture(c.file).string()), std::string::npos) << plat::ToUtf8(e.Message());
    } catch (const plat::EInvalidPicture& e) {
      EXPECT_FALSE(c.unsupported) << c.file;
      EXPECT_NE(plat::ToUtf8(e.Message()).find(c.message), std::string::npos) << plat::ToUtf8(e.Message());
      EXPECT_NE(plat::ToUtf8(e.Message()).find(Picture(c.file).string()), std::string::npos) << plat::ToUtf8(e.Message());
    }
    // The earlier 3x2 picture must survive the failed load untouched.
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Pixel(1, 1), 0xFF112233u);
  }
}

TEST(PictureFormats, WrittenByExtensionInAnyCase) {
  const fs::path dir = fs::temp_directory_path() / ("dvx-formats-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TBitmap b;
  b.LoadFromFile(Picture("photo.png"));
  // Extensions are matched without regard to case and include the JPE, TIF/TIFF and ICO variants.
  for (const char* name : {"a.PNG", "b.jpg", "c.JPE", "d.bmp", "e.TIF", "f.tiff", "g.ico"}) {
    b.SaveToFile(dir / name);
    TBitmap back;
    back.LoadFromFile(dir / name);
    EXPECT_EQ(back.Width(), b.Width()) << name;
    EXPECT_EQ(back.Height(), b.Height()) << name;
  }
  // A name with no extension is refused like an unsupported format.
  for (const char* name : {"x.psd", "x.wmf", "x.gif", "x"}) {
    EXPECT_THROW(b.SaveToFile(dir / name), plat::EUnsupportedPicture) << name;
    // A refused save must not leave even an empty or partial file behind.
    EXPECT_FALSE(fs::exists(dir / name));
  }
  fs::remove_all(dir);
}

}  // namespace
