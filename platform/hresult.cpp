/*
 * Turns a status code into readable text by a linear search of a fixed table of the named platform
 * and media statuses. Any other code gets an eight-digit hexadecimal spelling written into a
 * per-thread buffer.
 */
#include "platform/hresult.h"

#include <cstdio>

const char* StatusName(HRESULT hr) {
  struct Named {
    HRESULT status;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {E_POINTER, "E_POINTER"},
      {E_FAIL, "E_FAIL"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
      {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
      {VFW_S_NO_MORE_ITEMS, "VFW_S_NO_MORE_ITEMS"},
      {VFW_S_NO_STOP_TIME, "VFW_S_NO_STOP_TIME"},
      {VFW_E_NOT_CONNECTED, "VFW_E_NOT_CONNECTED"},
      {VFW_E_TYPE_NOT_ACCEPTED, "VFW_E_TYPE_NOT_ACCEPTED"},
      {VFW_E_INVALID_FILE_FORMAT, "VFW_E_INVALID_FILE_FORMAT"},
      {VFW_E_SAMPLE_TIME_NOT_SET, "VFW_E_SAMPLE_TIME_NOT_SET"},
      {VFW_E_MEDIA_TIME_NOT_SET, "VFW_E_MEDIA_TIME_NOT_SET"},
      {VFW_E_NOT_IN_GRAPH, "VFW_E_NOT_IN_GRAPH"},
  };
  // The first match wins. A code absent from the table falls through to the hexadecimal spelling,
  // including success codes other than the two listed.
  for (const Named& named : kNames) {
    if (named.status == hr) return named.name;
  }
  // One buffer per thread: the text lives until this thread's next unnamed status.
  thread_local char hex[16];
  // The cast to unsigned prints failures in their unsigned spelling, so -1 becomes "0xFFFFFFFF".
  // Those 10 characters plus the terminator fit in the 16 bytes.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(hr));
  return hex;
}
