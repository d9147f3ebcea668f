// What the built-in skin holds: the exact file list with the image sizes the windows are laid out
// for, the archive's format, and layouts that name only images that exist and carry the controls,
// texts and window attributes the installer's windows rely on.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/ui_skin/skin_archive.h"
#include "ui/framework/resource_package.h"

namespace {

using SkinUI::ResourcePackage;

// The six layouts the tests parse, look for in the package, and gather image names from.
const char* const kLayouts[] = {"mainWnd.xml",        "exitTipWnd.xml",     "InstalledPathTipWnd.xml",
                                "NetworkTipWnd.xml",  "MessageBox1Wnd.xml", "MessageBox2Wnd.xml"};

// Pixel size the PNG header of an image must report.
struct ImageSpec {
  int width;
  int height;
};

// Every image the skin must hold, by path.
std::map<std::string, ImageSpec> ExpectedImages() {
  // One row stands for a run of numbered files: {"res/common/closebtn", 1, 3, ...} gives
  // closebtn1.png, closebtn2.png and closebtn3.png. With last 0 only stem + ".png" is added and
  // first is ignored.
  struct Group {
    const char* stem;
    int first, last;  // numbered stem1..stemN; last 0 for a single file
    ImageSpec size;
  } groups[] = {
      {"res/common/closebtn", 1, 3, {24, 24}},      {"res/common/closebtnM_", 1, 3, {24, 24}},
      {"res/common/minbtn", 1, 3, {24, 24}},        {"res/MessageBoxWnd/icoNetwork", 0, 0, {40, 40}},
      {"res/MessageBoxWnd/icoQuest", 0, 0, {40, 40}}, {"res/MessageBoxWnd/icoWarn", 0, 0, {40, 40}},
      {"res/mainWnd/bg", 1, 4, {600, 400}},         {"res/mainWnd/logo", 0, 0, {230, 58}},
      {"res/mainWnd/installBtn", 1, 3, {200, 46}},  {"res/mainWnd/experienceBtn", 1, 3, {200, 46}},
      {"res/mainWnd/chDirBtn", 1, 3, {81, 36}},     {"res/mainWnd/backBtn", 1, 3, {64, 30}},
      {"res/mainWnd/customeBtn", 1, 2, {16, 16}},   {"res/mainWnd/Cb", 1, 2, {15, 14}},
      {"res/mainWnd/installDirEdit", 0, 0, {340, 36}}, {"res/mainWnd/installPrg1", 0, 0, {410, 8}},
      {"res/mainWnd/installPrg2", 0, 0, {520, 8}},  {"res/mainWnd/tipLbl", 0, 0, {120, 36}},
      {"res/mainWnd/finished", 0, 0, {80, 80}},
  };
  // Keys use forward slashes, the form the package's entry names take once converted to UTF-8.
  std::map<std::string, ImageSpec> out;
  for (const Group& g : groups) {
    if (g.last == 0) {
      out[std::string(g.stem) + ".png"] = g.size;
    } else {
      for (int i = g.first; i <= g.last; ++i) out[g.stem + std::to_string(i) + ".png"] = g.size;
    }
  }
  // The animation frames are named 000.png to 058.png by the zero-padded %03d, each 156x154. The
  // groups above give 38 files, so the map holds 38 + 59 = 97.
  for (int i = 0; i < 59; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "res/mainWnd/installBtnAnimate/%03d.png", i);
    out[name] = {156, 154};
  }
  return out;
}

// The package is opened once for the whole suite from the embedded archive and shared by every
// test through the static pointer, so tests only read it.
class SkinContentsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    package_ = new ResourcePackage;
    const std::string_view archive = SkinTest::EmbeddedArchive();
    // Everything later reads entries from this package, so nothing useful can be checked once
    // opening fails.
    ASSERT_TRUE(package_->Open(archive.data(), archive.size()));
  }
  static void TearDownTestSuite() { delete package_; }

  // Looks the layout up by its wide name and parses it with pugixml. A parse error is recorded as
  // a non-fatal failure with pugixml's description and byte offset, and the document is still
  // returned so the calling test goes on.
  static pugi::xml_document Layout(const char* name) {
    pugi::xml_document doc;
    const std::string_view bytes = *package_->Data(Platform::Utf8ToWide(name));
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
    EXPECT_TRUE(parsed) << name << ": " << parsed.description() << " at " << parsed.offset;
    return doc;
  }

  // Created in SetUpTestSuite and deleted in TearDownTestSuite.
  static ResourcePackage* package_;
};
ResourcePackage* SkinContentsTest::package_ = nullptr;

TEST_F(SkinContentsTest, HoldsExactlyTheLayoutsAndImagesAtTheirSizes) {
  std::map<std::string, ImageSpec> expected = ExpectedImages();
  // Guards the expected list itself: 38 single or numbered files plus 59 frames.
  ASSERT_EQ(expected.size(), 97u);
  std::set<std::string> layouts(std::begin(kLayouts), std::end(kLayouts));

  std::set<std::string> seen;
  int lastIndex = -1;
  // Each entry is checked once. Layouts and language.json skip the image checks, and any other
  // name must be an expected image with a matching PNG header.
  for (const ResourcePackage::Entry& e : package_->Entries()) {
    const std::string name = Platform::WideToUtf8(e.name);
    // insert reports false for a name already seen, which flags an entry that occurs twice.
    EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
    // Item indices also count folders, which have no entry, so the highest index exceeds the entry
    // count by the folder count. For example, 104 entries with a highest index of 108 give 108 + 1
    // - 104 = 5.
    lastIndex = std::max(lastIndex, e.index);
    if (layouts.count(name) || name == "language.json") continue;
    auto it = expected.find(name);
    if (it == expected.end()) {
      ADD_FAILURE() << "not part of the skin: " << name;
      continue;
    }
    const auto png = SkinTest::ReadPngHeader(e.data);
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(png->width, static_cast<uint32_t>(it->second.width)) << name;
    EXPECT_EQ(png->height, static_cast<uint32_t>(it->second.height)) << name;
    // PNG colour type 6 is truecolour with alpha.
    EXPECT_EQ(png->colourType, 6) << name << " has no alpha channel";
  }
  // The reverse direction: every expected path and layout must have turned up among the entries.
  for (const auto& [path, size] : expected) EXPECT_TRUE(seen.count(path)) << "missing: " << path;
  for (const char* layout : kLayouts) EXPECT_TRUE(seen.count(layout)) << "missing: " << layout;
  EXPECT_TRUE(seen.count("language.json")) << "missing: language.json";
  // The 97 images and 6 layouts, and the language texts added beside them.
  EXPECT_EQ(package_->Entries().size(), 104u);
  // Items that are not files are the folders: res, res/common, res/MessageBoxWnd, res/mainWnd
  // and res/mainWnd/installBtnAnimate.
  EXPECT_EQ(lastIndex + 1 - static_cast<int>(package_->Entries().size()), 5);
}

// 7-Zip's notation for a dictionary: "1536k", "3m", or a bare power of two ("19" is 512 KiB).
uint64_t DictionaryBytes(const std::string& text) {
  // std::stoull parses the leading digits and stores in `digits` how many characters it consumed.
  // It throws if the text does not start with a number.
  size_t digits = 0;
  const unsigned long long n = std::stoull(text, &digits);
  // '\n' stands in when nothing follows the digits, so that case falls through to the power-of-two
  // form.
  const char unit = digits < text.size() ? text[digits] : '\n';
  // "1536k" gives 1536 << 10 = 1572864 bytes and "3m" gives 3 << 20. A bare "19" reaches the last
  // line and gives 1 << 19 = 524288.
  if (unit == 'k') return n << 10;
  if (unit == 'm') return n << 20;
  return 1ull << n;
}

TEST_F(SkinContentsTest, ArchiveIsOneSolidLzma2BlockWithACompressedHeader) {
  const std::string_view archive = SkinTest::EmbeddedArchive();
  ASSERT_GT(archive.size(), 32u);
  EXPECT_EQ(archive.substr(0, 6), std::string_view("7z\xBC\xAF\x27\x1C", 6));
  // Byte 6 is the major version and byte 7 the minor version, so only the major one is pinned.
  EXPECT_EQ(archive[6], 0) << "major format version";
  // The next header of an archive whose header is packed starts with the "encoded header" id.
  uint64_t nextHeaderOffset = 0;
  // The start header is 32 bytes: a 6-byte signature, 2 version bytes, a 4-byte CRC, an 8-byte
  // next-header offset at byte 12, an 8-byte size and a 4-byte CRC. The offset counts from the end
  // of that header.
  std::memcpy(&nextHeaderOffset, archive.data() + 12, 8);
  // Makes sure the byte read next lies inside the archive.
  ASSERT_LT(32 + nextHeaderOffset, archive.size());
  EXPECT_EQ(static_cast<unsigned char>(archive[32 + nextHeaderOffset]), 0x17);

  // 7-Zip's own listing names the method, the dictionary and the blocks (CTest lists the archive
  // the program carries before this test runs).
  FILE* listing = std::fopen(QV_SKIN_ARCHIVE_LISTING, "rb");
  // The listing's path comes from the QV_SKIN_ARCHIVE_LISTING build definition.
  ASSERT_NE(listing, nullptr) << QV_SKIN_ARCHIVE_LISTING;
  std::string text;
  // Lines longer than the buffer come in several fgets calls, but appending them in order keeps
  // the text whole.
  char line[512];
  while (std::fgets(line, sizeof line, listing)) text += line;
  std::fclose(listing);
  // Line ends as 7-Zip wrote them on Linux, whatever the reading system's text mode.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  ASSERT_NE(text.find("Path = "), std::string::npos) << "no listing:\n" << text;
  // Archive-wide properties come before the first dashed separator. Without one, find yields npos
  // and the whole text is kept.
  const std::string archiveSection = text.substr(0, text.find("----------"));
  for (const char* property : {"Type = 7z\n", "Solid = +\n", "Blocks = 1\n"}) {
    EXPECT_NE(archiveSection.find(property), std::string::npos) << property << "in:\n" << archiveSection;
  }
  // The archive is packed with a 1536 KiB dictionary; 7-Zip records a smaller one when the whole
  // content fits in it, which decodes the same. Either way the window spans every file.
  const size_t method = archiveSection.find("Method = LZMA2:");
  ASSERT_NE(method, std::string::npos) << archiveSection;
  // 15 is the length of "Method = LZMA2:", so parsing starts at the dictionary text, such as
  // "1536k".
  const uint64_t dictionary = DictionaryBytes(archiveSection.substr(method + 15));
  uint64_t unpacked = 0;
  for (const ResourcePackage::Entry& e : package_->Entries()) unpacked += e.data.size();
  // 1536u << 10 is 1572864 bytes. The dictionary may be smaller only if it still covers the sum of
  // all entry sizes.
  EXPECT_LE(dictionary, 1536u << 10);
  EXPECT_TRUE(dictionary == 1536u << 10 || dictionary >= unpacked) << dictionary << " for " << unpacked << " bytes";
  EXPECT_EQ(text.find("Encrypted = +"), std::string::npos);
}

// Image attributes are either a bare path or "file='path' dest='...'" and similar options.
std::string ImagePath(const std::string& value) {
  // For "file='res\\a.png' dest='0,0,1,1'" the path starts after the 6 characters of "file='" and
  // runs to the next quote. Without a closing quote, substr takes the rest of the value.
  const size_t file = value.find("file='");
  if (file == std::string::npos) return value;
  const size_t start = file + 6;
  return value.substr(start, value.find('\'', start) - start);
}

// Walks the node and its whole subtree depth-first, adding each path named by an image attribute.
void CollectImages(const pugi::xml_node& node, std::set<std::string>& out) {
  static const std::set<std::string> kImageAttributes = {"bkimage",       "normalimage",   "hotimage",
                                                         "pushedimage",   "disabledimage", "selectedimage",
                                                         "foreimage",     "focusedimage"};
  for (const pugi::xml_attribute& a : node.attributes()) {
    if (kImageAttributes.count(a.name())) out.insert(ImagePath(a.value()));
    if (std::string(a.name()) == "sequencebkimage") {
      // A sequence names its frames through a printf pattern: with "%.3d" and index 5 the name
      // ends in "005.png". Names longer than the 260-byte buffer are cut short by snprintf.
      const int count = node.attribute("sequencecount").as_int();
      for (int i = 0; i < count; ++i) {
        char name[260];
        std::snprintf(name, sizeof name, a.value(), i);
        out.insert(name);
      }
    }
  }
  for (const pugi::xml_node& child : node.children()) CollectImages(child, out);
}

TEST_F(SkinContentsTest, LayoutsNameOnlyPackedImagesApartFromTheDisabledTitleButtons) {
  // The three *4.png title-button images, named as the layouts write them with backslashes, are
  // the only references expected to be absent from the package.
  const std::set<std::string> unpacked = {"res\\common\\closebtn4.png", "res\\common\\closebtnM_4.png",
                                          "res\\common\\minbtn4.png"};
  std::set<std::string> named;
  // A temporary document converts to its root node and lives until the end of this call, so the
  // walk reads a live tree.
  for (const char* layout : kLayouts) CollectImages(Layout(layout), named);
  std::set<std::string> missing;
  for (const std::string& path : named) {
    // Lookup uses the path exactly as the layout writes it, backslashes included.
    if (!package_->Find(Platform::Utf8ToWide(path), nullptr, nullptr)) missing.insert(path);
  }
  EXPECT_EQ(missing, unpacked);
  // And every packed image is used by some layout, apart from the backgrounds of pages 1 to 3,
  // which the window switches in itself.
  std::set<std::string> usedPaths;
  // Taken by copy so the slash rewrite does not touch the set's elements. It turns the layout form
  // into the form used by ExpectedImages.
  for (std::string path : named) {
    for (char& c : path) c = c == '\\' ? '/' : c;
    usedPaths.insert(path);
  }
  std::set<std::string> unused;
  for (const auto& [path, size] : ExpectedImages()) {
    if (!usedPaths.count(path)) unused.insert(path);
  }
  EXPECT_EQ(unused, (std::set<std::string>{"res/mainWnd/bg2.png", "res/mainWnd/bg3.png", "res/mainWnd/bg4.png"}));
}

// The expected values of the Window element's attributes that differ between layouts; the ones
// shared by all layouts are checked as literals below.
struct WindowAttributes {
  const char* layout;
  const char* size;
  const char* caption;
  const char* roundcorner;
  const char* shadowdarkness;
  const char* shadowcolor;
  const char* fonts;  // "id:size" with "u" for underlined, "*" for the default face
};

TEST_F(SkinContentsTest, WindowAttributesAndFontsOfEveryLayout) {
  const WindowAttributes cases[] = {
      {"mainWnd.xml", "600,400", "0,0,0,35", "1,0", "20", "#26003B76", "0:14* 1:18 2:14 3:12 4:24 5:32 6:16"},
      {"exitTipWnd.xml", "360,180", "0,0,0,30", "2,2", "20", "#26003B76", "0:14* 1:16 2:14 3:14u 4:12 5:30"},
      {"InstalledPathTipWnd.xml", "400,180", "0,0,0,30", "1,0", "10", "#FFEDF0F4", "0:16* 1:16"},
      {"NetworkTipWnd.xml", "360,180", "0,0,0,30", "2,2", "20", "#26003B76", "0:14* 1:14"},
      {"MessageBox1Wnd.xml", "360,180", "0,0,0,30", "2,2", "20", "#26003B76", "0:14* 1:16"},
      {"MessageBox2Wnd.xml", "360,180", "0,0,0,30", "2,2", "20", "#26003B76", "0:14* 1:14"},
  };
  // Every layout must also carry the same shadow settings: shown, size 6, sharpness 10 and
  // position 1,1.
  for (const WindowAttributes& c : cases) {
    const pugi::xml_document doc = Layout(c.layout);
    const pugi::xml_node window = doc.child("Window");
    ASSERT_TRUE(window) << c.layout;
    EXPECT_STREQ(window.attribute("size").value(), c.size) << c.layout;
    EXPECT_STREQ(window.attribute("caption").value(), c.caption) << c.layout;
    EXPECT_STREQ(window.attribute("roundcorner").value(), c.roundcorner) << c.layout;
    EXPECT_STREQ(window.attribute("showshadow").value(), "true") << c.layout;
    EXPECT_STREQ(window.attribute("shadowsize").value(), "6") << c.layout;
    EXPECT_STREQ(window.attribute("shadowsharpness").value(), "10") << c.layout;
    EXPECT_STREQ(window.attribute("shadowdarkness").value(), c.shadowdarkness) << c.layout;
    EXPECT_STREQ(window.attribute("shadowposition").value(), "1,1") << c.layout;
    EXPECT_STREQ(window.attribute("shadowcolor").value(), c.shadowcolor) << c.layout;
    std::string fonts;
    // Font elements are read in document order into "id:size", followed by 'u' when underlined and
    // then '*' when default. An underlined default font would read "3:14u*".
    for (const pugi::xml_node& font : window.children("Font")) {
      // Every font must use the same face name.
      EXPECT_STREQ(font.attribute("name").value(), "微软雅黑") << c.layout;
      if (!fonts.empty()) fonts += ' ';
      fonts += std::string(font.attribute("id").value()) + ":" + font.attribute("size").value();
      if (font.attribute("underline").as_bool()) fonts += 'u';
      if (font.attribute("default").as_bool()) fonts += '*';
    }
    EXPECT_EQ(fonts, c.fonts) << c.layout;
  }
}

// Returns the first node, in depth-first order over the whole document, whose name attribute
// equals the given name. If there is none it returns a null node, which tests as false.
pugi::xml_node Named(const pugi::xml_document& doc, const char* name) {
  return doc.find_node([name](const pugi::xml_node& n) { return std::strcmp(n.attribute("name").value(), name) == 0; });
}

TEST_F(SkinContentsTest, MainWindowCarriesTheControlsItsCodeLooksUp) {
  const pugi::xml_document doc = Layout("mainWnd.xml");
  // Controls looked up by name, each with its element type and, where it matters, its exact text.
  struct Control {
    const char* name;
    const char* element;
    const char* text;  // null: no text
  } present[] = {
      {"winCtn", "VerticalLayout", nullptr},     {"titleTabLt", "TabLayout", nullptr},
      {"mainTabLt", "TabLayout", nullptr},       {"defaultInstallBtn", "Button", nullptr},
      {"customeInstallBtn", "Button", nullptr},  {"customeBtn", "Button", "自定义安装"},
      {"treatyBtn", "CheckBox", "《用户许可协议》"}, {"backBtn", "Button", nullptr},
      {"treatyCb", "CheckBox", "已同意"},        {"chDirBtn", "Button", nullptr},
      {"installDirEdit", "Edit", nullptr},       {"openProduceBtn", "Button", nullptr},
      {"titleGrpCtn", "HorizontalLayout", nullptr}, {"progressLb", "Label", "正在安装中:0%，请稍候..."},
      {"createDSCb", "CheckBox", "创建桌面快捷方式"}, {"createQSCb", "CheckBox", "添加到快速启动栏"},
      {"progressAnLb", "SequenceLabel", nullptr}, {"installPrg", "Progress", nullptr},
      {"tipLbl", "Label", nullptr},              {"minbtn", "Button", nullptr},
      {"closebtn", "Button", nullptr},
  };
  for (const Control& c : present) {
    const pugi::xml_node node = Named(doc, c.name);
    // A missing control stops this test here, because the checks below would read a null node.
    ASSERT_TRUE(node) << c.name;
    EXPECT_STREQ(node.name(), c.element) << c.name;
    if (c.text) {
      EXPECT_STREQ(node.attribute("text").value(), c.text) << c.name;
    }
  }
  // Optional controls the shipped skin leaves out; the window's behaviour depends on their absence
  // (no second consent box, no language choice, no banner).
  for (const char* name : {"serviceCb", "ableftBtn", "abrightBtn", "finishedLbl", "softNameLbl", "installLogo",
                           "languageCombo", "bTitleLbl1", "bTitleLbl2", "bTitleLbl3"}) {
    // Each of these must be absent from the layout.
    EXPECT_FALSE(Named(doc, name)) << name;
  }
  // The main tab layout must have exactly 4 child nodes and the title tab layout 3.
  EXPECT_EQ(std::distance(Named(doc, "mainTabLt").children().begin(), Named(doc, "mainTabLt").children().end()), 4);
  EXPECT_EQ(std::distance(Named(doc, "titleTabLt").children().begin(), Named(doc, "titleTabLt").children().end()), 3);
  // Consent is given by default and its row is hidden; the hint starts hidden.
  EXPECT_STREQ(Named(doc, "treatyCb").attribute("selected").value(), "true");
  // The consent row is the check box's parent element, and it is hidden by visible="false".
  EXPECT_STREQ(Named(doc, "treatyCb").parent().attribute("visible").value(), "false");
  EXPECT_STREQ(Named(doc, "tipLbl").attribute("visible").value(), "false");
  const pugi::xml_node animation = Named(doc, "progressAnLb");
  // This pattern with indices 0 to 58 yields the same 59 frame names as ExpectedImages once the
  // backslashes become slashes.
  EXPECT_STREQ(animation.attribute("sequencebkimage").value(), "res\\mainWnd\\installBtnAnimate\\%.3d.png");
  EXPECT_STREQ(animation.attribute("sequencecount").value(), "59");
  EXPECT_STREQ(animation.attribute("sequencespan").value(), "30");
  EXPECT_STREQ(animation.attribute("sequenceround").value(), "false");
  EXPECT_STREQ(animation.attribute("autostart").value(), "true");
}

TEST_F(SkinContentsTest, DialogsCarryTheirButtonsAndTexts) {
  // One row per dialog. The three tip dialogs carry OK and cancel buttons, while the two generic
  // message boxes carry placeholder caption and body labels instead.
  struct Dialog {
    const char* layout;
    const char* ok;      // text of okBtn, null when the layout has none
    const char* cancel;  // text of cancelBtn
    const char* message; // text of a label in the body, or of textLbl for the generic boxes
    bool generic;        // has textLbl and captionLbl
  } cases[] = {
      {"exitTipWnd.xml", "是", "否", "您确定要退出安装吗？", false},
      {"InstalledPathTipWnd.xml", "安装最新版本", "打开软件", "检测到计算机中已存在此软件，是否为您更新为最新版本？", false},
      {"NetworkTipWnd.xml", "重新安装", "稍后再试", "当前网络环境较差，请在网络通畅时进行重试", false},
      {"MessageBox1Wnd.xml", nullptr, nullptr, "TEXT", true},
      {"MessageBox2Wnd.xml", nullptr, nullptr, "TEXT", true},
  };
  for (const Dialog& d : cases) {
    const pugi::xml_document doc = Layout(d.layout);
    // Every dialog, generic or not, has a close button using the same normal image.
    EXPECT_STREQ(Named(doc, "closebtn").name(), "Button") << d.layout;
    EXPECT_STREQ(Named(doc, "closebtn").attribute("normalimage").value(), "res\\common\\closebtnM_1.png") << d.layout;
    if (d.ok) {
      EXPECT_STREQ(Named(doc, "okBtn").attribute("text").value(), d.ok) << d.layout;
      EXPECT_STREQ(Named(doc, "cancelBtn").attribute("text").value(), d.cancel) << d.layout;
    } else {
      EXPECT_FALSE(Named(doc, "okBtn")) << d.layout;
      EXPECT_FALSE(Named(doc, "cancelBtn")) << d.layout;
    }
    // textLbl and captionLbl must exist together in the generic boxes and be absent from the
    // others.
    EXPECT_EQ(static_cast<bool>(Named(doc, "textLbl")), d.generic) << d.layout;
    EXPECT_EQ(static_cast<bool>(Named(doc, "captionLbl")), d.generic) << d.layout;
    // The message is searched for by its text anywhere in the document, whatever the node's name.
    const pugi::xml_node message = doc.find_node([&d](const pugi::xml_node& n) {
      return std::strcmp(n.attribute("text").value(), d.message) == 0;
    });
    EXPECT_TRUE(message) << d.layout;
    // In the generic boxes the placeholder text must belong to textLbl, which must also be
    // multiline.
    if (d.generic) {
      EXPECT_STREQ(message.attribute("name").value(), "textLbl") << d.layout;
      EXPECT_STREQ(message.attribute("multiline").value(), "true") << d.layout;
      EXPECT_STREQ(Named(doc, "captionLbl").attribute("text").value(), "CAPTION") << d.layout;
    }
  }
}

}  // namespace
