// Build step: draws every image of the skin image table, writes the C++
// source that embeds them and one contact sheet per skin.
//
//   make_skin_images --css STYLESHEET --font ICONFONT --source OUT.cpp --sheets DIR
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "platform/files.h"
#include "res/generator/contact_sheet.h"
#include "res/generator/icon_font.h"
#include "res/generator/painters.h"
#include "res/generator/palette.h"
#include "res/generator/source_writer.h"
#include "res/skin_image_table.h"

namespace {

// Lets unique_ptr release canvas images with delimage instead of delete.
struct ImageDeleter {
  void operator()(PIMAGE img) const { delimage(img); }
};
using ImagePtr = std::unique_ptr<IMAGE, ImageDeleter>;

struct Options {
  std::string css, font, source, sheets;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  // Options are read in key and value pairs. A lone trailing argument is ignored, and an unknown
  // key fails the parse.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--css") o->css = value;
    else if (key == "--font") o->font = value;
    else if (key == "--source") o->source = value;
    else if (key == "--sheets") o->sheets = value;
    else return false;
  }
  // All four paths are required.
  return !o->css.empty() && !o->font.empty() && !o->source.empty() && !o->sheets.empty();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_skin_images: %s\n", message.c_str());
  return 1;
}

// A sheet shows the images of its own skin and every image whose skin is neither Stars nor White.
// Such images appear on both sheets.
bool OnSheet(ImageSkin sheetSkin, ImageSkin skin) {
  return skin == sheetSkin || (skin != ImageSkin::Stars && skin != ImageSkin::White);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, &opt))
    return Fail("usage: make_skin_images --css FILE --font FILE --source FILE --sheets DIR");
  IconFont icons;
  std::string error;
  if (!icons.Load(opt.css, opt.font, &error)) return Fail(error);

  // images and encoded grow in the same order as names. The sheet loop below relies on images[i]
  // belonging to names[i]. Any failure returns before that loop can run.
  const std::vector<SkinImageName> names = ExpandSkinImageNames();
  std::vector<ImagePtr> images;
  std::vector<EncodedImage> encoded;
  std::set<std::string> seen;
  for (const SkinImageName& n : names) {
    // A repeated name stops the build before anything is painted or written.
    if (!seen.insert(n.name).second) return Fail("the table names " + n.name + " twice");
    ImagePtr img(PaintSkinImage(n, icons));
    // PaintSkinImage returns null only when one of the image's glyphs could not be drawn.
    if (!img) return Fail(n.name + ": a glyph it names is not in the icon font");
    std::vector<uint8_t> png = EncodeImage(*img, ImageFileFormat::kPng);
    if (png.empty()) return Fail(n.name + ": PNG encoding failed");
    encoded.push_back({n.name, std::move(png)});
    images.push_back(std::move(img));
  }

  const std::string source = WriteResourceSource(encoded);
  // The source is written before the sheets. If writing a sheet fails later, the new source stays
  // on disk.
  if (!ReplaceFileContents(opt.source, source.data(), source.size()))
    return Fail("cannot write " + opt.source);

  for (ImageSkin sheetSkin : {ImageSkin::Stars, ImageSkin::White}) {
    const Palette& p = PaletteFor(sheetSkin);
    std::vector<SheetEntry> entries;
    for (size_t i = 0; i < names.size(); ++i) {
      if (!OnSheet(sheetSkin, names[i].skin)) continue;
      // Images that sit on both skins are shown on the sheet's own background.
      color_t underlay = names[i].row->tone == Tone::None ? p.window : UnderlayOf(names[i]);
      entries.push_back({names[i].name, images[i].get(), underlay});
    }
    // The last argument is a lighter colour on dark palettes and a dark one on light palettes.
    ImagePtr sheet(BuildContactSheet(entries, 1600, p.window, p.dark ? 0xFFD0D6DA : 0xFF202020));
    std::string path = opt.sheets + (sheetSkin == ImageSkin::Stars ? "/skin_images_STARS.png"
                                                                   : "/skin_images_WHITE.png");
    if (savepng(sheet.get(), path.c_str()) != kImageOk) return Fail("cannot write " + path);
  }
  std::printf("make_skin_images: %zu images\n", encoded.size());
  return 0;
}
