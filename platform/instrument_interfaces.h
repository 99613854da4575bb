// The instrument interfaces a plug-in answers when the host drives it with musical time and
// MIDI: the host connects its timing services through IInstrumentInput, moves the
// transport, and hands over event lists. The lists are the host's objects.
#pragma once

#include <cstdint>

#include "platform/unknown.h"

inline constexpr IID IID_IInstrumentInput = MakeGuid("{5BBDF239-3046-4DAA-8ADD-3B9373545B74}");
inline constexpr IID IID_IInstrumentFilter = MakeGuid("{6E88453F-4A85-4159-B658-88C43D288287}");
inline constexpr IID IID_IInstrumentFilterAlias = MakeGuid("{753B2366-6CD2-4E61-999B-9128FCDB7BCD}");
inline constexpr IID IID_IInstrumentHostLink = MakeGuid("{49C2EE08-7DCA-4DF3-9A41-35CFDB44F12E}");
inline constexpr IID IID_IInstrumentNames = MakeGuid("{2AC171DF-81E3-496C-BA7A-92EF10B417D9}");
inline constexpr IID IID_INameList = MakeGuid("{BADA6CF9-77A5-4F48-B6FA-66154E4B163B}");
inline constexpr IID IID_INameListAlias = MakeGuid("{857F3281-02A9-11D2-A8E0-0000A0090B97}");

// One event as a host hands it over in a timed list (the host fills the first 20 bytes;
// the rest is the receiving layer's).
#pragma pack(push, 1)
struct MidiEvent {
  std::int32_t hostTime;
  std::uint8_t bytes[36];
};
#pragma pack(pop)
static_assert(sizeof(MidiEvent) == 40);

// A live message: its host time and a short MIDI message, status in the low byte.
struct LiveMessage {
  std::int32_t hostTime;
  std::uint32_t message;
};

// The host's list of timed events.
struct ITimedEventList : IUnknown {
  virtual HRESULT GetCount(std::int32_t* count) = 0;
  virtual HRESULT GetItem(std::int32_t index, MidiEvent* item) = 0;

 protected:
  ~ITimedEventList() = default;
};

// The host's list of live messages.
struct ILiveMessageList : IUnknown {
  virtual HRESULT GetCount(std::int32_t* count) = 0;
  virtual HRESULT GetItem(std::int32_t index, LiveMessage* item) = 0;

 protected:
  ~ILiveMessageList() = default;
};

struct IInstrumentNames;
struct INameList;

// The host's way in: its timing services, the transport, events, and the names of an
// instrument's patches, notes and controllers (forwarded to IInstrumentNames).
struct IInstrumentInput : IUnknown {
  // Consumes the caller's reference to `host` in every case.
  virtual HRESULT Connect(IUnknown* host) = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ResetTransport(std::int32_t hostTime) = 0;
  virtual HRESULT Loop(std::int32_t first, std::int32_t second) = 0;
  virtual HRESULT Flush(std::int32_t unused) = 0;
  virtual HRESULT AddTimedEvents(std::int32_t unused1, std::int32_t unused2, std::int32_t sourceTag,
                                 ITimedEventList* events) = 0;
  virtual HRESULT AddLiveMessages(std::int32_t sourceTag, ILiveMessageList* messages) = 0;
  virtual HRESULT GetBanks(std::int32_t** banks, std::int32_t* count) = 0;
  virtual HRESULT ProbePatch(std::int32_t bank, std::int32_t patch) = 0;
  virtual HRESULT ValidatePatch(std::int32_t bank, std::int32_t patch) = 0;
  virtual HRESULT GetPatchNames(std::int32_t bank, INameList** names) = 0;
  virtual HRESULT GetNoteNames(std::int32_t bank, std::int32_t patch, INameList** names) = 0;
  virtual HRESULT GetControllerNames(INameList** names) = 0;
  virtual HRESULT GetRpnNames(INameList** names) = 0;
  virtual HRESULT GetNrpnNames(INameList** names) = 0;
  virtual HRESULT GetNames(std::int32_t unused, IInstrumentNames** names) = 0;

 protected:
  ~IInstrumentInput() = default;
};
