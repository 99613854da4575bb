/*
 * Tests an instrument-names object and the name lists it hands out. Each list request is wrapped
 * with the status it should answer, so table rows can replay it against a fresh or shared names
 * object. The names object makes each list once per kind and key and keeps it, so later requests
 * return the same pointer. The tests cover range checks, list identity, titles and capacities, how
 * texts are cut to a length, index limits, walking named entries by position, refusal of null
 * pointers, interface identity with reference counts, and live-object counts as lists and their
 * owner are released.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "instrument/instrument_names.h"
#include "instrument/name_list.h"
#include "platform/com_ptr.h"
#include "platform/module_objects.h"
#include "platform/task_memory.h"

namespace {
using ListRequest = std::function<HRESULT(IInstrumentNames&, INameList**)>;

// A list request and the status it answers with.
struct NamedRequest {
  // Label written into SCOPED_TRACE messages so a failing row can be identified.
  const char* what;
  // Calls one getter on the names object, passing the out pointer the list is written to.
  ListRequest call;
  // Defaults to S_OK; in this file only Notes() sets another status.
  HRESULT status = S_OK;
};

// Note lists answer S_FALSE: hosts read it as "no note names".
NamedRequest Notes(std::int32_t bank, std::int32_t patch) {
  // Bank and patch are captured by value, so the request can sit in a table and be replayed later.
  return {"notes", [=](IInstrumentNames& n, INameList** l) { return n.GetNoteNames(bank, patch, l); }, S_FALSE};
}

NamedRequest Patches(std::int32_t bank) {
  return {"patches", [=](IInstrumentNames& n, INameList** l) { return n.GetPatchNames(bank, l); }};
}

// Shared requests reused by several tables below; kPatches0 and kNotes00 are bank 0 and bank 0,
// patch 0.
const NamedRequest kPatches0 = Patches(0);
const NamedRequest kNotes00 = Notes(0, 0);
const NamedRequest kControllers{"controllers",
                                [](IInstrumentNames& n, INameList** l) { return n.GetControllerNames(l); }};
const NamedRequest kRpns{"RPNs", [](IInstrumentNames& n, INameList** l) { return n.GetRpnNames(l); }};
const NamedRequest kNrpns{"NRPNs", [](IInstrumentNames& n, INameList** l) { return n.GetNrpnNames(l); }};

// Every list title checked below starts with the name given here; the live-object test shows the
// object is gone once the returned pointer is dropped.
ComPtr<InstrumentNames> MakeNames() {
  return ComPtr<InstrumentNames>::Adopt(InstrumentNames::Create("VtChopper"));
}

// EXPECT rather than ASSERT: a wrong status is reported but the list is still returned, and
// callers check it for null themselves.
ComPtr<INameList> Request(IInstrumentNames& names, const NamedRequest& request) {
  ComPtr<INameList> list;
  EXPECT_EQ(request.call(names, list.Put()), request.status);
  return list;
}

// The buffer is zeroed, so it stays terminated even if GetTitle writes nothing; 64 bytes hold the
// longest title used, "VtChopper Controllers" (21 characters).
std::string Title(INameList& list) {
  char buffer[64] = {};
  EXPECT_EQ(list.GetTitle(buffer, sizeof buffer), S_OK);
  return buffer;
}
}  // namespace

// Bank is accepted from -1 to 16383 and patch from -1 to 127, and one step past either end (-2,
// 16384, 128) is E_INVALIDARG from both calls; inside the range ProbePatch answers S_FALSE where
// ValidatePatch answers S_OK.
TEST(InstrumentNames, ProbeAndValidateCheckBankAndPatchRanges) {
  struct Case {
    std::int32_t bank, patch;
    HRESULT probe, validate;
  };
  const Case cases[] = {
      {-2, 0, E_INVALIDARG, E_INVALIDARG},    {-1, 0, S_FALSE, S_OK},
      {0, 0, S_FALSE, S_OK},                  {16383, 0, S_FALSE, S_OK},
      {16384, 0, E_INVALIDARG, E_INVALIDARG}, {0, -2, E_INVALIDARG, E_INVALIDARG},
      {0, -1, S_FALSE, S_OK},                 {0, 127, S_FALSE, S_OK},
      {0, 128, E_INVALIDARG, E_INVALIDARG},
  };
  auto names = MakeNames();
  for (const Case& c : cases) {
    // Tags each failure with the row's bank and patch.
    SCOPED_TRACE(testing::Message() << "bank " << c.bank << " patch " << c.patch);
    EXPECT_EQ(names->ProbePatch(c.bank, c.patch), c.probe);
    EXPECT_EQ(names->ValidatePatch(c.bank, c.patch), c.validate);
  }
}

// A second request for the same key must return the very same list pointer, and a different kind
// or key a different one.
TEST(InstrumentNames, ListsAreMadeOnceAndKeptPerKey) {
  struct Case {
    NamedRequest first, second;
    bool sameList;
  };
  // In the note rows, patch -1 has low 16 bits 0xFFFF, so it matches 0xFFFF; patch 0x10000 has low
  // bits 0 but must not land on bank 1, patch 0.
  const Case cases[] = {
      {kPatches0, kPatches0, true},
      {kPatches0, Patches(1), false},
      {kNotes00, kPatches0, false},
      // Only the patch's low 16 bits pick a note list, and they never reach the bank's.
      {Notes(0, -1), Notes(0, 0xFFFF), true},
      {Notes(1, 0), Notes(0, 0x10000), false},
      {kControllers, kControllers, true},
      {kRpns, kRpns, true},
      {kNrpns, kNrpns, true},
      {kRpns, kNrpns, false},
  };
  for (const Case& c : cases) {
    // &c - cases gives the row's index in the table.
    SCOPED_TRACE(testing::Message() << "row " << &c - cases << ": " << c.first.what << " then " << c.second.what);
    // A fresh names object per row, so lists cached by earlier rows cannot make two requests look
    // the same.
    auto names = MakeNames();
    auto first = Request(*names, c.first);
    auto second = Request(*names, c.second);
    // An ASSERT inside the loop ends the whole test, not just this row.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first.Get() == second.Get(), c.sameList);
  }
}

// 5 banks by 8 patches give 40 requests, and each must get a distinct list; the second pass asks
// again for all 40.
TEST(InstrumentNames, EveryBankAndPatchHasANoteListOfItsOwn) {
  // Unchecked patches beyond MIDI's range included: none may share a list with another bank.
  const std::int32_t banks[] = {-1, 0, 1, 2, 16383};
  const std::int32_t patches[] = {-1, 0, 1, 127, 128, 256, 16384, 0xFFFE};
  auto names = MakeNames();
  // Maps each list pointer to the bank and patch that first received it.
  std::map<INameList*, std::pair<std::int32_t, std::int32_t>> owners;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int32_t bank : banks) {
      for (std::int32_t patch : patches) {
        SCOPED_TRACE(testing::Message() << "bank " << bank << " patch " << patch);
        auto list = Request(*names, Notes(bank, patch));
        ASSERT_TRUE(list);
        // The first pass claims each list; the second must find every one where it was.
        const auto [owner, claimed] = owners.try_emplace(list.Get(), bank, patch);
        EXPECT_EQ(claimed, pass == 0);
        EXPECT_EQ(owner->second, std::make_pair(bank, patch));
      }
    }
  }
}

// Each title is the object's name plus the list kind; patches, notes and controllers hold 128
// slots, RPNs and NRPNs 16383, and a new list names none of them.
TEST(InstrumentNames, ListTitlesAndCapacities) {
  struct Case {
    NamedRequest request;
    const char* title;
    std::int32_t capacity;
  };
  const Case cases[] = {
      {kPatches0, "VtChopper Patches", 128}, {kNotes00, "VtChopper Notes", 128},
      {kControllers, "VtChopper Controllers", 128}, {kRpns, "VtChopper RPNs", 16383},
      {kNrpns, "VtChopper NRPNs", 16383},
  };
  auto names = MakeNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.what);
    auto list = Request(*names, c.request);
    ASSERT_TRUE(list);
    EXPECT_EQ(Title(*list), c.title);
    std::int32_t capacity = 0;
    EXPECT_EQ(list->GetCapacity(&capacity), S_OK);
    EXPECT_EQ(capacity, c.capacity);
    // Starts at -1 so a call that writes nothing cannot pass as 0.
    std::int32_t named = -1;
    EXPECT_EQ(list->GetNamedCount(&named), S_OK);
    EXPECT_EQ(named, 0);
  }
}

// Table-driven check of how texts are cut to fit the length given to GetTitle and GetNameAt.
TEST(NameList, TextsAreCutShortAndTerminatedWithinTheLength) {
  struct Case {
    std::int32_t length;
    std::string written;  // the 16 bytes of the buffer afterwards ('x' untouched)
  };
  // Length 4 gives three characters and a terminator; length 1 gives only the terminator; 0 and -1
  // leave the buffer untouched yet still succeed for the title; length 15 gives the 13 characters,
  // a terminator, and one more zero byte, so every byte within the length is written.
  const Case cases[] = {
      {4, std::string("VtC\0xxxxxxxxxxxx", 16)},
      {1, std::string("\0xxxxxxxxxxxxxxx", 16)},
      {0, "xxxxxxxxxxxxxxxx"},
      {-1, "xxxxxxxxxxxxxxxx"},
      {15, std::string("VtChopper Kit\0\0x", 16)},
  };
  // The title and the name are the same text, so both copies must leave the same bytes.
  auto list = ComPtr<NameList>::Adopt(NameList::Create("VtChopper Kit", 128, {{5, "VtChopper Kit"}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length);
    char buffer[16];
    // Prefilling with 'x' makes every byte the call leaves alone visible in the comparison.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(list->GetTitle(buffer, c.length), S_OK);
    EXPECT_EQ(std::string(buffer, sizeof buffer), c.written);
    // A name has no room to refuse only for positive lengths (see the null-pointer table).
    if (c.length <= 0) continue;
    std::memset(buffer, 'x', sizeof buffer);
    // Index 5 holds the same text as the title, so the same expected bytes apply.
    EXPECT_EQ(list->GetNameAt(5, buffer, c.length), S_OK);
    EXPECT_EQ(std::string(buffer, sizeof buffer), c.written);
  }
}

// Valid indexes run from 0 to capacity minus one: 128 and 16383 are refused, as is -1, and an
// unnamed index inside the range reads as an empty string.
TEST(NameList, IndexesOutsideTheCapacityAreRefused) {
  struct Case {
    NamedRequest request;
    std::int32_t index;
    HRESULT status;
  };
  const Case cases[] = {
      {kPatches0, 127, S_OK}, {kPatches0, 128, E_INVALIDARG}, {kPatches0, -1, E_INVALIDARG},
      {kRpns, 16382, S_OK},   {kRpns, 16383, E_INVALIDARG},
  };
  auto names = MakeNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.request.what << " index " << c.index);
    auto list = Request(*names, c.request);
    // Prefilled with 'x', so the empty-string check proves the call wrote a terminator.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(list->GetNameAt(c.index, buffer, sizeof buffer), c.status);
    if (c.status == S_OK) {
      EXPECT_STREQ(buffer, "");
    }
  }
}

// Named entries are walked in ascending index order, though Create received 38 before 0.
TEST(NameList, WalksNamedIndexesInOrderAndFindsThem) {
  auto list = ComPtr<NameList>::Adopt(NameList::Create("Kit", 128, {{38, "Snare"}, {0, "Kick"}}));
  std::int32_t count = 0;
  EXPECT_EQ(list->GetNamedCount(&count), S_OK);
  EXPECT_EQ(count, 2);

  // Opaque cursor: GetFirstPosition sets it, each GetNextName advances it, and it becomes nullptr
  // after the last entry.
  NamePosition position = nullptr;
  EXPECT_EQ(list->GetFirstPosition(&position), S_OK);
  struct Step {
    std::int32_t index;
    const char* name;
  };
  // Expected order is Kick at 0, then Snare at 38.
  for (const Step& step : {Step{0, "Kick"}, Step{38, "Snare"}}) {
    std::int32_t index = -1;
    char name[16] = {};
    ASSERT_EQ(list->GetNextName(&position, &index, name, sizeof name), S_OK);
    EXPECT_EQ(index, step.index);
    EXPECT_STREQ(name, step.name);
  }
  EXPECT_EQ(position, nullptr);
  char name[16] = {};
  // From a null position the walk answers S_FALSE, and a null index pointer is accepted.
  EXPECT_EQ(list->GetNextName(&position, nullptr, name, sizeof name), S_FALSE);
  // A position this list never made is refused, not walked from.
  NamePosition forged = reinterpret_cast<NamePosition>(std::intptr_t{0x100000001});
  // A position value the list never handed out gets E_INVALIDARG.
  EXPECT_EQ(list->GetNextName(&forged, nullptr, name, sizeof name), E_INVALIDARG);

  // FindName looks an entry up by index: S_OK with its text, or S_FALSE for an index with no name,
  // such as 37.
  EXPECT_EQ(list->FindName(38, name, sizeof name), S_OK);
  EXPECT_STREQ(name, "Snare");
  EXPECT_EQ(list->FindName(37, name, sizeof name), S_FALSE);

  auto empty = ComPtr<NameList>::Adopt(NameList::Create("Empty", 128));
  // Set to a non-null value first, so the test shows GetFirstPosition writes nullptr for a list
  // with no names.
  position = &position;
  EXPECT_EQ(empty->GetFirstPosition(&position), S_OK);
  EXPECT_EQ(position, nullptr);
}

// Unlike list texts, the object's name is not cut short: "VtChopper" needs 10 bytes with its
// terminator, and 9 bytes is refused with E_POINTER.
TEST(InstrumentNames, NameAndBanks) {
  auto names = MakeNames();
  char exact[10];
  EXPECT_EQ(names->GetName(exact, sizeof exact), S_OK);
  EXPECT_STREQ(exact, "VtChopper");
  EXPECT_EQ(names->GetName(exact, sizeof exact - 1), E_POINTER);

  std::int32_t* banks = nullptr;
  std::int32_t count = 0;
  // The bank array is allocated for the caller, who frees it with CoTaskMemFree; here it holds the
  // single bank 0.
  ASSERT_EQ(names->GetBanks(&banks, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(banks[0], 0);
  CoTaskMemFree(banks);
}

// Null out pointers, and name buffers with no room, answer E_POINTER. Range checks come first for
// list requests: bank 16384 with a null pointer gives E_INVALIDARG. For GetNameAt the room check
// comes first: index 128 with length 0 still gives E_POINTER.
TEST(NameObjects, NullPointersAreRefused) {
  auto names = MakeNames();
  auto list = ComPtr<NameList>::Adopt(NameList::Create("Kit", 128, {{0, "Kick"}}));
  char buffer[8];
  std::int32_t value = 0;
  std::int32_t* banks = nullptr;
  NamePosition position = nullptr;
  // Leaves position on the first entry, so the final check can show that refused calls do not move
  // it.
  list->GetFirstPosition(&position);
  struct Case {
    const char* call;
    std::function<HRESULT()> run;
    HRESULT status;
  };
  const Case cases[] = {
      {"GetName", [&] { return names->GetName(nullptr, 64); }, E_POINTER},
      {"GetBanks banks", [&] { return names->GetBanks(nullptr, &value); }, E_POINTER},
      {"GetBanks count", [&] { return names->GetBanks(&banks, nullptr); }, E_POINTER},
      {"GetPatchNames", [&] { return names->GetPatchNames(0, nullptr); }, E_POINTER},
      {"GetPatchNames bad bank", [&] { return names->GetPatchNames(16384, nullptr); }, E_INVALIDARG},
      {"GetNoteNames", [&] { return names->GetNoteNames(0, 0, nullptr); }, E_POINTER},
      {"GetNoteNames bad bank", [&] { return names->GetNoteNames(-2, 0, nullptr); }, E_INVALIDARG},
      {"GetControllerNames", [&] { return names->GetControllerNames(nullptr); }, E_POINTER},
      {"GetRpnNames", [&] { return names->GetRpnNames(nullptr); }, E_POINTER},
      {"GetNrpnNames", [&] { return names->GetNrpnNames(nullptr); }, E_POINTER},
      {"GetTitle", [&] { return list->GetTitle(nullptr, 8); }, E_POINTER},
      {"GetCapacity", [&] { return list->GetCapacity(nullptr); }, E_POINTER},
      {"GetNameAt", [&] { return list->GetNameAt(0, nullptr, 8); }, E_POINTER},
      {"GetNameAt no room", [&] { return list->GetNameAt(0, buffer, 0); }, E_POINTER},
      {"GetNameAt no room, bad index", [&] { return list->GetNameAt(128, buffer, 0); }, E_POINTER},
      {"GetNamedCount", [&] { return list->GetNamedCount(nullptr); }, E_POINTER},
      {"GetFirstPosition", [&] { return list->GetFirstPosition(nullptr); }, E_POINTER},
      {"GetNextName position", [&] { return list->GetNextName(nullptr, &value, buffer, 8); }, E_POINTER},
      {"GetNextName buffer", [&] { return list->GetNextName(&position, &value, nullptr, 8); }, E_POINTER},
      {"GetNextName no room", [&] { return list->GetNextName(&position, &value, buffer, 0); }, E_POINTER},
      {"FindName", [&] { return list->FindName(0, nullptr, 8); }, E_POINTER},
      {"FindName no room", [&] { return list->FindName(0, buffer, 0); }, E_POINTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.run(), c.status);
  }
  // A refused walk leaves the position where it was.
  EXPECT_NE(position, nullptr);
}

// Create hands back one reference and three successful QueryInterface calls add one each, so the
// Releases return 3, 2, 1, 0; all three interfaces share one count and one pointer.
TEST(NameObjects, InterfacesShareOneCount) {
  auto* list = NameList::Create("Kit", 128);
  ASSERT_NE(list, nullptr);
  void* asList = nullptr;
  void* asAlias = nullptr;
  void* asUnknown = nullptr;
  ASSERT_EQ(list->QueryInterface(IID_INameList, &asList), S_OK);
  ASSERT_EQ(list->QueryInterface(IID_INameListAlias, &asAlias), S_OK);
  ASSERT_EQ(list->QueryInterface(IID_IUnknown, &asUnknown), S_OK);
  EXPECT_EQ(asList, asAlias);
  EXPECT_EQ(asList, asUnknown);
  // Pointed at itself first, so the test shows a refused QueryInterface clears the out pointer.
  void* other = &other;
  EXPECT_EQ(list->QueryInterface(IID_IInstrumentNames, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  for (ULONG left : {3u, 2u, 1u, 0u}) EXPECT_EQ(list->Release(), left);

  auto names = MakeNames();
  // The names object does not expose either list interface.
  for (const IID* iid : {&IID_INameList, &IID_INameListAlias}) {
    other = &other;
    EXPECT_EQ(names->QueryInterface(*iid, &other), E_NOINTERFACE);
  }
  EXPECT_EQ(names->QueryInterface(IID_IInstrumentNames, &other), S_OK);
  // The successful QueryInterface added a reference, which is dropped here; the ComPtr drops its
  // own.
  static_cast<IUnknown*>(other)->Release();
}

// Expects the names object plus six lists, seven in all; the second RPN request returns the cached
// list. Leaving the block releases the names object and its lists, but the held RPN list survives
// and stays readable until Reset.
TEST(NameObjects, NamesObjectReleasesItsListsAndAHeldListOutlivesIt) {
  const long before = module_objects::liveObjects.load();
  ComPtr<INameList> held;
  {
    auto names = MakeNames();
    for (const NamedRequest& request : {kPatches0, Patches(1), kNotes00, kControllers, kRpns, kNrpns})
      Request(*names, request);
    held = Request(*names, kRpns);
    EXPECT_EQ(module_objects::liveObjects.load(), before + 7);
  }
  EXPECT_EQ(module_objects::liveObjects.load(), before + 1);
  EXPECT_EQ(Title(*held), "VtChopper RPNs");
  held.Reset();
  EXPECT_EQ(module_objects::liveObjects.load(), before);
}
