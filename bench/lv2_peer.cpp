/*
 * Hosts one LV2 plug-in through lilv for benchmarking. The constructor finds it in a process-wide
 * world, sorts its audio ports into input and output lists, and fills a control value per port
 * (defaults, then the requested overrides). It then announces block bounds and sample rate, makes
 * one instance per channel for a mono plug-in or one for stereo, connects every port into `Impl`
 * and activates. Any failure sets `error_` and returns early; the instances made so far are still
 * freed by `Impl`'s destructor. Run and RunInterleaved fill the input buffers and go through
 * RunInstances, which also retires MIDI queued by SendMidi.
 */
#include "bench/lv2_peer.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace {
// One URID map for every peer of the run: URIs numbered in the order first asked for.
class UridMap {
 public:
  // The feature and the map's handle point into this object, so it must stay where it was built;
  // the static World keeps it there. The capture-less lambda converts to the plain function
  // pointer the map expects.
  UridMap() {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*>(handle)->Map(uri); };
    feature_ = {LV2_URID__map, &map_};
  }
  const LV2_Feature* Feature() const { return &feature_; }
  LV2_URID Map(const char* uri) {
    std::lock_guard<std::mutex> guard(mutex_);
    // emplace inserts only a URI not yet present, numbered from 1: the first new URI gets 1, the
    // second 2, and asking for the first again returns 1 without growing the map.
    const auto [at, added] = ids_.emplace(uri, static_cast<LV2_URID>(ids_.size() + 1));
    return at->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, LV2_URID> ids_;
  LV2_URID_Map map_{};
  LV2_Feature feature_{};
};

// The system's LV2 world, loaded once for the whole run.
struct World {
  World() : world(lilv_world_new()) { lilv_world_load_all(world); }
  ~World() { lilv_world_free(world); }
  LilvWorld* world;
  UridMap urids;
};

// A function-local static, so the world is built and its bundles loaded on the first call only,
// and every peer shares one URID numbering.
World& TheWorld() {
  static World world;
  return world;
}

// An owned lilv node.
struct Node {
  explicit Node(LilvNode* made) : node(made) {}
  ~Node() { lilv_node_free(node); }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  LilvNode* node;
};
}  // namespace

struct Lv2Peer::Impl {
  std::vector<LilvInstance*> instances;  // one per channel for a mono plug-in, else one
  std::vector<float> controls;           // every port's control value, by port index
  std::vector<std::vector<float>> inputs, outputs;
  bool inPlace = false;  // the outputs are written into `inputs`
  std::vector<std::uint32_t> audioIn, audioOut;
  // Event ports get a sequence in (empty but for the MIDI sent for one run), and room for one
  // out.
  alignas(8) std::uint8_t eventsIn[256]{};
  alignas(8) std::uint8_t eventsOut[4096]{};
  LV2_URID chunk = 0;
  LV2_URID midiEvent = 0;
  // The block bounds and rate a host announces; some plug-ins refuse to start without them.
  std::int32_t maxBlock = 0;
  float sampleRate = 0;
  // Only the first three entries are filled; the fourth stays all zero and ends the list as the
  // options feature requires.
  LV2_Options_Option options[4]{};
  LV2_Feature optionsFeature{};
  LV2_Feature boundedBlocks{LV2_BUF_SIZE__boundedBlockLength, nullptr};

  // Each instance is deactivated before it is freed.
  ~Impl() {
    for (LilvInstance* instance : instances) {
      lilv_instance_deactivate(instance);
      lilv_instance_free(instance);
    }
  }
};

Lv2Peer::Lv2Peer(const std::string& uri, double rate, std::uint32_t maxFrames, const std::vector<Control>& controls,
                 Ports wiring)
    : impl_(std::make_unique<Impl>()) {
  World& world = TheWorld();
  LilvWorld* w = world.world;
  const Node uriNode(lilv_new_uri(w, uri.c_str()));
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w), uriNode.node);
  if (!plugin) {
    error_ = uri + " is not installed (make bench installs it)";
    return;
  }
  const Node audio(lilv_new_uri(w, LILV_URI_AUDIO_PORT));
  const Node control(lilv_new_uri(w, LILV_URI_CONTROL_PORT));
  const Node input(lilv_new_uri(w, LILV_URI_INPUT_PORT));
  const Node atomPort(lilv_new_uri(w, LV2_ATOM__AtomPort));

  const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> defaults(ports), minimum(ports), maximum(ports);
  // Ports without a declared value come back as NaN, which the control loop below replaces with 0.
  lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
  impl_->controls.assign(ports, 0.0f);
  for (std::uint32_t index = 0; index < ports; ++index) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
    // Only audio ports go into the direction lists. Control ports of either direction get their
    // default and are later connected to `controls[index]`.
    if (lilv_port_is_a(plugin, port, audio.node)) {
      (lilv_port_is_a(plugin, port, input.node) ? impl_->audioIn : impl_->audioOut).push_back(index);
    } else if (lilv_port_is_a(plugin, port, control.node)) {
      impl_->controls[index] = std::isnan(defaults[index]) ? 0.0f : defaults[index];
    }
  }
  // Overrides by symbol come after the defaults; a symbol the plug-in lacks fails the whole peer.
  for (const Control& wanted : controls) {
    const Node symbol(lilv_new_string(w, wanted.symbol));
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol.node);
    if (!port) {
      error_ = uri + " has no control '" + wanted.symbol + "'";
      return;
    }
    impl_->controls[lilv_port_get_index(plugin, port)] = wanted.value;
  }
  // Accepts only one input and one output (mono) or two of each (stereo).
  if (impl_->audioIn.size() != impl_->audioOut.size() || impl_->audioIn.empty() || impl_->audioIn.size() > 2) {
    error_ = uri + " is neither a mono nor a stereo effect";
    return;
  }

  // The event ports' buffers: an empty sequence in, an empty one with room out.
  const LV2_URID sequence = world.urids.Map(LV2_ATOM__Sequence);
  impl_->chunk = world.urids.Map(LV2_ATOM__Chunk);
  impl_->midiEvent = world.urids.Map(LV2_MIDI__MidiEvent);
  // An empty sequence: its size covers the body header alone, with no events.
  auto* in = reinterpret_cast<LV2_Atom_Sequence*>(impl_->eventsIn);
  in->atom = {sizeof(LV2_Atom_Sequence_Body), sequence};
  impl_->maxBlock = static_cast<std::int32_t>(maxFrames);
  impl_->sampleRate = static_cast<float>(rate);
  const LV2_URID intType = world.urids.Map(LV2_ATOM__Int);
  // Maximum and nominal block length both point at `maxBlock`. The options hold pointers into
  // `Impl`, which lives on the heap for the peer's lifetime.
  impl_->options[0] = {LV2_OPTIONS_INSTANCE, 0, world.urids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t),
                       intType, &impl_->maxBlock};
  impl_->options[1] = {LV2_OPTIONS_INSTANCE, 0, world.urids.Map(LV2_BUF_SIZE__nominalBlockLength),
                       sizeof(std::int32_t), intType, &impl_->maxBlock};
  impl_->options[2] = {LV2_OPTIONS_INSTANCE, 0, world.urids.Map(LV2_PARAMETERS__sampleRate), sizeof(float),
                       world.urids.Map(LV2_ATOM__Float), &impl_->sampleRate};
  impl_->optionsFeature = {LV2_OPTIONS__options, impl_->options};
  const LV2_Feature* features[] = {world.urids.Feature(), &impl_->optionsFeature, &impl_->boundedBlocks, nullptr};
  // With a mono plug-in, copy 0 takes buffer 0 (left) and copy 1 buffer 1 (right) through `copy +
  // channel`; a stereo plug-in is one copy on channels 0 and 1.
  const std::size_t copies = impl_->audioIn.size() == 1 ? 2 : 1;
  // Both channel buffers exist even for mono, so Run and RunInterleaved can always write left and
  // right.
  impl_->inputs.assign(2, std::vector<float>(maxFrames));
  impl_->outputs.assign(2, std::vector<float>(maxFrames));
  impl_->inPlace = wiring == Ports::kInPlace;
  for (std::size_t copy = 0; copy < copies; ++copy) {
    LilvInstance* instance = lilv_plugin_instantiate(plugin, rate, features);
    if (!instance) {
      error_ = uri + " could not be instantiated";
      return;
    }
    impl_->instances.push_back(instance);
    for (std::uint32_t index = 0; index < ports; ++index) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
      if (lilv_port_is_a(plugin, port, control.node)) {
        lilv_instance_connect_port(instance, index, &impl_->controls[index]);
      } else if (lilv_port_is_a(plugin, port, atomPort.node)) {
        // Every event input port of every instance shares `eventsIn`, and every event output port
        // shares `eventsOut`.
        lilv_instance_connect_port(instance, index,
                                   lilv_port_is_a(plugin, port, input.node) ? impl_->eventsIn : impl_->eventsOut);
      }
    }
    for (std::size_t channel = 0; channel < impl_->audioOut.size(); ++channel) {
      lilv_instance_connect_port(instance, impl_->audioIn[channel], impl_->inputs[copy + channel].data());
      // In place, the output port is the very vector the input was copied into, so the result
      // overwrites the input.
      std::vector<float>& output = wiring == Ports::kInPlace ? impl_->inputs[copy + channel] : impl_->outputs[copy + channel];
      lilv_instance_connect_port(instance, impl_->audioOut[channel], output.data());
    }
    lilv_instance_activate(instance);
  }
}

Lv2Peer::~Lv2Peer() = default;

void Lv2Peer::Run(const float* left, const float* right, std::uint32_t frames) {
  // `frames` must not exceed the `maxFrames` the buffers were sized for.
  std::memcpy(impl_->inputs[0].data(), left, frames * sizeof(float));
  std::memcpy(impl_->inputs[1].data(), right, frames * sizeof(float));
  RunInstances(frames);
}

void Lv2Peer::RunInterleaved(const float* in, float* out, std::uint32_t frames) {
  float* left = impl_->inputs[0].data();
  float* right = impl_->inputs[1].data();
  for (std::uint32_t i = 0; i < frames; ++i) {
    left[i] = in[2 * i];
    right[i] = in[2 * i + 1];
  }
  RunInstances(frames);
  // In place, the results sit in the input buffers, so those are read back.
  const float* outLeft = impl_->inPlace ? left : impl_->outputs[0].data();
  const float* outRight = impl_->inPlace ? right : impl_->outputs[1].data();
  for (std::uint32_t i = 0; i < frames; ++i) {
    out[2 * i] = outLeft[i];
    out[2 * i + 1] = outRight[i];
  }
}

void Lv2Peer::RunInstances(std::uint32_t frames) {
  auto* out = reinterpret_cast<LV2_Atom_Sequence*>(impl_->eventsOut);
  for (LilvInstance* instance : impl_->instances) {
    // A plug-in overwrites the output atom with what it wrote. Resetting it before each instance
    // offers the full capacity again: 4096 bytes less the 8-byte atom header, 4088.
    out->atom = {sizeof(impl_->eventsOut) - sizeof(LV2_Atom), impl_->chunk};  // room, as a host offers it
    lilv_instance_run(instance, frames);
  }
  // Cleared after all instances have run, so both mono copies see a queued note, and only in this
  // one run.
  lv2_atom_sequence_clear(reinterpret_cast<LV2_Atom_Sequence*>(impl_->eventsIn));
}

bool Lv2Peer::Changed(std::uint32_t frames) const {
  for (std::size_t channel = 0; channel < 2; ++channel) {
    if (std::memcmp(impl_->inputs[channel].data(), impl_->outputs[channel].data(), frames * sizeof(float)) != 0) {
      return true;
    }
  }
  return false;
}

// The header is followed directly by the three message bytes, matching the body size of 3. Time 0
// places the event at the run's first frame.
void Lv2Peer::SendMidi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  struct {
    LV2_Atom_Event header;
    std::uint8_t message[3];
  } event{};
  event.header.time.frames = 0;
  event.header.body = {3, impl_->midiEvent};
  event.message[0] = status;
  event.message[1] = data1;
  event.message[2] = data2;
  // The capacity passed is the 256-byte buffer less its atom header, 248 bytes, shared by every
  // message queued before the next run.
  lv2_atom_sequence_append_event(reinterpret_cast<LV2_Atom_Sequence*>(impl_->eventsIn),
                                 sizeof(impl_->eventsIn) - sizeof(LV2_Atom), &event.header);
}
