// Draws every image of the skin into a folder laid out as the package is, and the program's icon
// file when one is named:
//   qv_skin_images <output folder> [<icon file>]
// Exit status 0 when everything was written, 1 otherwise (the message says which and why).

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "ui/skin/generator/ico_writer.h"
#include "ui/skin/generator/skin_images.h"

namespace {

int DrawAll(const std::filesystem::path& root) {
  try {
    for (const SkinImages::SkinImage& image : SkinImages::Catalogue()) {
      const std::filesystem::path target = root / image.path;
      std::error_code ec;
      std::filesystem::create_directories(target.parent_path(), ec);
      if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", target.parent_path().c_str(), ec.message().c_str());
        return 1;
      }
      SkinImages::Canvas canvas(image.width, image.height);
      image.draw(canvas);
      if (!canvas.WritePng(target.string())) return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skin images: %s\n", e.what());
    return 1;
  }
  return 0;
}

int DrawIcon(const std::string& path) {
  std::vector<SkinImages::IconImage> images;
  for (int size : SkinImages::kIconSizes) {
    SkinImages::Canvas canvas(size, size);
    SkinImages::DrawAppIcon(canvas);
    images.push_back({size, canvas.Png()});
  }
  const std::string ico = SkinImages::EncodeIco(images);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(ico.data(), static_cast<std::streamsize>(ico.size()));
  out.close();
  if (ico.empty() || !out) {
    std::fprintf(stderr, "cannot write the icon %s\n", path.c_str());
    return 1;
  }
  return 0;
}

// Gives back the font and drawing caches the libraries keep for the process, so a leak checker
// sees only what this program itself forgot.
void ReleaseLibraryCaches() {
  pango_cairo_font_map_set_default(nullptr);
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <output folder> [<icon file>]\n", argv[0]);
    return 1;
  }
  int status = DrawAll(argv[1]);
  if (status == 0 && argc == 3) status = DrawIcon(argv[2]);
  ReleaseLibraryCaches();
  return status;
}
