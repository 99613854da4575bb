// The instrument interfaces a plug-in answers when the host drives it with musical time and
// MIDI: the host connects its timing services through IInstrumentInput, moves the
// transport, and hands over event lists. The lists are the host's objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/unknown.h"

inline constexpr IID IID_IInstrumentInput = MakeGuid("{5BBDF239-3046-4DAA-8ADD-3B9373545B74}");
inline constexpr IID IID_IInstrumentFilter = MakeGuid("{6E88453F-4A85-4159-B658-88C43D288287}");
inline constexpr IID IID_IInstrumentFilterAlias = MakeGuid("{753B2366-6CD2-4E61-999B-9128FCDB7BCD}");
inline constexpr IID IID_IInstrumentHostLink = MakeGuid("{49C2EE08-7DCA-4DF3-9A41-35CFDB44F12E}");
inline constexpr IID IID_IInstrumentNames = MakeGuid("{2AC171DF-81E3-496C-BA7A-92EF10B417D9}");
inline constexpr IID IID_INameList = MakeGuid("{BADA6CF9-77A5-4F48-B6FA-66154E4B163B}");
inline constexpr IID IID_INameListAlias = MakeGuid("{857F3281-02A9-11D2-A8E0-0000A0090B97}");

// One MIDI event, packed with 1-byte alignment. A host hands events over in a timed list
// and fills the first 20 bytes (through `reserved`); the rest is the receiving layer's. The
// voice field is pointer-sized, so the record is 44 bytes on 64-bit builds and 40 on 32-bit.
#pragma pack(push, 1)
struct MidiEvent {
  std::int32_t hostTime;       // host musical-time units, as delivered
  std::uint8_t byte4;          // 0 for notes; for type 11 the flag bits to set
  std::uint8_t channel;        // 0..15; for type 11 the flag mask
  std::int32_t type;           // 0 note, 11 source-flag update, others queued unread
  std::uint8_t key;            // 0..127
  std::uint8_t velocity;       // 0..127
  std::uint8_t releaseVelocity;
  // Host time units: -1 an open note, 0 a note-off (or a released note), > 0 a length.
  std::int32_t duration;
  std::uint8_t reserved[3];
  std::int32_t sourceTag;      // the tag of the list the event came in
  std::int64_t sampleTime;     // frames on the receiving layer's MIDI clock
  void* voice;                 // the effect's voice state, none until a note starts
  std::int32_t origin;         // 1 live message list, 2 timed event list
};
#pragma pack(pop)
static_assert(offsetof(MidiEvent, duration) == 13);
static_assert(offsetof(MidiEvent, sourceTag) == 20);
static_assert(offsetof(MidiEvent, sampleTime) == 24);
static_assert(offsetof(MidiEvent, voice) == 32);
static_assert(sizeof(MidiEvent) == 36 + sizeof(void*));

// The bytes of a MidiEvent a host fills in a timed list.
inline constexpr std::size_t kHostEventBytes = 20;

// A per-source filter command: command 0 forced channel, 1 flags, 2..5 offsets.
struct FilterCommand {
  std::int32_t command;
  std::int32_t sourceTag;
  std::uint8_t value;
  std::uint8_t mask;
};

// A live message: its host time and a short MIDI message, status in the low byte.
struct LiveMessage {
  std::int32_t hostTime;
  std::uint32_t message;
};

// The host's list of timed events.
struct ITimedEventList : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetItem(std::int32_t index, MidiEvent* item) = 0;

 protected:
  ~ITimedEventList() = default;
};

// The host's list of live messages.
struct ILiveMessageList : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetItem(std::int32_t index, LiveMessage* item) = 0;

 protected:
  ~ILiveMessageList() = default;
};

struct IInstrumentNames;
struct INameList;

// The host's way in: its timing services, the transport, events, and the names of an
// instrument's patches, notes and controllers (forwarded to IInstrumentNames).
struct IInstrumentInput : IUnknown {
  // Consumes the caller's reference to `host` in every case.
  virtual HRESULT STDMETHODCALLTYPE Connect(IUnknown* host) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetTransport(std::int32_t hostTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE Loop(std::int32_t first, std::int32_t second) = 0;
  virtual HRESULT STDMETHODCALLTYPE Flush(std::int32_t unused) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddTimedEvents(std::int32_t unused1, std::int32_t unused2, std::int32_t sourceTag,
                                                   ITimedEventList* events) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddLiveMessages(std::int32_t sourceTag, ILiveMessageList* messages) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBanks(std::int32_t** banks, std::int32_t* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE ProbePatch(std::int32_t bank, std::int32_t patch) = 0;
  virtual HRESULT STDMETHODCALLTYPE ValidatePatch(std::int32_t bank, std::int32_t patch) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPatchNames(std::int32_t bank, INameList** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNoteNames(std::int32_t bank, std::int32_t patch, INameList** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetControllerNames(INameList** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRpnNames(INameList** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNrpnNames(INameList** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNames(std::int32_t unused, IInstrumentNames** names) = 0;

 protected:
  ~IInstrumentInput() = default;
};

// Per-source filtering of the events a host sends (both identifiers, one object).
struct IInstrumentFilter : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ApplyFilterCommand(const FilterCommand* command) = 0;

 protected:
  ~IInstrumentFilter() = default;
};

// A slot in which the host keeps an object of its own; the plug-in never calls it.
struct IInstrumentHostLink : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Set(IUnknown* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get(IUnknown** object) = 0;

 protected:
  ~IInstrumentHostLink() = default;
};

// Where a name list's walk stands: null at the end.
using NamePosition = void*;

// One list of names by index (patches, notes, controllers, RPNs, NRPNs).
struct INameList : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTitle(char* buffer, std::int32_t length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCapacity(std::int32_t* capacity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNameAt(std::int32_t index, char* buffer, std::int32_t length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNamedCount(std::int32_t* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFirstPosition(NamePosition* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNextName(NamePosition* position, std::int32_t* index, char* buffer,
                                                std::int32_t length) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindName(std::int32_t index, char* buffer, std::int32_t length) = 0;

 protected:
  ~INameList() = default;
};

// An instrument's name and its name lists.
struct IInstrumentNames : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetName(char* buffer, std::uint32_t size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBanks(std::int32_t** banks, std::int32_t* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE ProbePatch(std::int32_t bank, std::int32_t patch) = 0;
  virtual HRESULT STDMETHODCALLTYPE ValidatePatch(std::int32_t bank, std::int32_t patch) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPatchNames(std::int32_t bank, INameList** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNoteNames(std::int32_t bank, std::int32_t patch, INameList** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetControllerNames(INameList** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRpnNames(INameList** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNrpnNames(INameList** names) = 0;

 protected:
  ~IInstrumentNames() = default;
};
