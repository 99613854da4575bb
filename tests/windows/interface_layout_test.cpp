// Our interface declarations against the toolchain's: every identifier, slot, constant,
// record size and field offset the two both declare must agree, so that a host built
// against the platform's headers calls what it means to.
#include <gtest/gtest.h>

#include <map>

#include "platform/media_params.h"
#include "tests/windows/declared.h"

namespace {

TEST(InterfaceLayout, OursAgreeWithTheToolchainsHeaders) {
  std::map<std::string, std::string> system;
  for (const Declared& fact : SystemDeclarations()) system[fact.name] = fact.value;
  const std::vector<Declared> ours = OurDeclarations();
  ASSERT_EQ(ours.size(), system.size()) << "a name is listed twice";
  for (const Declared& fact : ours) EXPECT_EQ(fact.value, system[fact.name]) << fact.name;
}

// The toolchain lists these alphabetically; the standard's order is the published one.
TEST(InterfaceLayout, TheMediaParameterInterfaceKeepsTheStandardsOrder) {
  EXPECT_EQ(SlotOf(&IMediaParams::GetParam), "slot 3");
  EXPECT_EQ(SlotOf(&IMediaParams::SetParam), "slot 4");
  EXPECT_EQ(SlotOf(&IMediaParams::AddEnvelope), "slot 5");
  EXPECT_EQ(SlotOf(&IMediaParams::FlushEnvelope), "slot 6");
  EXPECT_EQ(SlotOf(&IMediaParams::SetTimeFormat), "slot 7");
}

}  // namespace
