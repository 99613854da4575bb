/*
 * Checks the GUID and status helpers. MakeGuid and ParseGuid read the braced registry form into
 * the structure's fields, and FormatGuid writes it back in upper case. Malformed text parses to an
 * empty result. SUCCEEDED and FAILED split status codes by sign, and StatusName gives a code's
 * name or its hex text.
 */
#include "platform/guid.h"

#include <gtest/gtest.h>

#include "platform/hresult.h"

TEST(Guid, ParsesAndFormatsTheRegistryForm) {
  // MakeGuid is usable in a constant expression, so this parse runs at compile time; Data4 holds
  // the last eight digit pairs in the order they are written.
  constexpr GUID kSilence = MakeGuid("{447DA113-4AC8-4833-849A-2BA285E1E52B}");
  EXPECT_EQ(kSilence.Data1, 0x447DA113u);
  EXPECT_EQ(kSilence.Data2, 0x4AC8);
  EXPECT_EQ(kSilence.Data3, 0x4833);
  EXPECT_EQ(kSilence.Data4[0], 0x84);
  EXPECT_EQ(kSilence.Data4[7], 0x2B);
  EXPECT_EQ(FormatGuid(kSilence), "{447DA113-4AC8-4833-849A-2BA285E1E52B}");
  // Lower-case digits parse; formatting is always upper-case.
  const auto lower = ParseGuid("{720acfbb-a83b-42ef-b218-5f7f44bb8164}");
  ASSERT_TRUE(lower);
  EXPECT_EQ(FormatGuid(*lower), "{720ACFBB-A83B-42EF-B218-5F7F44BB8164}");
}

TEST(Guid, RefusesMalformedText) {
  // Each text breaks one rule: empty, no braces, one digit short, one digit too many, a wrong
  // separator, a non-hex digit, and the wrong brackets.
  for (const char* text : {"", "720ACFBB-A83B-42EF-B218-5F7F44BB8164",
                           "{720ACFBB-A83B-42EF-B218-5F7F44BB816}", "{720ACFBB-A83B-42EF-B218-5F7F44BB81645}",
                           "{720ACFBB_A83B-42EF-B218-5F7F44BB8164}", "{720ACFBG-A83B-42EF-B218-5F7F44BB8164}",
                           "(720ACFBB-A83B-42EF-B218-5F7F44BB8164)"}) {
    EXPECT_FALSE(ParseGuid(text)) << text;
  }
}

TEST(Status, SuccessAndFailureGoBySign) {
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(SUCCEEDED(VFW_S_NO_STOP_TIME));
  EXPECT_TRUE(FAILED(E_POINTER));
  EXPECT_TRUE(FAILED(VFW_E_TYPE_NOT_ACCEPTED));
  EXPECT_STREQ(StatusName(VFW_E_TYPE_NOT_ACCEPTED), "VFW_E_TYPE_NOT_ACCEPTED");
  // A code with no known name comes back as its hex text.
  EXPECT_STREQ(StatusName(MakeStatus(0x80001234)), "0x80001234");
}
