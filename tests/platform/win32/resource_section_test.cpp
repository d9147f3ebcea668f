// Resources compiled into the program (tests/platform/win32/test_resources.rc), found as the
// installer finds its skin (type "ZIPRES", id 147) and its icon (145).

#include <gtest/gtest.h>

#include <string>

#include "platform/resource.h"

namespace {

TEST(ResourceSection, FindsNamedAndNumberedTypes) {
  const auto skin = Platform::FindModuleResource(L"ZipRes", 147);
  ASSERT_TRUE(skin.has_value());
  EXPECT_EQ(std::string(static_cast<const char*>(skin->first), skin->second),
            "The skin archive stands here: resource type ZIPRES, id 147.\n");
  // The icon's group entry (resource type 14): one image of 1 x 1 pixels.
  const auto icon = Platform::FindModuleResource(L"#14", 145);
  ASSERT_TRUE(icon.has_value());
  ASSERT_EQ(icon->second, 20u);
  const auto* group = static_cast<const unsigned char*>(icon->first);
  EXPECT_EQ(group[2], 1);  // an icon
  EXPECT_EQ(group[4], 1);  // one image
  EXPECT_EQ(group[6], 1);  // its width
  EXPECT_FALSE(Platform::FindModuleResource(L"ZIPRES", 148).has_value());
  EXPECT_FALSE(Platform::FindModuleResource(L"NOSUCH", 147).has_value());
}

}  // namespace
