// The skin of a folder with its English texts: what the tests that build or
// draw the program's layouts load first.
#pragma once

#include <gtest/gtest.h>

#include "ui/resource_manager.h"

namespace dui::test {

inline void UseSkinInEnglish(const char* folder) {
  CResourceManager& resources = CResourceManager::GetInstance();
  resources.SetResourcePath(folder);
  ASSERT_TRUE(resources.LoadResource());
  resources.SetLanguage("lang/en.xml");
  ASSERT_TRUE(resources.LoadLanguage());
}

}  // namespace dui::test
