// Percent-decoding and splitting of upload form bodies.
#include <gtest/gtest.h>

#include "form.h"

namespace {

using tollix_server::FormField;
using tollix_server::parse_form;
using tollix_server::percent_decode;

TEST(PercentDecode, DecodesFormValues) {
  // The expected "\xC3\xB1" is split from "and" because a hex escape takes every hex digit that
  // follows, so the "a" would become part of it.
  const std::pair<const char*, const char*> cases[] = {
      {"Ann+Lee", "Ann Lee"},
      {"Ann%20Lee", "Ann Lee"},
      {"a%2Bb", "a+b"},
      {"%7c%7C", "||"},
      {"100%25", "100%"},
      {"%C3%B1and%C3%BA", "\xC3\xB1" "and" "\xC3\xBA"},
      {"%27%3B--", "';--"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) {
    std::string out;
    EXPECT_TRUE(percent_decode(in, out)) << in;
    EXPECT_EQ(out, want) << in;
  }
}

// Covers escapes cut off after no digit or one digit, and a non-hex character in either the first
// or the second place.
TEST(PercentDecode, RefusesBrokenEscapes) {
  for (const char* in : {"%", "%4", "abc%2", "%G0", "%0g", "50%"}) {
    std::string out;
    EXPECT_FALSE(percent_decode(in, out)) << in;
  }
}

TEST(ParseForm, SplitsAndDecodesFields) {
  std::vector<FormField> fields;
  // The empty piece in "&&" gives no field, "x=1=2" splits at its first "=", and "flag" gets an
  // empty value. Decoding comes after splitting, so %3D ends up as a value and does not separate
  // anything.
  ASSERT_TRUE(parse_form("name=A+B&&score=12&x=1=2&flag&%6Eame2=%3D", fields));
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0].name, "name");
  EXPECT_EQ(fields[0].value, "A B");
  EXPECT_EQ(fields[1].value, "12");
  EXPECT_EQ(fields[2].name, "x");
  EXPECT_EQ(fields[2].value, "1=2");
  EXPECT_EQ(fields[3].name, "flag");
  EXPECT_EQ(fields[3].value, "");
  EXPECT_EQ(fields[4].name, "name2");
  EXPECT_EQ(fields[4].value, "=");
  // One bad escape fails the whole body, even though the score field after it is well formed.
  EXPECT_FALSE(parse_form("name=%zz&score=1", fields));
}

}  // namespace
