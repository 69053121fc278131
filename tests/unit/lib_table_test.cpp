// Library tables: filled whole from the library, or not at all, so that no caller meets a null function.
#include <zlib.h>

#include <gtest/gtest.h>

#include "engine/core/lib_table.h"

// Declared for the look-up's sake only: no library has it.
extern "C" int tollix_nowhere_to_be_found(int);

namespace {

#define ZLIB_FUNCTIONS(F) F(, zlibVersion) F(, crc32)
#define ZLIB_AND_ONE_MISSING(F) F(, crc32) F(, tollix_nowhere_to_be_found)

ENG_LIB_TABLE(ZlibTable, ZLIB_FUNCTIONS);
ENG_LIB_TABLE(ZlibShortTable, ZLIB_AND_ONE_MISSING);
ENG_LIB_TABLE(AbsentTable, ZLIB_FUNCTIONS);

TEST(LibTable, FilledFromTheLibraryAndOpenedOnce) {
  const ZlibTable* z = eng::open_lib_table<ZlibTable>("libz.so.1");
  ASSERT_NE(z, nullptr);
  EXPECT_STRNE(z->zlibVersion(), "");
  const unsigned char abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(z->crc32(0, abc, 3), 0x352441C2u);
  EXPECT_EQ(eng::open_lib_table<ZlibTable>("libz.so.1"), z);
}

TEST(LibTable, NoTableWhenTheLibraryOrOneOfItsFunctionsIsMissing) {
  EXPECT_EQ(eng::open_lib_table<ZlibShortTable>("libz.so.1"), nullptr);
  EXPECT_EQ(eng::open_lib_table<AbsentTable>("libtollix-no-such-library.so.0"), nullptr);
}

}  // namespace
