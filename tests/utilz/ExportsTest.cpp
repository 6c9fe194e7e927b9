/*
 * Loads the built library by path and checks that each listed mangled name resolves and that three
 * internal names do not. It then calls the GUID function through its export and expects a
 * 36-character string.
 */
#include <gtest/gtest.h>

#include "platform/DynamicLibrary.h"

namespace {

// The control binds to these names; their spelling is part of the contract.
TEST(PebbleUtilzExports, ExactlyTheLibraryFunctionsAreExportedUnderTheirMangledNames) {
  platform::DynamicLibrary library;
  ASSERT_TRUE(library.Open(RIFFBOX_PEBBLEUTILZ_LIBRARY)) << library.LastError();
  const char* exported[] = {
      "_Z10CreateGUIDPc",
      "_Z12SelectFolderPKcPcPvS0_j",
      "_Z12SelectFolderPKcPcPvS0_jS0_",
      "_Z14SelectSaveFilePKcPcPvS0_",
      "_Z19ShowLastErrorMessgePci",
      "_Z13SendBugReportPKcS0_S0_S0_S0_",
  };
  for (const char* name : exported) EXPECT_NE(library.FindExport(name), nullptr) << name;

  // The platform code inside stays private.
  EXPECT_EQ(library.FindExport("_ZN8platform10ConfigFolderB5cxx11Ev"), nullptr);
  EXPECT_EQ(library.FindExport("_ZN5utilz12FolderPicker4FindEv"), nullptr);
  EXPECT_EQ(library.FindExport("_ZN8services17GenericHTTPClient4PostERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"), nullptr);

  auto* createGuid = library.FindFunction<bool(char*)>("_Z10CreateGUIDPc");
  ASSERT_NE(createGuid, nullptr);
  // 37 bytes: 36 characters plus the terminator.
  char id[37];
  EXPECT_TRUE(createGuid(id));
  EXPECT_EQ(std::string(id).size(), 36u);
}

}  // namespace
