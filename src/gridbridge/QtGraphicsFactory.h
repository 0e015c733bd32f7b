#pragma once
// The Qt graphics binding, installed by the program at start-up: the
// engine binding's fonts, and pictures decoded, recoloured and saved through
// Qt. Drawing surfaces come with the renderer.

#include "engine/drawing/SystemGraphicsFactory.h"

namespace gridbridge {

class TQtGraphicsFactory : public dzv::TSystemGraphicsFactory {
 public:
  // Bitmaps are decoded by Qt; metafiles, which Qt cannot draw, are read as
  // far as their headers, as the engine binding does.
  std::unique_ptr<dzv::TUIImage> CreateImageFromStream(plat::TStream& stream) override;
  std::unique_ptr<dzv::TUIImage> CreateImage(int32_t width, int32_t height, double horizontalResolution,
                                             double verticalResolution, dzv::TUIPixelFormat format) override;
  std::unique_ptr<dzv::TUIImageAttributes> CreateImageAttributes() override;

 protected:
  std::string_view BindingName() const override { return "Qt"; }
};

// Installs the binding as the process-wide graphics factory, and the
// engine's conversion of pictures to PNG through it.
void InstallQtGraphicsFactory();

}  // namespace gridbridge
