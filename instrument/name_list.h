// One list of names by index, as an instrument hands it to a host: a title, a number of
// index slots and the names of some of them. A list never changes after creation, so any
// thread may read it without a lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/com_object.h"
#include "platform/instrument_interfaces.h"

class NameList final : public ComObject<INameList, IID_INameList> {
 public:
  // One reference for the caller; nullptr when memory runs out. Every index of `names`
  // lies in [0, capacity). The plug-ins name nothing; tests pass names here.
  static NameList* Create(std::string title, std::int32_t capacity,
                          std::map<std::int32_t, std::string> names = {});

  // any thread. IUnknown, IID_INameList and IID_INameListAlias, one count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

  // any thread, lock-free. Texts are copied into at most `length` bytes, cut short and
  // always terminated at byte length - 1, the bytes after the text zeroed.
  HRESULT STDMETHODCALLTYPE GetTitle(char* buffer, std::int32_t length) override;
  HRESULT STDMETHODCALLTYPE GetCapacity(std::int32_t* capacity) override;
  // An index in range without a name yields an empty text.
  HRESULT STDMETHODCALLTYPE GetNameAt(std::int32_t index, char* buffer, std::int32_t length) override;
  HRESULT STDMETHODCALLTYPE GetNamedCount(std::int32_t* count) override;
  // Walks the named indexes in ascending order; a null position is the end (S_FALSE).
  HRESULT STDMETHODCALLTYPE GetFirstPosition(NamePosition* position) override;
  HRESULT STDMETHODCALLTYPE GetNextName(NamePosition* position, std::int32_t* index, char* buffer,
                                        std::int32_t length) override;
  // S_FALSE, the buffer untouched, when `index` has no name.
  HRESULT STDMETHODCALLTYPE FindName(std::int32_t index, char* buffer, std::int32_t length) override;

 private:
  NameList(std::string title, std::int32_t capacity, std::map<std::int32_t, std::string> names);
  ~NameList() override = default;

  const std::string title_;
  const std::int32_t capacity_;
  const std::map<std::int32_t, std::string> names_;
};
