// The facts of one set of interface declarations, as text, so that ours and the
// toolchain's (compiled apart: the two cannot share a file) can be compared:
// "IPin::Connect" -> "slot 3", "IID_IPin" -> "{56A86891-...}", "AM_MEDIA_TYPE" -> "size 72",
// "AM_MEDIA_TYPE.pbFormat" -> "offset 64". Names are the platform's.
#pragma once

#include <string>
#include <vector>

struct Declared {
  std::string name;
  std::string value;
};

std::vector<Declared> OurDeclarations();
std::vector<Declared> SystemDeclarations();

// The slot of a virtual member function: GCC's pointer to one holds one more than its byte
// offset in the table of functions.
template <typename Method>
std::string SlotOf(Method method) {
  struct {
    unsigned long long ptr;
  } raw{};
  static_assert(sizeof(method) >= sizeof(void*));
  __builtin_memcpy(&raw, &method, sizeof(void*));
  return "slot " + std::to_string((raw.ptr - 1) / sizeof(void*));
}

// Whether a method is called in the interface convention: on 32-bit x86 a member function
// is thiscall unless declared stdcall, as every interface method must be, and a host calling
// it would leave the stack wrong. Elsewhere there is one convention.
#if defined(__i386__)
template <typename Result, typename Class, typename... Args>
constexpr bool InInterfaceConvention(Result (__attribute__((__stdcall__)) Class::*)(Args...)) {
  return true;
}
template <typename Method>
constexpr bool InInterfaceConvention(Method) {
  return false;
}
#else
template <typename Method>
constexpr bool InInterfaceConvention(Method) {
  return true;
}
#endif

template <typename Identifier>
std::string GuidText(const Identifier& guid) {
  static_assert(sizeof guid == 16);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&guid);
  std::string text;
  for (int i = 0; i < 16; ++i) {
    static const char kHex[] = "0123456789ABCDEF";
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}
